#pragma once
// TIFF files written with libtiff into memory, for the loader's tests, its fuzz target and
// its benchmark: 8- or 16-bit grey or RGB (with or without alpha), palette and bilevel
// pictures, in strips or tiles, interleaved or in separate planes. Whoever includes this
// links libtiff.

#include <QByteArray>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vt::test {

struct TiffSpec {
    int width = 1;
    int height = 1;
    int bits = 8;                 // bits per sample
    int samples = 3;              // samples per pixel
    int photometric = PHOTOMETRIC_RGB;
    bool planar = false;          // separate planes
    int tileWidth = 0;            // 0: strips
    int tileHeight = 0;
    int rowsPerStrip = 0;         // 0: libtiff's choice
    int compression = COMPRESSION_NONE;
    int orientation = 0;          // 0: no tag
    int sampleFormat = 0;         // 0: no tag
    int fillOrder = 0;            // 0: no tag; 2: the bits of every byte stored lowest first
    std::vector<uint16_t> extraSamples;  // written when not empty
    std::vector<uint16_t> colourMap;     // red, green and blue levels (16-bit), 3 << bits entries
    double dpi = 0;               // 0: no resolution tags
    bool writePixels = true;      // false: the directory only, for headers of any size
    int writtenRows = -1;         // strips: rows written before the directory (-1: all)
    bool bigEndian = false;
    bool bigTiff = false;
    // The stored value of sample c at (x, y), in the range of `bits`.
    std::function<unsigned(int c, int x, int y)> sample = [](int, int, int) { return 0u; };
};

// A w x h picture of `samples` samples of `bits` bits per pixel, stored as `sample` gives.
inline TiffSpec TiffOf(int w, int h, int bits, int samples, int photometric,
                       std::function<unsigned(int c, int x, int y)> sample)
{
    TiffSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.samples = samples;
    s.photometric = photometric;
    s.sample = std::move(sample);
    return s;
}

// `s` with `change` made to it.
template <typename Spec, typename F>
Spec With(Spec s, F change)
{
    change(s);
    return s;
}

namespace detail {

struct TiffSink {
    QByteArray bytes;
    toff_t pos = 0;
};

inline tmsize_t TiffSinkRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<TiffSink*>(h);
    if (s->pos >= toff_t(s->bytes.size())) return 0;
    const tmsize_t count = std::min<tmsize_t>(n, tmsize_t(toff_t(s->bytes.size()) - s->pos));
    std::memcpy(buf, s->bytes.constData() + s->pos, std::size_t(count));
    s->pos += toff_t(count);
    return count;
}

inline tmsize_t TiffSinkWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<TiffSink*>(h);
    const toff_t end = s->pos + toff_t(n);
    if (end > toff_t(s->bytes.size())) s->bytes.resize(qsizetype(end));
    std::memcpy(s->bytes.data() + s->pos, buf, std::size_t(n));
    s->pos = end;
    return n;
}

inline toff_t TiffSinkSeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffSink*>(h);
    const toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? toff_t(s->bytes.size()) : 0;
    s->pos = base + offset;
    return s->pos;
}

inline int TiffSinkClose(thandle_t)
{
    return 0;
}

inline toff_t TiffSinkSize(thandle_t h)
{
    return toff_t(static_cast<TiffSink*>(h)->bytes.size());
}

inline int TiffSinkMap(thandle_t, void**, toff_t*)
{
    return 0;
}

inline void TiffSinkUnmap(thandle_t, void*, toff_t) {}

// Packs values of `bits` bits (1 to 16, or 32) the way TIFF stores them: most significant
// bits first, 16- and 32-bit values in the machine's order (libtiff writes them as the
// file's).
inline void PackSamples(std::vector<uint8_t>& out, const std::vector<unsigned>& values, int bits)
{
    if (bits == 32) {
        for (unsigned v : values) {
            const std::uint32_t w = v;
            const auto* b = reinterpret_cast<const uint8_t*>(&w);
            out.insert(out.end(), b, b + 4);
        }
        return;
    }
    if (bits == 16) {
        for (unsigned v : values) {
            const uint16_t w = uint16_t(v);
            const auto* b = reinterpret_cast<const uint8_t*>(&w);
            out.insert(out.end(), b, b + 2);
        }
        return;
    }
    if (bits == 8) {
        for (unsigned v : values) out.push_back(uint8_t(v));
        return;
    }
    std::uint32_t acc = 0;
    int filled = 0;
    for (unsigned v : values) {
        acc = acc << bits | (v & ((1u << bits) - 1));
        filled += bits;
        while (filled >= 8) {
            filled -= 8;
            out.push_back(uint8_t(acc >> filled));
        }
        acc &= (1u << filled) - 1;
    }
    if (filled) out.push_back(uint8_t(acc << (8 - filled)));
}

}  // namespace detail

inline QByteArray TiffFile(const TiffSpec& s)
{
    detail::TiffSink sink;
    const char* mode = s.bigTiff ? (s.bigEndian ? "wb8" : "wl8") : (s.bigEndian ? "wb" : "wl");
    TIFF* t = TIFFClientOpen("test", mode, &sink, detail::TiffSinkRead, detail::TiffSinkWrite, detail::TiffSinkSeek,
                             detail::TiffSinkClose, detail::TiffSinkSize, detail::TiffSinkMap, detail::TiffSinkUnmap);
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(s.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.samples));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(s.photometric));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(s.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(s.compression));
    if (s.orientation) TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(s.orientation));
    if (s.sampleFormat) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(s.sampleFormat));
    if (s.fillOrder) TIFFSetField(t, TIFFTAG_FILLORDER, uint16_t(s.fillOrder));
    if (!s.extraSamples.empty())
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(s.extraSamples.size()), s.extraSamples.data());
    if (!s.colourMap.empty()) {
        const std::size_t n = s.colourMap.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, s.colourMap.data(), s.colourMap.data() + n, s.colourMap.data() + 2 * n);
    }
    if (s.dpi > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(s.dpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(s.dpi));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    }
    const bool tiled = s.tileWidth > 0;
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(s.tileWidth));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(s.tileHeight));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip > 0 ? uint32_t(s.rowsPerStrip) : TIFFDefaultStripSize(t, 0));
    }
    const int planes = s.planar ? s.samples : 1;
    const int perPixel = s.planar ? 1 : s.samples;
    bool ok = true;
    if (s.writePixels && tiled) {
        for (int plane = 0; plane < planes && ok; ++plane)
            for (int ty = 0; ty < s.height && ok; ty += s.tileHeight)
                for (int tx = 0; tx < s.width && ok; tx += s.tileWidth) {
                    std::vector<uint8_t> block;
                    for (int y = ty; y < ty + s.tileHeight; ++y) {
                        std::vector<unsigned> row;
                        for (int x = tx; x < tx + s.tileWidth; ++x)
                            for (int c = 0; c < perPixel; ++c)
                                row.push_back(x < s.width && y < s.height ? s.sample(s.planar ? plane : c, x, y) : 0u);
                        detail::PackSamples(block, row, s.bits);
                    }
                    ok = TIFFWriteTile(t, block.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)) >= 0;
                }
    } else if (s.writePixels) {
        for (int plane = 0; plane < planes && ok; ++plane)
            for (int y = 0; y < (s.writtenRows < 0 ? s.height : s.writtenRows) && ok; ++y) {
                std::vector<unsigned> values;
                for (int x = 0; x < s.width; ++x)
                    for (int c = 0; c < perPixel; ++c) values.push_back(s.sample(s.planar ? plane : c, x, y));
                std::vector<uint8_t> row;
                detail::PackSamples(row, values, s.bits);
                ok = TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(plane)) >= 0;
            }
    }
    // Without pixels the strip or tile arrays are still written, all empty.
    if (!s.writePixels) ok = TIFFWriteCheck(t, tiled ? 1 : 0, "test");
    if (ok) ok = TIFFWriteDirectory(t) != 0;
    TIFFClose(t);
    return ok ? sink.bytes : QByteArray();
}

}  // namespace vt::test

#include "imaging/TiffCodec.h"

#include "imaging/CodecParts.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "imaging/PixelLoops.h"

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace imaging {

namespace {

// The file's bytes, served to libtiff as its file (and as the file's "mapping", so that
// uncompressed strips are read without a copy). libtiff never writes through the mapping
// of a file it opened for reading.
struct Source {
    const uchar* data;
    toff_t size;
    toff_t pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Source*>(h);
    if (n <= 0 || s->pos >= s->size) return 0;
    const toff_t count = std::min<toff_t>(toff_t(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, std::size_t(count));
    s->pos += count;
    return tmsize_t(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<Source*>(h);
    const toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    s->pos = base + offset;  // libtiff passes backward moves as wrapped offsets
    return s->pos;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t h)
{
    return static_cast<Source*>(h)->size;
}

int MapProc(thandle_t h, void** base, toff_t* size)
{
    auto* s = static_cast<Source*>(h);
    *base = const_cast<uchar*>(s->data);
    *size = s->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// The most samples per pixel read: Photoshop, which writes the most channels of any
// program, keeps 56. More cannot be a photo, and would make every strip as many times larger.
constexpr uint16_t kMaxSamples = 56;

// libtiff's messages are not printed; an error about memory turns the failure into 20001.
struct Messages {
    bool memory = false;
};

int OnError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find("memory") != std::string::npos || lower.find("alloc") != std::string::npos ||
        lower.find("no space") != std::string::npos)
        static_cast<Messages*>(user)->memory = true;
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

template <typename T>
inline uchar LevelOf(T v);
template <>
inline uchar LevelOf<uint8_t>(uint8_t v)
{
    return v;
}
template <>
inline uchar LevelOf<uint16_t>(uint16_t v)
{
    return Level8(v);
}

enum class Kind { Grey, Palette, Rgb, Library };

// What the file's first picture is and how it is laid out.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1;
    int colours = 1;      // colour samples per pixel: 1 or 3
    int alphaAt = -1;     // sample index of the alpha, -1 without
    bool associated = false;  // the colours are premultiplied by the alpha
    bool invert = false;  // 0 is white
    bool separate = false;
    bool signedSamples = false;  // 16-bit samples from -32768 to 32767
    Kind kind = Kind::Grey;
};

QImage::Format OutputFormat(const Layout& l)
{
    if (l.alphaAt >= 0) return QImage::Format_ARGB32;
    if (l.bits == 1) return QImage::Format_Mono;
    switch (l.kind) {
    case Kind::Grey: return QImage::Format_Grayscale8;
    case Kind::Palette: return QImage::Format_Indexed8;
    default: return QImage::Format_RGB32;
    }
}

qint64 RowBytes(const Layout& l, QImage::Format f)
{
    const qint64 w = l.width;
    switch (f) {
    case QImage::Format_Mono: return (w + 31) / 32 * 4;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8: return (w + 3) / 4 * 4;
    default: return w * 4;
    }
}

template <typename T, int Step, bool Alpha>
void RgbRow(const T* s, QRgb* px, uint32_t cols)
{
    for (uint32_t i = 0; i < cols; ++i) {
        const T* p = s + i * Step;
        const quint32 a = Alpha ? LevelOf<T>(p[3]) : 255u;
        px[i] = a << 24 | quint32(LevelOf<T>(p[0])) << 16 | quint32(LevelOf<T>(p[1])) << 8 | LevelOf<T>(p[2]);
    }
}

// 16-bit samples taken to 8-bit levels as Level8 does, in a loop the vector units take whole.
VT_ROW_LOOP
void NarrowSamples(const uint16_t* s, uchar* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) out[i] = uchar((s[i] * 255u + 32895u) >> 16);
}

// One row of a strip or tile: `cols` pixels from column x0, from the samples of one plane
// (`plane` >= 0, separate planes) or of all (interleaved), into the output row.
template <typename T>
void WideRow(const Layout& l, const uchar* src, int plane, uchar* out, uint32_t x0, uint32_t cols)
{
    const T* s = reinterpret_cast<const T*>(src);
    auto level = [&](T v) { return l.invert ? uchar(255 - LevelOf<T>(v)) : LevelOf<T>(v); };
    if (OutputFormat(l) == QImage::Format_Grayscale8) {
        const int step = l.separate ? 1 : l.samples;
        for (uint32_t i = 0; i < cols; ++i) out[x0 + i] = level(s[i * step]);
        return;
    }
    auto* px = reinterpret_cast<QRgb*>(out) + x0;
    if (!l.separate && l.colours == 3) {
        if constexpr (sizeof(T) == 2) {
            if (l.samples == 3 || l.samples == 4) {
                // The row's samples narrowed first, then laid out as an 8-bit row is.
                thread_local std::vector<uchar> narrowed;
                narrowed.resize(std::size_t(cols) * l.samples);
                NarrowSamples(s, narrowed.data(), narrowed.size());
                Layout eight = l;
                eight.bits = 8;
                return WideRow<uint8_t>(eight, narrowed.data(), plane, out, x0, cols);
            }
        }
        // The layouts scanners and converters write, with the step known to the compiler.
        if (l.samples == 3) return RgbRow<T, 3, false>(s, px, cols);
        if (l.samples == 4 && l.alphaAt == 3) return RgbRow<T, 4, true>(s, px, cols);
        if (l.samples == 4 && l.alphaAt < 0) return RgbRow<T, 4, false>(s, px, cols);
    }
    if (!l.separate) {
        const int step = l.samples;
        for (uint32_t i = 0; i < cols; ++i) {
            const T* p = s + i * step;
            const quint32 a = l.alphaAt >= 0 ? LevelOf<T>(p[l.alphaAt]) : 255u;
            if (l.colours == 3) {
                px[i] = a << 24 | quint32(level(p[0])) << 16 | quint32(level(p[1])) << 8 | level(p[2]);
            } else {
                px[i] = a << 24 | quint32(level(p[0])) * 0x010101u;
            }
        }
        return;
    }
    // Separate planes come in sample order: the first writes whole pixels (opaque), the
    // others their own byte (blue, green, red, alpha in memory order).
    if (plane == 0) {
        const quint32 spread = l.colours == 3 ? 0x010000u : 0x010101u;
        for (uint32_t i = 0; i < cols; ++i) px[i] = 0xFF000000u | quint32(level(s[i])) * spread;
        return;
    }
    const int lane = plane == l.alphaAt ? 3 : plane == 1 ? 1 : 0;
    uchar* o = reinterpret_cast<uchar*>(px) + lane;
    if (lane == 3) {
        for (uint32_t i = 0; i < cols; ++i) o[4 * i] = LevelOf<T>(s[i]);
    } else {
        for (uint32_t i = 0; i < cols; ++i) o[4 * i] = level(s[i]);
    }
}

// One row of 1-, 2- or 4-bit samples (one sample per pixel), or 8-bit palette indices.
void NarrowRow(const Layout& l, const uchar* s, uchar* out, uint32_t x0, uint32_t cols)
{
    const int bits = l.bits;
    if (bits == 1) {
        if (x0 % 8 == 0) {
            std::memcpy(out + x0 / 8, s, (cols + 7) / 8);
            return;
        }
        for (uint32_t i = 0; i < cols; ++i) {
            const uint32_t x = x0 + i;
            const uchar bit = uchar(0x80 >> (x % 8));
            if (s[i / 8] & (0x80 >> (i % 8))) out[x / 8] |= bit;
            else out[x / 8] &= uchar(~bit);
        }
        return;
    }
    if (bits == 8) {
        std::memcpy(out + x0, s, cols);
        return;
    }
    const unsigned max = (1u << bits) - 1;
    const int perByte = 8 / bits;
    for (uint32_t i = 0; i < cols; ++i) {
        const unsigned v = unsigned(s[i / perByte] >> (8 - bits * int(i % perByte + 1))) & max;
        if (l.kind == Kind::Palette) {
            out[x0 + i] = uchar(v);
        } else {
            const uchar g = ScaledLevel(v, max);
            out[x0 + i] = l.invert ? uchar(255 - g) : g;
        }
    }
}

// Colours stored premultiplied by their alpha are divided back.
void Unpremultiply(QImage& img)
{
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = px[x];
            const unsigned a = qAlpha(p);
            if (a == 255 || a == 0) continue;
            auto div = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
            px[x] = qRgba(int(div(qRed(p))), int(div(qGreen(p))), int(div(qBlue(p))), int(a));
        }
    }
}

QVector<QRgb> Palette(TIFF* tif, int bits)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) RaiseKitError(kerr::FileRead);
    const int n = 1 << bits;
    // Some writers store 8-bit levels in the 16-bit map.
    bool eightBit = true;
    for (int i = 0; i < n && eightBit; ++i) eightBit = r[i] < 256 && g[i] < 256 && b[i] < 256;
    QVector<QRgb> table;
    table.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (eightBit) table.append(qRgb(r[i], g[i], b[i]));
        else table.append(qRgb(Level8(r[i]), Level8(g[i]), Level8(b[i])));
    }
    return table;
}

// How the picture's strips or tiles cover it; all counts in 64 bits, which no header
// field can overflow.
struct Blocks {
    bool tiled = false;
    uint64_t blockW = 0, blockH = 0;
    uint64_t across = 0, down = 0;  // blocks per plane across and down the picture
    uint64_t perPlane = 0;          // blocks of one plane in the file
    uint32_t planes = 1;
    tmsize_t rowBytes = 0;          // bytes of one row of a block
    uint16_t compression = COMPRESSION_NONE;
};

// The blocks of the file's picture; 20007 when some part of the picture has none.
Blocks PlanBlocks(TIFF* tif, const Layout& l)
{
    Blocks b;
    b.tiled = TIFFIsTiled(tif);
    if (b.tiled) {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &h);
        b.blockW = w;
        b.blockH = h;
    } else {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        b.blockW = l.width;
        b.blockH = std::min(rowsPerStrip, l.height);
    }
    if (b.blockW == 0 || b.blockH == 0) RaiseKitError(kerr::FileRead);
    b.planes = l.separate ? l.samples : 1;
    b.perPlane = (b.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif)) / b.planes;
    b.rowBytes = b.tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    b.across = (l.width + b.blockW - 1) / b.blockW;
    b.down = (l.height + b.blockH - 1) / b.blockH;
    // Every pixel must come from some block: a picture with blocks missing is damaged.
    if (b.perPlane < b.across * b.down || b.rowBytes <= 0) RaiseKitError(kerr::FileRead);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &b.compression);
    return b;
}

// One block the picture needs: its number in the file, its plane, and the part of the
// picture it covers.
struct Block {
    uint32_t number;
    int plane;
    uint32_t x0, y0, rows, cols;
};

// Calls f(Block) for the blocks of planes 0 to planes - 1 that cover the picture, in the
// file's order; planes the picture does not show are left out.
template <typename F>
void ForEachBlock(const Blocks& b, const Layout& l, uint32_t planes, F f)
{
    for (uint32_t plane = 0; plane < planes; ++plane) {
        if (l.separate && int(plane) >= l.colours && int(plane) != l.alphaAt) continue;
        for (uint64_t k = 0; k < b.across * b.down; ++k) {
            const uint64_t x0 = k % b.across * b.blockW, y0 = k / b.across * b.blockH;
            f(Block{uint32_t(plane * b.perPlane + k), int(plane), uint32_t(x0), uint32_t(y0),
                    uint32_t(std::min<uint64_t>(b.blockH, l.height - y0)), uint32_t(std::min<uint64_t>(b.blockW, l.width - x0))});
        }
    }
}

// An uncompressed block must lie whole inside the file, checked before anything is allocated:
// libtiff would find it short only when it reads it. (The kinds libtiff turns into colour
// are checked on their first plane.)
void CheckUncompressedBlocks(TIFF* tif, const Source& file, const Blocks& b, const Layout& l)
{
    if (b.compression != COMPRESSION_NONE) return;
    ForEachBlock(b, l, l.kind == Kind::Library ? 1 : b.planes, [&](const Block& block) {
        // What libtiff reads of the block, and what the rows converted from it take.
        const uint64_t needed = std::max<uint64_t>(b.tiled ? TIFFVTileSize64(tif, block.rows) : TIFFVStripSize64(tif, block.rows),
                                                   uint64_t(block.rows) * uint64_t(b.rowBytes));
        int failed = 0;
        const uint64_t at = TIFFGetStrileOffsetWithErr(tif, block.number, &failed);
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, block.number, &failed);
        if (failed || needed == 0 || count < needed || at > file.size || file.size - at < needed)
            RaiseKitError(kerr::FileRead);
    });
}

// Signed 16-bit samples as unsigned levels: negative values are black, the others keep
// their level.
const uchar* SignedAsLevels(const uchar* src, tmsize_t bytes, std::vector<uint16_t>& out)
{
    const auto* s = reinterpret_cast<const int16_t*>(src);
    out.resize(std::size_t(bytes) / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = uint16_t(std::max<int16_t>(s[i], 0));
    return reinterpret_cast<const uchar*>(out.data());
}

// The byte that reads as white in the file's samples: 0 where 0 is white, the lightest entry
// of a palette, the top level otherwise (0x7F7F for signed samples, the top level they have in
// either byte order).
uchar WhiteByte(const Layout& l, const QImage& img)
{
    if (l.kind == Kind::Palette) {
        const QVector<QRgb> table = img.colorTable();
        int lightest = 0;
        for (int i = 1; i < table.size(); ++i)
            if (qGray(table[i]) > qGray(table[lightest])) lightest = i;
        unsigned byte = 0;
        for (int k = 0; k < 8; k += l.bits) byte = byte << l.bits | unsigned(lightest);
        return uchar(byte);
    }
    if (l.invert) return 0;
    return l.signedSamples ? 0x7F : 0xFF;
}

// Reads every strip or tile the picture needs and converts it into `img`. Uncompressed
// blocks in the machine's byte and bit order are converted straight from the file's bytes.
void ReadBlocks(TIFF* tif, const Source& file, const Blocks& b, const Layout& l, QImage& img, qint64 bufferBytes)
{
    std::unique_ptr<uchar[]> buffer;  // for blocks libtiff decodes, made at the first one
    // A decoder may stop before the block's last row and still report the block whole (a fax
    // strip that ends early does): the rows it leaves are white, never what the buffer held.
    const uchar white = WhiteByte(l, img);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    const bool narrow = l.bits < 8 || l.kind == Kind::Palette;
    const bool direct = b.compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB && l.bits >= 8 &&
                        (l.bits == 8 || !TIFFIsByteSwapped(tif));
    std::vector<uint16_t> levels;

    ForEachBlock(b, l, b.planes, [&](const Block& block) {
        const uint64_t needed = uint64_t(block.rows) * uint64_t(b.rowBytes);
        const uchar* data = nullptr;
        if (direct) {
            // Inside the file, as CheckUncompressedBlocks found.
            const uint64_t at = TIFFGetStrileOffset(tif, block.number);
            if (at % (l.bits / 8) == 0) data = file.data + at;
        }
        if (!data) {
            if (!buffer) {
                buffer.reset(new (std::nothrow) uchar[std::size_t(bufferBytes)]);
                if (!buffer) RaiseKitError(kerr::NoMemory);
            }
            std::memset(buffer.get(), white, std::size_t(std::min<uint64_t>(needed, uint64_t(bufferBytes))));
            const tmsize_t got = b.tiled ? TIFFReadEncodedTile(tif, block.number, buffer.get(), tmsize_t(bufferBytes))
                                         : TIFFReadEncodedStrip(tif, block.number, buffer.get(), tmsize_t(bufferBytes));
            if (got < 0 || uint64_t(got) < needed) RaiseKitError(kerr::FileRead);
            data = buffer.get();
        }
        const int plane = l.separate ? block.plane : -1;
        for (uint32_t r = 0; r < block.rows; ++r) {
            const uchar* src = data + tmsize_t(r) * b.rowBytes;
            uchar* out = img.scanLine(int(block.y0 + r));
            if (narrow) {
                NarrowRow(l, src, out, block.x0, block.cols);
            } else if (l.bits == 8) {
                WideRow<uint8_t>(l, src, plane, out, block.x0, block.cols);
            } else {
                if (l.signedSamples) src = SignedAsLevels(src, b.rowBytes, levels);
                WideRow<uint16_t>(l, src, plane, out, block.x0, block.cols);
            }
        }
    });
}

// Kinds this file does not read itself go through libtiff's conversion to colour, in the
// stored order of rows and columns.
QImage ReadThroughLibrary(TIFF* tif, const Source& file, const Layout& l, qint64 bufferBytes)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) RaiseKitError(kerr::UnsupportedSubtype);
    if (qint64(l.width) * 4 * l.height + bufferBytes > kMaxPictureBytes) RaiseKitError(kerr::NoMemory);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_NONE) CheckUncompressedBlocks(tif, file, PlanBlocks(tif, l), l);
    TIFFRGBAImage rgba;
    if (!TIFFRGBAImageBegin(&rgba, tif, 1, message)) RaiseKitError(kerr::UnsupportedSubtype);
    rgba.orientation = ORIENTATION_TOPLEFT;
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    QImage img = AllocateImage(int(l.width), int(l.height),
                               rgba.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (img.isNull()) {
        TIFFRGBAImageEnd(&rgba);
        RaiseKitError(kerr::NoMemory);
    }
    const int ok = TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(img.bits()), l.width, l.height);
    TIFFRGBAImageEnd(&rgba);
    if (!ok) RaiseKitError(kerr::FileRead);
    // libtiff gives red in the lowest byte; the picture keeps blue there.
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const quint32 p = px[x];
            px[x] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
        }
    }
    return img;
}

int ResolutionDpi(float resolution, uint16_t unit)
{
    const double scale = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? 2.54 : 0.0;
    const double dpi = double(resolution) * scale;
    return dpi >= 1 && dpi < 1e6 ? int(std::lround(dpi)) : 0;
}

}  // namespace

bool IsTiff(const QByteArray& data)
{
    if (data.size() < 4) return false;
    const char* p = data.constData();
    return std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0 || std::memcmp(p, "II+\0", 4) == 0 ||
           std::memcmp(p, "MM\0+", 4) == 0;
}

Picture DecodeTiff(const QByteArray& data)
{
    if (!IsTiff(data)) RaiseKitError(kerr::InvalidFormat);
    Source source{reinterpret_cast<const uchar*>(data.constData()), toff_t(data.size())};
    Messages messages;
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) RaiseKitError(kerr::NoMemory);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxPictureBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, nullptr);
    const std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpenExt("picture", "r", &source, ReadProc, WriteProc, SeekProc,
                                                                  CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    TIFF* tif = tiff.get();
    if (!tif) RaiseKitError(messages.memory ? kerr::NoMemory : kerr::FileRead);

    Layout l;
    uint16_t format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0, compression = COMPRESSION_NONE;
    uint32_t depth = 1;
    uint16_t extraCount = 0;
    uint16_t* extras = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        RaiseKitError(kerr::FileRead);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_IMAGEDEPTH, &depth);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);

    l.signedSamples = format == SAMPLEFORMAT_INT;
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID && !(l.signedSamples && l.bits == 16))
        RaiseKitError(kerr::UnsupportedSubtype);
    if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16) RaiseKitError(kerr::UnsupportedSubtype);
    if (depth != 1 || !TIFFIsCODECConfigured(compression)) RaiseKitError(kerr::UnsupportedSubtype);
    if (l.samples < 1) RaiseKitError(kerr::FileRead);
    if (l.samples > kMaxSamples) RaiseKitError(kerr::UnsupportedSubtype);
    CheckPictureSize(l.width, l.height);

    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        l.kind = Kind::Grey;
        l.invert = photometric == PHOTOMETRIC_MINISWHITE;
        if (l.bits < 8 && l.samples != 1) l.kind = Kind::Library;
        break;
    case PHOTOMETRIC_PALETTE:
        if (l.bits == 16) RaiseKitError(kerr::UnsupportedSubtype);
        l.kind = l.samples == 1 ? Kind::Palette : Kind::Library;
        break;
    case PHOTOMETRIC_RGB:
        l.kind = l.bits >= 8 && l.samples >= 3 ? Kind::Rgb : Kind::Library;
        l.colours = 3;
        break;
    default: l.kind = Kind::Library; break;
    }
    // libtiff's conversion to colour takes every sample as unsigned.
    if (l.signedSamples && l.kind == Kind::Library) RaiseKitError(kerr::UnsupportedSubtype);
    l.separate = planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    if (l.kind != Kind::Library && l.samples > l.colours) {
        // As libtiff reads them: a colour sample beyond the third that the file does not
        // describe is alpha, premultiplied.
        const uint16_t first = extraCount > 0 && extras ? extras[0] : uint16_t(EXTRASAMPLE_UNSPECIFIED);
        if (first == EXTRASAMPLE_ASSOCALPHA || first == EXTRASAMPLE_UNASSALPHA) {
            l.alphaAt = l.colours;
            l.associated = first == EXTRASAMPLE_ASSOCALPHA;
        } else if (first == EXTRASAMPLE_UNSPECIFIED && l.kind == Kind::Rgb) {
            l.alphaAt = 3;
            l.associated = true;
        }
    }

    const bool tiled = TIFFIsTiled(tif);
    const qint64 bufferBytes = tiled ? qint64(TIFFTileSize64(tif)) : qint64(TIFFStripSize64(tif));
    if (bufferBytes <= 0) RaiseKitError(kerr::FileRead);
    QImage img;
    if (l.kind == Kind::Library) {
        img = ReadThroughLibrary(tif, source, l, bufferBytes);
    } else {
        const QImage::Format f = OutputFormat(l);
        if (RowBytes(l, f) * l.height + bufferBytes > kMaxPictureBytes) RaiseKitError(kerr::NoMemory);
        const Blocks blocks = PlanBlocks(tif, l);
        CheckUncompressedBlocks(tif, source, blocks, l);
        QVector<QRgb> colours;
        if (f == QImage::Format_Mono) {
            const QRgb dark = qRgb(0, 0, 0), light = qRgb(255, 255, 255);
            colours = l.kind == Kind::Palette ? Palette(tif, 1) : l.invert ? QVector<QRgb>{light, dark} : QVector<QRgb>{dark, light};
        } else if (f == QImage::Format_Indexed8) {
            colours = Palette(tif, l.bits);
        }
        img = AllocateImage(int(l.width), int(l.height), f);
        if (img.isNull()) RaiseKitError(kerr::NoMemory);
        if (!colours.isEmpty()) img.setColorTable(colours);
        ReadBlocks(tif, source, blocks, l, img, bufferBytes);
        if (l.associated) Unpremultiply(img);
    }

    float xRes = 0, yRes = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    Picture pic(std::move(img));
    pic.SetResolution(ResolutionDpi(xRes, unit), ResolutionDpi(yRes, unit));
    return pic;
}

}  // namespace imaging

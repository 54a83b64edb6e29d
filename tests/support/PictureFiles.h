#pragma once
// Photoshop (PSD), Photo CD (PCD), BMP and GIF files written byte by byte, for the loader's
// tests, its fuzz target and its benchmark: no such file is kept in the tree.

#include <QByteArray>
#include <QColor>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vt::test {

namespace detail {
inline void Be(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) b.append(char((v >> (8 * i)) & 0xFF));
}
inline void Le(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
}  // namespace detail

// PackBits, as Photoshop compresses each row: runs of 2 to 128 equal bytes, literals of
// up to 128 bytes.
inline QByteArray PackBits(const std::uint8_t* row, int n)
{
    QByteArray out;
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            out.append(char(1 - run));
            out.append(char(row[i]));
            i += run;
            continue;
        }
        int lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1])) ++lit;
        out.append(char(lit - 1));
        out.append(reinterpret_cast<const char*>(row + i), lit);
        i += lit;
    }
    return out;
}

struct PsdSpec {
    int width = 1;
    int height = 1;
    int channels = 3;
    int depth = 8;       // bits per channel
    int mode = 3;        // 1 greyscale, 3 RGB, 4 CMYK, 8 duotone, 9 Lab, ...
    int version = 1;     // 2: the large-document variant
    int compression = 0; // 0 raw, 1 PackBits
    int dpi = 0;         // 0: no resolution resource
    bool composite = true;  // false: the file ends after its (empty) layers section
    // The stored value of channel c at (x, y): 0..255, or 0..65535 at 16 bits.
    std::function<int(int c, int x, int y)> sample = [](int, int, int) { return 0; };
};

inline QByteArray PsdFile(const PsdSpec& s)
{
    using detail::Be;
    QByteArray b("8BPS", 4);
    Be(b, std::uint32_t(s.version), 2);
    b.append(QByteArray(6, '\0'));
    Be(b, std::uint32_t(s.channels), 2);
    Be(b, std::uint32_t(s.height), 4);
    Be(b, std::uint32_t(s.width), 4);
    Be(b, std::uint32_t(s.depth), 2);
    Be(b, std::uint32_t(s.mode), 2);
    Be(b, 0, 4);  // colour mode data
    QByteArray resources;
    if (s.dpi > 0) {
        resources.append("8BIM", 4);
        Be(resources, 0x03ED, 2);
        Be(resources, 0, 2);  // empty name, padded
        Be(resources, 16, 4);
        for (int axis = 0; axis < 2; ++axis) {
            Be(resources, std::uint32_t(s.dpi) << 16, 4);
            Be(resources, 1, 2);  // shown in pixels per inch
            Be(resources, 2, 2);  // sizes shown in centimetres
        }
    }
    Be(b, std::uint32_t(resources.size()), 4);
    b.append(resources);
    Be(b, 0, 4);  // no layers
    if (!s.composite) return b;
    Be(b, std::uint32_t(s.compression), 2);
    const int bytes = s.depth == 16 ? 2 : 1;
    std::vector<std::uint8_t> row(std::size_t(s.width) * std::size_t(bytes));
    auto fillRow = [&](int c, int y) {
        for (int x = 0; x < s.width; ++x) {
            const int v = s.sample(c, x, y);
            if (bytes == 2) {
                row[std::size_t(2 * x)] = std::uint8_t(v >> 8);
                row[std::size_t(2 * x + 1)] = std::uint8_t(v);
            } else {
                row[std::size_t(x)] = std::uint8_t(v);
            }
        }
    };
    if (s.compression == 0) {
        for (int c = 0; c < s.channels; ++c)
            for (int y = 0; y < s.height; ++y) {
                fillRow(c, y);
                b.append(reinterpret_cast<const char*>(row.data()), qsizetype(row.size()));
            }
        return b;
    }
    QByteArray counts, data;
    for (int c = 0; c < s.channels; ++c)
        for (int y = 0; y < s.height; ++y) {
            fillRow(c, y);
            const QByteArray packed = PackBits(row.data(), int(row.size()));
            Be(counts, std::uint32_t(packed.size()), 2);
            data.append(packed);
        }
    return b + counts + data;
}

// The base picture of a Photo CD image pack: luma and the two chroma values (Kodak's
// YCC, as the pack stores them) of each pixel; chroma is taken at even rows and columns.
using YccAt = std::function<std::array<std::uint8_t, 3>(int x, int y)>;

// rotation: the pack's orientation bits (1 and 3: the picture is turned a quarter).
inline QByteArray PhotoCdFile(const YccAt& ycc, int rotation = 0)
{
    constexpr int kSector = 0x800, kW = 768, kH = 512;
    QByteArray b(3 * kSector, '\0');
    b.replace(kSector, 7, "PCD_IPI");
    b[0x0e02] = char(rotation & 3);
    b.append(QByteArray(93 * kSector, '\0'));
    for (int y = 0; y < kH; y += 2) {
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < kW; ++x) b.append(char(ycc(x, y + r)[0]));
        for (int k = 1; k <= 2; ++k)
            for (int x = 0; x < kW; x += 2) b.append(char(ycc(x, y)[std::size_t(k)]));
    }
    return b;
}

// A BMP file: its headers as given, the palette, then the pixel data as stored.
struct BmpSpec {
    int header = 40;  // 12: OS/2 1.x; below 40, the fields that fit
    int width = 1;
    int height = 1;   // negative: rows stored top first
    int bits = 24;
    int compression = 0;
    std::vector<std::uint32_t> masks;  // after a 40-byte header, inside a longer one
    std::vector<QRgb> palette;
    QByteArray rows;  // the pixel data as stored
    int dpi = 72;
    long pixelsAt = -1;  // -1: right after the palette
};

inline QByteArray BmpFile(const BmpSpec& s)
{
    using detail::Le;
    const bool core = s.header == 12;
    const int entry = core ? 3 : 4;
    const int masksAfter = s.header == 40 ? int(s.masks.size()) * 4 : 0;
    const auto pixelsAt = std::uint32_t(s.pixelsAt >= 0 ? s.pixelsAt : 14 + s.header + masksAfter + int(s.palette.size()) * entry);
    QByteArray b("BM", 2);
    Le(b, pixelsAt + std::uint32_t(s.rows.size()), 4);
    Le(b, 0, 4);
    Le(b, pixelsAt, 4);
    Le(b, std::uint32_t(s.header), 4);
    if (core) {
        Le(b, std::uint32_t(s.width), 2);
        Le(b, std::uint32_t(s.height), 2);
        Le(b, 1, 2);
        Le(b, std::uint32_t(s.bits), 2);
    } else {
        const auto dotsPerMetre = std::uint32_t(s.dpi / 0.0254 + 0.5);
        Le(b, std::uint32_t(s.width), 4);
        Le(b, std::uint32_t(s.height), 4);
        Le(b, 1, 2);
        Le(b, std::uint32_t(s.bits), 2);
        Le(b, std::uint32_t(s.compression), 4);
        Le(b, std::uint32_t(s.rows.size()), 4);
        Le(b, dotsPerMetre, 4);
        Le(b, dotsPerMetre, 4);
        Le(b, std::uint32_t(s.palette.size()), 4);
        Le(b, 0, 4);
        for (std::uint32_t m : s.masks) Le(b, m, 4);
        b.truncate(std::max<qsizetype>(14 + s.header + masksAfter, 30));
        while (b.size() < 14 + s.header + masksAfter) b.append('\0');
    }
    for (QRgb c : s.palette) {
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
        if (!core) b.append('\0');
    }
    return b + s.rows;
}

// A GIF file of one image on its logical screen, the image's pixels given as indices of a
// global palette (up to 256 colours). The LZW data start afresh every 254 codes, so every
// code is 9 bits: simple, and what a decoder must read.
struct GifSpec {
    int screenWidth = 1;
    int screenHeight = 1;
    int background = 0;  // palette index of the screen outside the image
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    std::vector<QRgb> palette = {0xFF000000u, 0xFFFFFFFFu};
    std::function<int(int x, int y)> index = [](int, int) { return 0; };
};

inline QByteArray GifFile(const GifSpec& s)
{
    using detail::Le;
    int tableBits = 0;  // the palette is stored with 2 << tableBits entries
    while ((2 << tableBits) < int(s.palette.size())) ++tableBits;
    QByteArray b("GIF89a", 6);
    Le(b, std::uint32_t(s.screenWidth), 2);
    Le(b, std::uint32_t(s.screenHeight), 2);
    b.append(char(0x80 | 0x70 | tableBits));
    b.append(char(s.background));
    b.append('\0');
    for (int i = 0; i < (2 << tableBits); ++i) {
        const QRgb c = i < int(s.palette.size()) ? s.palette[std::size_t(i)] : 0;
        b.append(char(qRed(c)));
        b.append(char(qGreen(c)));
        b.append(char(qBlue(c)));
    }
    b.append(',');
    Le(b, std::uint32_t(s.left), 2);
    Le(b, std::uint32_t(s.top), 2);
    Le(b, std::uint32_t(s.width), 2);
    Le(b, std::uint32_t(s.height), 2);
    b.append('\0');
    constexpr int kCodeSize = 8, kClear = 1 << kCodeSize, kEnd = kClear + 1;
    b.append(char(kCodeSize));
    QByteArray codes;
    std::uint32_t acc = 0;
    int filled = 0;
    auto put = [&](int code) {
        acc |= std::uint32_t(code) << filled;
        filled += kCodeSize + 1;
        while (filled >= 8) {
            codes.append(char(acc & 0xFF));
            acc >>= 8;
            filled -= 8;
        }
    };
    int sinceClear = 0;
    put(kClear);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (sinceClear == kClear - 2) {
                put(kClear);
                sinceClear = 0;
            }
            put(s.index(x, y));
            ++sinceClear;
        }
    put(kEnd);
    if (filled > 0) codes.append(char(acc & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        b.append(char(block.size()));
        b.append(block);
    }
    b.append('\0');
    b.append(';');
    return b;
}

}  // namespace vt::test

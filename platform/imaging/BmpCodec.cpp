#include "imaging/BmpCodec.h"

#include "imaging/CodecParts.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

enum Compression : quint32 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };

constexpr qsizetype kFileHeader = 14;

// Little-endian fields of the file; the caller has checked that they lie inside it.
struct Bytes {
    const uchar* p;
    qsizetype n;
    quint32 U16(qsizetype i) const { return quint32(p[i] | p[i + 1] << 8); }
    quint32 U32(qsizetype i) const { return quint32(p[i]) | quint32(p[i + 1]) << 8 | quint32(p[i + 2]) << 16 | quint32(p[i + 3]) << 24; }
};

// One channel of a 16- or 32-bit pixel: its bits under `mask`, spread over 0..255.
class Channel {
public:
    explicit Channel(quint32 mask = 0) : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0)
    {
        const quint32 max = mask >> shift_;
        max_ = max;
        if (max > 0 && max <= 0xFFFF) {
            table_.resize(std::size_t(max) + 1);
            for (quint32 v = 0; v <= max; ++v) table_[v] = ScaledLevel(v, max);
        }
    }
    bool Present() const { return mask_ != 0; }
    uchar Of(quint32 pixel) const
    {
        const quint32 v = (pixel & mask_) >> shift_;
        return table_.empty() ? ScaledLevel(v, max_) : table_[v];
    }

private:
    quint32 mask_;
    int shift_;
    quint32 max_ = 0;
    std::vector<uchar> table_;
};

// Palette indices of run-length coded rows of a w x h picture, written into `img` (8 bits,
// all index 0 beforehand) or, without it, only followed to see that they are whole. Rows
// come bottom row first, or top row first in a top-down file. Pixels of a run that goes past
// the picture's right edge, and moves beyond it, are dropped: the column stops at the width,
// so a row that never ends costs no more than reading it. False when the data ends before
// the last row does.
bool UnpackRle(const uchar* p, qsizetype n, int bits, bool topDown, int w, int h, QImage* img)
{
    int x = 0, row = 0;  // x never exceeds w; row counts rows in the order they are stored
    // `count` pixels from column x, index k of them given by `index(k)`.
    auto put = [&](int count, auto index) {
        const int inside = std::min(count, w - x);
        if (img && row < h) {
            uchar* line = img->scanLine(topDown ? row : h - 1 - row);
            for (int k = 0; k < inside; ++k) line[x + k] = uchar(index(k));
        }
        x += inside;
    };
    qsizetype i = 0;
    while (row < h) {
        if (i + 1 >= n) return false;
        const int count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            put(count, [&](int k) { return bits == 8 ? value : (k & 1) ? value & 15 : value >> 4; });
            continue;
        }
        switch (value) {
        case 0:  // end of row
            x = 0;
            ++row;
            break;
        case 1:  // end of picture
            return true;
        case 2:  // move right and on by rows
            if (i + 1 >= n) return false;
            x = std::min(w, x + p[i]);
            row += p[i + 1];
            i += 2;
            break;
        default: {  // `value` indices as they are, padded to a 16-bit boundary
            const qsizetype bytes = bits == 8 ? value : (value + 1) / 2;
            if (bytes > n - i) return false;
            const uchar* s = p + i;
            put(value, [&](int k) { return bits == 8 ? s[k] : (k & 1) ? s[k / 2] & 15 : s[k / 2] >> 4; });
            i += bytes + (bytes & 1);
            break;
        }
        }
    }
    return true;
}

}  // namespace

bool IsBmp(const QByteArray& data)
{
    return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

Picture DecodeBmp(const QByteArray& data)
{
    if (!IsBmp(data)) RaiseKitError(kerr::InvalidFormat);
    const Bytes b{reinterpret_cast<const uchar*>(data.constData()), data.size()};
    if (b.n < kFileHeader + 4) RaiseKitError(kerr::FileRead);
    const qsizetype header = qsizetype(b.U32(14));
    // 12: OS/2 1.x; 40, 52, 56, 108, 124: Windows; 16 to 64 otherwise: OS/2 2.x.
    const bool core = header == 12;
    const bool windows = header == 40 || header == 52 || header == 56 || header == 108 || header == 124;
    const bool os2 = !core && !windows && header >= 16 && header <= 64;
    if (header > 124) RaiseKitError(kerr::UnsupportedSubtype);
    if (!core && !windows && !os2) RaiseKitError(kerr::InvalidFormat);
    if (kFileHeader + header > b.n) RaiseKitError(kerr::FileRead);

    // A field of the header, or `absent` when the header is too short to hold it.
    const qsizetype headerEnd = kFileHeader + header;
    auto field32 = [&](qsizetype at, quint32 absent) { return at + 4 <= headerEnd ? b.U32(at) : absent; };

    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = kRgb, coloursUsed = 0;
    int dpiX = 0, dpiY = 0;
    bool topDown = false;
    if (core) {
        width = b.U16(18);
        height = b.U16(20);
        bits = b.U16(24);
    } else {
        width = qint32(b.U32(18));
        height = qint32(b.U32(22));
        bits = b.U16(28);
        compression = field32(30, kRgb);
        coloursUsed = field32(46, 0);
        dpiX = DpiOf(qint32(field32(38, 0)));
        dpiY = DpiOf(qint32(field32(42, 0)));
        topDown = height < 0;
        height = topDown ? -height : height;
    }
    if (os2 && (compression == 3 || compression == 4)) RaiseKitError(kerr::UnsupportedSubtype);  // Huffman, RLE24
    if (compression == kJpeg || compression == kPng || compression > kAlphaBitFields || bits == 64)
        RaiseKitError(kerr::UnsupportedSubtype);
    const bool bitFields = compression == kBitFields || compression == kAlphaBitFields;
    const bool rle = compression == kRle8 || compression == kRle4;
    const bool validBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!validBits || (compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
        (bitFields && bits != 16 && bits != 32))
        RaiseKitError(kerr::InvalidFormat);
    CheckPictureSize(width, height);
    const int w = int(width), h = int(height);

    // Bit fields follow a 40-byte header; the later headers hold them.
    Channel red, green, blue, alpha;
    if (bitFields) {
        const qsizetype at = kFileHeader + 40;
        const bool withAlpha = header >= 56 || compression == kAlphaBitFields;
        if (at + (withAlpha ? 16 : 12) > b.n) RaiseKitError(kerr::FileRead);
        red = Channel(b.U32(at));
        green = Channel(b.U32(at + 4));
        blue = Channel(b.U32(at + 8));
        if (withAlpha) alpha = Channel(b.U32(at + 12));
    } else if (bits == 16) {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    }
    const qsizetype masksBytes = header == 40 ? (compression == kBitFields ? 12 : compression == kAlphaBitFields ? 16 : 0) : 0;
    const qsizetype paletteAt = headerEnd + masksBytes;

    // Whether the pixel data starting at `at` are all in the file: every row of an uncompressed
    // picture, data of a compressed one that reach its end. Checked before the picture is
    // allocated.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    auto pixelsFit = [&](qint64 at) {
        if (at > b.n) return false;
        const qsizetype bytes = b.n - qsizetype(at);
        return rle ? UnpackRle(b.p + at, bytes, int(bits), topDown, w, h, nullptr) : stride * height <= bytes;
    };

    // The palette's length: as many entries as the header says (all the depth allows when it
    // says 0). Headers too short to say (OS/2 1.x, short OS/2 2.x ones) may have a shorter
    // palette, which ends where the pixels start. A pixel offset inside the header, or inside
    // a palette of known length, is not believed: the pixels follow the palette. Only when the
    // pixels cannot follow the palette (the file ends first) but do fit from the offset is the
    // palette taken as shorter than its header says, ending at the offset; it keeps every
    // entry whose three colour bytes lie before the offset (the fourth is never read), and at
    // least one: an offset at the palette's start is not believed either. Pixel data that end
    // before the picture does are refused, as in every reader.
    const qsizetype entry = core ? 3 : 4;
    const qint64 most = bits <= 8 ? qint64(1) << bits : 0;
    const bool lengthKnown = !core && headerEnd >= 50;
    qint64 colours = lengthKnown && coloursUsed != 0 ? std::min<qint64>(coloursUsed, most) : most;
    qint64 pixelsAt = b.U32(10);
    if (pixelsAt < paletteAt + colours * entry) {
        const qint64 afterPalette = paletteAt + colours * entry;
        const qint64 entriesBefore = pixelsAt >= paletteAt + 3 ? (pixelsAt - paletteAt - 3) / entry + 1 : 0;
        const bool shortPalette =
            entriesBefore > 0 && (!lengthKnown || (!pixelsFit(afterPalette) && pixelsFit(pixelsAt)));
        if (shortPalette) colours = entriesBefore;
        else pixelsAt = afterPalette;
    }
    if (!pixelsFit(pixelsAt)) RaiseKitError(kerr::FileRead);

    QVector<QRgb> palette;
    if (bits <= 8) {
        palette.reserve(qsizetype(most));
        for (qint64 i = 0; i < colours; ++i) {
            const qsizetype at = paletteAt + qsizetype(i) * entry;
            palette.append(qRgb(b.p[at + 2], b.p[at + 1], b.p[at]));
        }
        while (palette.size() < most) palette.append(qRgb(0, 0, 0));
    }
    const uchar* pixels = b.p + pixelsAt;
    const qsizetype pixelBytes = b.n - qsizetype(pixelsAt);

    QImage::Format format = QImage::Format_RGB32;
    if (bits == 1) format = QImage::Format_Mono;
    else if (bits <= 8) format = QImage::Format_Indexed8;
    else if (alpha.Present()) format = QImage::Format_ARGB32;
    QImage img = AllocateImage(w, h, format);
    if (img.isNull()) RaiseKitError(kerr::NoMemory);
    if (bits <= 8) img.setColorTable(palette);

    if (rle) {
        img.fill(0);  // pixels the data skip
        UnpackRle(pixels, pixelBytes, int(bits), topDown, w, h, &img);
    } else {
        for (int y = 0; y < h; ++y) {
            const uchar* s = pixels + stride * (topDown ? y : h - 1 - y);
            uchar* o = img.scanLine(y);
            auto* rgb = reinterpret_cast<QRgb*>(o);
            switch (bits) {
            case 1: std::memcpy(o, s, std::size_t((w + 7) / 8)); break;
            case 2:
            case 4: {
                const int perByte = 8 / int(bits), mask = (1 << bits) - 1;
                for (int x = 0; x < w; ++x) o[x] = uchar(s[x / perByte] >> (8 - int(bits) * (x % perByte + 1)) & mask);
                break;
            }
            case 8: std::memcpy(o, s, std::size_t(w)); break;
            case 24:
                for (int x = 0; x < w; ++x) rgb[x] = 0xFF000000u | quint32(s[3 * x + 2]) << 16 | quint32(s[3 * x + 1]) << 8 | s[3 * x];
                break;
            default:
                if (bits == 32 && !bitFields) {
                    for (int x = 0; x < w; ++x) rgb[x] = 0xFF000000u | (b.U32(s - b.p + 4 * x) & 0xFFFFFFu);
                    break;
                }
                for (int x = 0; x < w; ++x) {
                    const quint32 v = bits == 16 ? b.U16(s - b.p + 2 * x) : b.U32(s - b.p + 4 * x);
                    const quint32 a = alpha.Present() ? alpha.Of(v) : 255u;
                    rgb[x] = a << 24 | quint32(red.Of(v)) << 16 | quint32(green.Of(v)) << 8 | blue.Of(v);
                }
                break;
            }
        }
    }
    Picture pic(std::move(img));
    pic.SetResolution(dpiX, dpiY);
    return pic;
}

}  // namespace imaging

/*
 * Turns the bytes of a PSD file into a Picture in two stages. First a cursor walks the header and
 * the sections in file order, refuses what it cannot take, picks up the resolution and works out
 * where each row of the composite lies. Then bands of rows are decoded from those places, possibly
 * on several threads. The bands use the offsets without checking them again, so the length checks
 * must all come before the band work starts. A damaged row only sets a shared flag, which is
 * turned into an error once the bands have ended.
 */
#include "imaging/PsdCodec.h"

#include "imaging/CodecParts.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "imaging/PixelLoops.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

// The values are the numbers stored in the header's mode field, which DecodePsd compares with them
// directly, so they cannot be renumbered.
enum Mode { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7, kDuotone = 8, kLab = 9 };

constexpr int kMaxChannels = 56;
// With both sides held to this, the byte counts worked out below stay small for 64 bits: 4
// channels of 30000 x 30000 samples of 2 bytes are 7.2e9.
constexpr qint64 kMaxSide = 30000;
constexpr quint16 kResolutionResource = 0x03ED;

// Reads big-endian fields; running past the end raises 20007 (a truncated file).
class Cursor {
public:
    // Keeps a pointer into the array and no copy, so the array must outlive the cursor and stay
    // unchanged.
    explicit Cursor(const QByteArray& d)
        : p_(reinterpret_cast<const uchar*>(d.constData())), n_(d.size())
    {
    }

    qsizetype Pos() const { return pos_; }
    qsizetype Left() const { return n_ - pos_; }
    // Takes an absolute offset and checks nothing: the caller must have covered the range with
    // Need first.
    const uchar* At(qsizetype pos) const { return p_ + pos; }

    // The count is 64-bit so that a 32-bit length from the file cannot turn negative on the way
    // in, and it is compared with what is left rather than added to the position, which could
    // overflow.
    void Need(qint64 bytes) const
    {
        if (bytes < 0 || bytes > Left()) RaiseKitError(kerr::FileRead);
    }
    void Skip(qint64 bytes)
    {
        Need(bytes);
        pos_ += qsizetype(bytes);
    }
    quint16 U16()
    {
        Need(2);
        const quint16 v = quint16(p_[pos_] << 8 | p_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    quint32 U32()
    {
        Need(4);
        // The upper bytes are widened before the shift: as a plain int, a byte of 128 or more
        // shifted by 24 would run into the sign bit.
        const quint32 v = quint32(p_[pos_]) << 24 | quint32(p_[pos_ + 1]) << 16 | quint32(p_[pos_ + 2]) << 8 | p_[pos_ + 3];
        pos_ += 4;
        return v;
    }

private:
    const uchar* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
};

// The horizontal and vertical resolution from the image resources (0 when absent). The
// resource holds pixels per inch as 16.16 fixed point whatever unit it is shown in.
void ReadResolution(const uchar* p, qint64 n, int& dpiX, int& dpiY)
{
    auto be32 = [&](qint64 i) { return quint32(p[i]) << 24 | quint32(p[i + 1]) << 16 | quint32(p[i + 2]) << 8 | p[i + 3]; };
    qint64 i = 0;
    // The shortest entry takes 12 bytes: 4 of signature, 2 of id, 2 of empty padded name and 4 of
    // size. Anything else at this place ends the search quietly, leaving the resolution as the
    // caller set it.
    while (i + 12 <= n && std::memcmp(p + i, "8BIM", 4) == 0) {
        const int id = p[i + 4] << 8 | p[i + 5];
        qint64 name = 1 + p[i + 6];  // Pascal string, padded to an even length
        // The length byte counts towards the padding: an empty name takes 2 bytes, one of three
        // letters 4, one of four letters 6.
        name += name & 1;
        const qint64 sizeAt = i + 6 + name;
        if (sizeAt + 4 > n) return;
        const qint64 size = be32(sizeAt);
        const qint64 dataAt = sizeAt + 4;
        if (size > n - dataAt) return;
        if (id == kResolutionResource && size >= 16) {
            // A stored 0x00480000 is 4718592, which divided by 65536 gives 72. The vertical value
            // sits 8 bytes in, after the unit fields of the horizontal one.
            dpiX = int(std::lround(be32(dataAt) / 65536.0));
            dpiY = int(std::lround(be32(dataAt + 8) / 65536.0));
            return;
        }
        // Data is padded to an even length as well, so a resource of 5 bytes moves on by 6.
        i = dataAt + size + (size & 1);
    }
}

// Unpacks one PackBits-compressed row into exactly out.size() bytes; false when the data
// ends early or runs past the row.
bool UnpackRow(const uchar* in, qsizetype inLen, std::vector<uchar>& out)
{
    uchar* o = out.data();
    const qsizetype want = qsizetype(out.size());
    qsizetype got = 0, i = 0;
    while (got < want) {
        if (i >= inLen) return false;
        // The control byte is signed. 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats the
        // next byte 1 - n times, and -128 does nothing. So 01 05 06 FE 07 gives 05 06 07 07 07.
        const int n = static_cast<signed char>(in[i++]);
        if (n >= 0) {
            const qsizetype count = n + 1;
            // Both limits are tested before the copy, so a damaged count can neither read past the
            // packed row nor write past the buffer.
            if (count > inLen - i || count > want - got) return false;
            std::memcpy(o + got, in + i, std::size_t(count));
            i += count;
            got += count;
        } else if (n != -128) {
            const qsizetype count = 1 - n;
            if (i >= inLen || count > want - got) return false;
            std::memset(o + got, in[i++], std::size_t(count));
            got += count;
        }
    }
    return true;
}

// Three planes of 8-bit levels laid out as opaque pixels, in a loop the vector units take whole.
VT_ROW_LOOP
void InterleaveRow(const uchar* r, const uchar* g, const uchar* b, QRgb* out, int n)
{
    for (int x = 0; x < n; ++x) out[x] = 0xFF000000u | uint(r[x]) << 16 | uint(g[x]) << 8 | b[x];
}

// Sample x of a row as 8 bits. With `wide` each sample takes two bytes, the high one first, so x
// counts samples and not bytes.
inline uchar To8(const uchar* s, int x, bool wide)
{
    if (!wide) return s[x];
    return Level8(unsigned(s[2 * x]) << 8 | s[2 * x + 1]);
}

}  // namespace

bool IsPsd(const QByteArray& data)
{
    return data.size() >= 4 && std::memcmp(data.constData(), "8BPS", 4) == 0;
}

Picture DecodePsd(const QByteArray& data)
{
    if (!IsPsd(data)) RaiseKitError(kerr::InvalidFormat);
    Cursor c(data);
    c.Skip(4);
    const quint16 version = c.U16();
    c.Skip(6);
    const quint16 channels = c.U16();
    const quint32 height = c.U32();
    const quint32 width = c.U32();
    const quint16 depth = c.U16();
    const quint16 mode = c.U16();

    // Tested before the general version check, which would report this variant as an invalid file
    // instead of an unsupported one.
    if (version == 2) RaiseKitError(kerr::UnsupportedSubtype);  // the large-document variant
    if (version != 1 || channels < 1 || channels > kMaxChannels) RaiseKitError(kerr::InvalidFormat);
    if (height > kMaxSide || width > kMaxSide) RaiseKitError(kerr::InvalidFormat);
    CheckPictureSize(width, height);
    // Depths 1 and 32 pass here so that they are reported as unsupported further down; a depth
    // such as 24 is an invalid header.
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32) RaiseKitError(kerr::InvalidFormat);

    // How many channels make up the colour. They come first in the file, so channels beyond this
    // number are never read.
    int needed = 0;
    switch (mode) {
    case kGrey: needed = 1; break;
    case kRgb: needed = 3; break;
    case kCmyk: needed = 4; break;
    case kBitmap:
    case kIndexed:
    case kMultichannel:
    case kDuotone:
    case kLab: RaiseKitError(kerr::UnsupportedSubtype);
    default: RaiseKitError(kerr::InvalidFormat);
    }
    if (channels < needed) RaiseKitError(kerr::InvalidFormat);
    if (depth != 8 && depth != 16) RaiseKitError(kerr::UnsupportedSubtype);

    // The inner call reads the length and moves past it before Skip runs, so the skip starts at
    // the section's data.
    c.Skip(c.U32());  // colour mode data
    const quint32 resourcesLength = c.U32();
    // Must come before the pointer is taken: ReadResolution trusts the length it is given.
    c.Need(resourcesLength);
    int dpiX = 0, dpiY = 0;
    ReadResolution(c.At(c.Pos()), resourcesLength, dpiX, dpiY);
    c.Skip(resourcesLength);
    c.Skip(c.U32());  // layers and masks: the composite below is what is shown
    const quint16 compression = c.U16();
    if (compression == 2 || compression == 3) RaiseKitError(kerr::UnsupportedSubtype);
    if (compression > 1) RaiseKitError(kerr::InvalidFormat);

    const bool wide = depth == 16;
    const qsizetype rowBytes = qsizetype(width) * (wide ? 2 : 1);
    const qsizetype rows = qsizetype(height);
    // Where each row of each channel we read starts, and how long it is.
    std::vector<qsizetype> start(std::size_t(needed) * std::size_t(rows)), length(start.size(), rowBytes);
    if (compression == 0) {
        c.Need(qint64(needed) * rows * rowBytes);
        // The planes follow one another, so row y of channel ch has index ch * rows + y. With 50
        // rows of 100 bytes, row 10 of the second channel is index 60, 6000 bytes in.
        for (std::size_t i = 0; i < start.size(); ++i) start[i] = c.Pos() + qsizetype(i) * rowBytes;
    } else {
        // The table lists the packed length of every row of all channels, the unread ones too, and
        // the data starts after the whole of it. Four channels of 100 rows make 800 bytes, of
        // which an RGB file uses the first 600.
        const qint64 tableBytes = qint64(channels) * rows * 2;
        c.Need(tableBytes);
        const uchar* table = c.At(c.Pos());
        qsizetype at = c.Pos() + qsizetype(tableBytes);
        for (std::size_t i = 0; i < start.size(); ++i) {
            start[i] = at;
            length[i] = qsizetype(table[2 * i] << 8 | table[2 * i + 1]);
            at += length[i];
        }
        // `at` is now the end of the last row needed, and the starts only grow, so this one check
        // covers each row the bands will read.
        c.Need(at - c.Pos());
    }

    const bool grey = mode == kGrey;
    QImage img = AllocateImage(int(width), int(height), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (img.isNull()) RaiseKitError(kerr::NoMemory);

    // The rows are independent once their places are known: bands of them on several threads.
    std::atomic<bool> damaged{false};
    ForRowBands(img, int(rows), qint64(width) * rows, [&](const BandRows& out, int firstRow, int lastRow) {
        // Each band has its own buffers, one per channel, so threads never unpack into the same
        // memory. Uncompressed rows are read in place and need none.
        std::vector<std::vector<uchar>> unpacked(compression == 1 ? std::size_t(needed) : 0,
                                                 std::vector<uchar>(std::size_t(rowBytes)));
        const uchar* src[4] = {};
        for (qsizetype y = firstRow; y < lastRow; ++y) {
            for (int ch = 0; ch < needed; ++ch) {
                const std::size_t i = std::size_t(ch) * std::size_t(rows) + std::size_t(y);
                if (compression == 0) {
                    src[ch] = c.At(start[i]);
                } else {
                    if (!UnpackRow(c.At(start[i]), length[i], unpacked[std::size_t(ch)])) {
                        // Ends this band only; the others run on. Several bands may set the flag
                        // at once, hence the atomic.
                        damaged = true;
                        return;
                    }
                    src[ch] = unpacked[std::size_t(ch)].data();
                }
            }
            const int w = int(width);
            // Taken before the branches, where the name `out` is used again for a typed pointer to
            // this row.
            uchar* const row = out.Line(int(y));
            if (grey) {
                uchar* out = row;
                if (!wide) {
                    std::memcpy(out, src[0], std::size_t(w));
                } else {
                    for (int x = 0; x < w; ++x) out[x] = To8(src[0], x, true);
                }
            } else if (mode == kRgb) {
                auto* out = reinterpret_cast<QRgb*>(row);
                if (!wide) InterleaveRow(src[0], src[1], src[2], out, w);
                else
                    for (int x = 0; x < w; ++x)
                        out[x] = 0xFF000000u | uint(To8(src[0], x, true)) << 16 | uint(To8(src[1], x, true)) << 8 |
                                 To8(src[2], x, true);
            } else {
                // CMYK is stored inverted (255 = no ink); a plain conversion without a colour profile.
                auto* out = reinterpret_cast<QRgb*>(row);
                for (int x = 0; x < w; ++x) {
                    // Black is read first because it enters all three colours.
                    const uint k = To8(src[3], x, wide);
                    const uint r = InkToLevel(To8(src[0], x, wide), k);
                    const uint g = InkToLevel(To8(src[1], x, wide), k);
                    const uint b = InkToLevel(To8(src[2], x, wide), k);
                    out[x] = 0xFF000000u | r << 16 | g << 8 | b;
                }
            }
        }
    });
    // ForRowBands has waited for its bands by now, so the flag is final and no half-decoded
    // picture is returned.
    if (damaged) RaiseKitError(kerr::FileRead);
    Picture pic(std::move(img));
    pic.SetResolution(dpiX, dpiY);
    return pic;
}

}  // namespace imaging

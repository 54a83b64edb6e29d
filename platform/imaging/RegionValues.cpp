/*
 * Copies the pixels under a region into a compact run of bytes and later writes such a run back.
 * Both directions walk the region with the same helper, so marks and bytes pair with spans by
 * position alone and no coordinates are stored. Taking first sizes the run and then fills it;
 * putting first checks the fit and then writes. A change to the walking order or to the bytes per
 * pixel must therefore reach both.
 */
#include "imaging/RegionValues.h"

#include "imaging/KitErrors.h"

#include <algorithm>
#include <new>

namespace imaging {

namespace {

int BytesPerPixelOf(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32: return 3;
    case QImage::Format_ARGB32: return 4;
    case QImage::Format_Grayscale8: return 1;
    default: RaiseKitError(kerr::InvalidOperation);
    }
}

// Calls f(y, x0, x1) for every span of `region` cut to a w x h picture.
template <typename F>
void ForEachSpanInside(const Region& region, int w, int h, F&& f)
{
    const int first = std::max(region.FirstRow(), 0);
    const int last = std::min(region.FirstRow() + region.RowCount(), h);
    for (int y = first; y < last; ++y) {
        for (const auto& s : region.Row(y)) {
            // A span reaching past an edge is cut, and one left without pixels is not reported: -3
            // to 5 on a picture 4 wide arrives as 0 to 4.
            const int x0 = std::max(s.x0, 0), x1 = std::min(s.x1, w);
            if (x1 > x0) f(y, x0, x1);
        }
    }
}

// Pixel i of row `line` at `bpp` bytes: read into / written from 4 bytes (blue, green, red, alpha).
inline void ReadPixel(const uchar* line, int x, int bpp, std::uint8_t* out)
{
    if (bpp == 1) {
        out[0] = line[x];
        return;
    }
    const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
    out[0] = std::uint8_t(qBlue(p));
    out[1] = std::uint8_t(qGreen(p));
    out[2] = std::uint8_t(qRed(p));
    if (bpp == 4) out[3] = std::uint8_t(qAlpha(p));
}

inline void WritePixel(uchar* line, int x, int bpp, const std::uint8_t* in)
{
    if (bpp == 1) {
        line[x] = in[0];
        return;
    }
    reinterpret_cast<QRgb*>(line)[x] = qRgba(in[2], in[1], in[0], bpp == 4 ? in[3] : 255);
}

// Reads the pixel at x0 before comparing, so the span must hold at least one; a span of exactly
// one is alike.
bool SpanAlike(const QImage& image, int y, int x0, int x1, int bpp)
{
    const uchar* line = image.constScanLine(y);
    if (bpp == 1) return std::all_of(line + x0 + 1, line + x1, [v = line[x0]](uchar c) { return c == v; });
    const auto* row = reinterpret_cast<const QRgb*>(line);
    // Without alpha the top byte is not kept, so it must not make equal colours count as
    // different.
    const QRgb mask = bpp == 4 ? 0xffffffffu : 0x00ffffffu;
    const QRgb v = row[x0] & mask;
    return std::all_of(row + x0 + 1, row + x1, [&](QRgb c) { return (c & mask) == v; });
}

}  // namespace

RegionValues TakeRegionValues(const Picture& picture, const Region& region)
{
    RegionValues out;
    if (picture.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    const QImage& image = picture.Image();
    const int bpp = BytesPerPixelOf(image);
    try {
        // First which spans are alike and how many bytes the values take, then the values.
        std::size_t bytes = 0;
        ForEachSpanInside(region, image.width(), image.height(), [&](int y, int x0, int x1) {
            const bool alike = SpanAlike(image, y, x0, x1, bpp);
            out.alike_.push_back(alike);
            out.pixels_ += std::size_t(x1 - x0);
            bytes += std::size_t(alike ? 1 : x1 - x0) * std::size_t(bpp);
        });
        // At 3 bytes a pixel, an alike span of 10 and a mixed one of 4 need 3 + 12 = 15 bytes. The
        // second walk relies on this exact size, as it writes through a bare pointer.
        out.bytes_.resize(bytes);
    } catch (const std::bad_alloc&) {
        RaiseKitError(kerr::NoMemory);
    }
    out.bytesPerPixel_ = bpp;
    std::uint8_t* to = out.bytes_.data();
    std::size_t span = 0;
    ForEachSpanInside(region, image.width(), image.height(), [&](int y, int x0, int x1) {
        const uchar* line = image.constScanLine(y);
        const int end = out.alike_[span++] ? x0 + 1 : x1;
        for (int x = x0; x < end; ++x, to += bpp) ReadPixel(line, x, bpp, to);
    });
    return out;
}

void PutRegionValues(Picture& picture, const Region& region, const RegionValues& values)
{
    if (picture.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    const int bpp = BytesPerPixelOf(picture.Image());
    // Whether the values fit, before anything is written.
    std::size_t spans = 0, pixels = 0, bytes = 0;
    bool fits = bpp == values.bytesPerPixel_;
    ForEachSpanInside(region, picture.Width(), picture.Height(), [&](int, int x0, int x1) {
        // Keeps the mark lookup in range when the region has more spans than were stored; the
        // count still rises, so the comparison below refuses them.
        if (spans < values.alike_.size())
            bytes += std::size_t(values.alike_[spans] ? 1 : x1 - x0) * std::size_t(bpp);
        ++spans;
        pixels += std::size_t(x1 - x0);
    });
    // The pixel total is compared too, because an alike span takes the same bytes whatever its
    // length. Values never filled have a depth of 0, which no picture matches.
    fits = fits && spans == values.alike_.size() && pixels == values.pixels_ && bytes == values.bytes_.size();
    if (!fits) RaiseKitError(kerr::InvalidParameter);
    picture.OwnPixels();
    QImage& image = picture.Pixels();
    const std::uint8_t* from = values.bytes_.data();
    std::size_t span = 0;
    ForEachSpanInside(region, image.width(), image.height(), [&](int y, int x0, int x1) {
        uchar* line = image.scanLine(y);
        if (values.alike_[span++]) {
            for (int x = x0; x < x1; ++x) WritePixel(line, x, bpp, from);
            // One stored value served the entire span, so the pointer moves on by a single pixel.
            from += bpp;
            return;
        }
        for (int x = x0; x < x1; ++x, from += bpp) WritePixel(line, x, bpp, from);
    });
}

}  // namespace imaging

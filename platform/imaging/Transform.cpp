#include "imaging/Transform.h"

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "imaging/PixelLoops.h"

#include "core/Numbers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

Picture CreateBitmap(int width, int height, int bits)
{
    CheckPictureSize(width, height);
    // Large pictures come from the buffers kept for reuse (the editor makes two picture-sized
    // ones for every stroke).
    QImage img;
    switch (bits) {
    case 0:
    case 24:
        img = AllocateImage(width, height, QImage::Format_RGB32);
        img.fill(qRgb(0, 0, 0));
        break;
    case 32:
        img = AllocateImage(width, height, QImage::Format_ARGB32);
        img.fill(qRgb(0, 0, 0));
        break;
    case 8:
        img = AllocateImage(width, height, QImage::Format_Grayscale8);
        img.fill(0);
        break;
    case 1:
        img = QImage(width, height, QImage::Format_Mono);
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        img.fill(0);
        break;
    default:
        RaiseKitError(kerr::InvalidParameter);
    }
    if (img.isNull()) RaiseKitError(kerr::NoMemory);
    return Picture(img);
}

void FillBitmap(Picture& pic, Colour colour)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    pic.MakeWorkable();
    const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
    if (pic.IsGreyLevels()) {
        const uchar v = uchar(Luma(r, g, b));
        QImage& img = pic.Pixels();
        pic.ForEachSpan([&](int y, int x0, int x1) { std::memset(img.scanLine(y) + x0, v, std::size_t(x1 - x0)); });
        return;
    }
    const QRgb v = qRgb(r, g, b);
    QImage& img = pic.Pixels();
    pic.ForEachSpan([&](int y, int x0, int x1) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::fill(row + x0, row + x1, v);
    });
}

namespace {

// The pixels of `src` turned by 1, 2 or 3 quarters clockwise into `dst` (already of the turned
// size), tile by tile so that the columns read stay in the cache.
template <typename Px>
void TurnInto(const QImage& src, QImage& dst, int quarters)
{
    const int w = src.width(), h = src.height(), dw = dst.width(), dh = dst.height();
    const uchar* s = src.constBits();
    const qsizetype ss = src.bytesPerLine();
    auto at = [&](int x, int y) { return reinterpret_cast<const Px*>(s + ss * y)[x]; };
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < dh; y0 += kTile)
        for (int x0 = 0; x0 < dw; x0 += kTile)
            for (int y = y0; y < std::min(y0 + kTile, dh); ++y) {
                Px* d = reinterpret_cast<Px*>(dst.scanLine(y));
                const int x1 = std::min(x0 + kTile, dw);
                switch (quarters) {
                case 1: for (int x = x0; x < x1; ++x) d[x] = at(y, h - 1 - x); break;
                case 2: for (int x = x0; x < x1; ++x) d[x] = at(w - 1 - x, h - 1 - y); break;
                default: for (int x = x0; x < x1; ++x) d[x] = at(w - 1 - y, x); break;
                }
            }
}

// Exact turn by a multiple of 90 degrees clockwise, canvas swapped for odd turns. `reuse`, when
// given, offers its pixels for the result where they fit and nothing else holds them.
QImage QuarterTurn(const QImage& src, int quarters, QImage* reuse = nullptr)
{
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) return src;
    const QImage::Format f = src.format();
    const int bytes = f == QImage::Format_Grayscale8 ? 1
                      : (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) ? 4 : 0;
    if (bytes == 0) return src.transformed(QTransform().rotate(90.0 * quarters), Qt::FastTransformation);
    const QSize size = quarters % 2 ? src.size().transposed() : src.size();
    QImage dst;
    if (reuse && reuse->isDetached() && reuse->size() == size && reuse->format() == f)
        dst = std::move(*reuse);
    else
        dst = AllocateImage(size.width(), size.height(), f);
    if (dst.isNull()) RaiseKitError(kerr::NoMemory);
    if (bytes == 1) TurnInto<uchar>(src, dst, quarters);
    else TurnInto<QRgb>(src, dst, quarters);
    dst.setDotsPerMeterX(quarters % 2 ? src.dotsPerMeterY() : src.dotsPerMeterX());
    dst.setDotsPerMeterY(quarters % 2 ? src.dotsPerMeterX() : src.dotsPerMeterY());
    return dst;
}

// Bilinear blend of two packed pixels, two 8-bit lanes at a time; f is 0..256.
inline QRgb Lerp(QRgb a, QRgb b, unsigned f)
{
    const unsigned g = 256 - f;
    const QRgb rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    const QRgb ag = ((((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f)) & 0xff00ff00u;
    return rb | ag;
}

inline uchar Lerp(uchar a, uchar b, unsigned f)
{
    return uchar((a * (256 - f) + b * f) >> 8);
}

// Where a destination pixel takes the source from: 16.16 fixed point, so that the source
// pixel is x >> 16 and the blend weight (x >> 8) & 255.
constexpr int kFixedShift = 16;
constexpr double kFixedOne = 65536.0;

// The pixels of a row whose source pixel and its right and lower neighbours all lie in the
// source, as 32-bit fixed-point positions: the first one's and the steps. Row offsets are
// in pixels of the source's lines.
struct InsideRun {
    int sx, sy, stepX, stepY;
};

// The vectoriser takes this loop on in each variant below: the four source pixels of each
// destination pixel are gathered, the blends run side by side.
template <typename Px>
[[gnu::always_inline]] inline void BlendInsideLoop(const Px* __restrict base, int stride, const InsideRun& run,
                                                   Px* __restrict out, int n)
{
    const int sx = run.sx, sy = run.sy, stepX = run.stepX, stepY = run.stepY;
    for (int x = 0; x < n; ++x) {
        const int ax = sx + x * stepX, ay = sy + x * stepY;
        const int at = (ay >> kFixedShift) * stride + (ax >> kFixedShift), below = at + stride;
        const unsigned fx = unsigned(ax >> 8) & 255u, fy = unsigned(ay >> 8) & 255u;
        out[x] = Lerp(Lerp(base[at], base[at + 1], fx), Lerp(base[below], base[below + 1], fx), fy);
    }
}

VT_ROW_LOOP void BlendInside(const QRgb* base, int stride, const InsideRun& run, QRgb* out, int n)
{
    BlendInsideLoop(base, stride, run, out, n);
}

VT_ROW_LOOP void BlendInside(const uchar* base, int stride, const InsideRun& run, uchar* out, int n)
{
    BlendInsideLoop(base, stride, run, out, n);
}

// Floor of a / b for b > 0.
inline qint64 FloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The x of [0, n) with lo <= start + x * step < hi, an interval since the position moves
// one way along the row; empty as [0, 0).
struct Interval {
    int first = 0, last = 0;
    bool Empty() const { return first >= last; }
};

Interval Within(qint64 start, qint64 step, qint64 lo, qint64 hi, int n)
{
    if (lo >= hi) return {};
    qint64 first = 0, last = n;
    if (step > 0) {
        first = -FloorDiv(start - lo, step);  // the ceilings of (lo - start) / step and
        last = -FloorDiv(start - hi, step);   // (hi - start) / step
    } else if (step < 0) {
        first = FloorDiv(start - hi, -step) + 1;
        last = FloorDiv(start - lo, -step) + 1;
    } else if (start < lo || start >= hi) {
        return {};
    }
    first = std::max<qint64>(first, 0);
    last = std::min<qint64>(last, n);
    if (first >= last) return {};
    return {int(first), int(last)};
}

Interval Both(Interval a, Interval b)
{
    const Interval r{std::max(a.first, b.first), std::min(a.last, b.last)};
    return r.Empty() ? Interval{} : r;
}

// Each destination pixel takes the source at its centre turned back, blended from the four
// nearest source pixels; outside the source it takes the fill. `dst` receives the part of the
// turned canvas (of `canvas` size) that starts at `origin`; the fixed-point steps make a
// part identical to the same pixels of the whole canvas. The rows are worked in bands.
//
// Along a row the position moves in a straight line, so the row falls into five runs: fill,
// pixels at the source's edge (a neighbour outside takes the fill), pixels well inside, the
// other edge, fill. The pixels inside go through the vector loop.
template <typename Px>
void RotateRows(const QImage& src, QImage& dst, double cosA, double sinA, Px fill, QPoint origin, QSize canvas)
{
    const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    const double scx = sw / 2.0, scy = sh / 2.0, dcx = canvas.width() / 2.0, dcy = canvas.height() / 2.0;
    const qint64 stepX = qint64(std::llround(cosA * kFixedOne)), stepY = qint64(std::llround(-sinA * kFixedOne));
    const qsizetype stride = src.bytesPerLine();
    const uchar* base = src.constBits();
    constexpr qint64 kOne = qint64(1) << kFixedShift;
    // Positions inside the source fit 32 bits when its sides are below 32768 pixels.
    const bool narrow = sw < 32768 && sh < 32768 && stride / qsizetype(sizeof(Px)) * sh < (qint64(1) << 31);
    const int linePixels = int(stride / qsizetype(sizeof(Px)));
    ForRowBands(dst, dh, qint64(dw) * dh, [&](const BandRows& rows, int first, int last) {
        for (int y = first; y < last; ++y) {
            Px* out = reinterpret_cast<Px*>(rows.Line(y));
            const double dy = y + origin.y() + 0.5 - dcy;
            const qint64 sx0 = std::llround(((0.5 - dcx) * cosA + dy * sinA + scx - 0.5) * kFixedOne) + stepX * origin.x();
            const qint64 sy0 = std::llround((-(0.5 - dcx) * sinA + dy * cosA + scy - 0.5) * kFixedOne) + stepY * origin.x();
            // Some source pixel of the four in the source; all four in it.
            const Interval touching = Both(Within(sx0, stepX, -kOne, sw * kOne, dw), Within(sy0, stepY, -kOne, sh * kOne, dw));
            Interval inside = narrow ? Both(Within(sx0, stepX, 0, (sw - 1) * kOne, dw), Within(sy0, stepY, 0, (sh - 1) * kOne, dw))
                                     : Interval{};
            if (inside.Empty()) inside = {touching.last, touching.last};
            auto edge = [&](int from, int to) {
                qint64 sx = sx0 + stepX * from, sy = sy0 + stepY * from;
                for (int x = from; x < to; ++x, sx += stepX, sy += stepY) {
                    const qint64 x0 = sx >> kFixedShift, y0 = sy >> kFixedShift;
                    const unsigned fx = unsigned((sx >> 8) & 255), fy = unsigned((sy >> 8) & 255);
                    auto px = [&](qint64 xx, qint64 yy) -> Px {
                        if (xx < 0 || yy < 0 || xx >= sw || yy >= sh) return fill;
                        return reinterpret_cast<const Px*>(base + yy * stride)[xx];
                    };
                    out[x] = Lerp(Lerp(px(x0, y0), px(x0 + 1, y0), fx), Lerp(px(x0, y0 + 1), px(x0 + 1, y0 + 1), fx), fy);
                }
            };
            std::fill(out, out + touching.first, fill);
            edge(touching.first, inside.first);
            if (!inside.Empty()) {
                const InsideRun run{int(sx0 + stepX * inside.first), int(sy0 + stepY * inside.first), int(stepX),
                                    int(stepY)};
                BlendInside(reinterpret_cast<const Px*>(base), linePixels, run, out + inside.first,
                            inside.last - inside.first);
            }
            edge(inside.last, touching.last);
            std::fill(out + touching.last, out + dw, fill);
        }
    });
}

}  // namespace

void RotateBitmap(Picture& pic, int angle, int flags, Colour fill)
{
    RotateBitmap(pic, angle, flags, fill, nullptr);
}

void RotateBitmap(Picture& pic, int angle, int flags, Colour fill, QImage* reuse)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    angle %= 36000;
    if (angle == 0) return;
    pic.MakeWorkable();
    const QImage& src = pic.Image();
    const bool resize = (flags & kRotateResize) != 0;
    const int w = src.width(), h = src.height();
    const bool grey = pic.IsGreyLevels();
    const QRgb fillRgb = ToQRgb(fill);
    const uchar fillGrey = uchar(Luma(RedOf(fill), GreenOf(fill), BlueOf(fill)));

    if (angle % 9000 == 0) {
        const int quarters = angle / 9000;
        QImage turned = QuarterTurn(src, quarters, (resize || w == h) ? reuse : nullptr);
        if (resize || turned.size() == src.size()) {
            // The whole picture turned: a quarter or three-quarter turn turns its pixels'
            // proportions with it.
            const int resX = pic.ResolutionX(), resY = pic.ResolutionY();
            pic.SetImage(turned);
            if (quarters % 2 != 0) pic.SetResolution(resY, resX);
            return;
        }
        // Same canvas: the turned picture centred on it, the rest filled.
        QImage canvas(src.size(), src.format());
        if (grey) canvas.fill(fillGrey); else canvas.fill(fillRgb);
        const int ox = (w - turned.width()) / 2, oy = (h - turned.height()) / 2;
        const int bpp = grey ? 1 : 4;
        for (int y = 0; y < turned.height(); ++y) {
            const int ty = y + oy;
            if (ty < 0 || ty >= h) continue;
            const int sx0 = std::max(0, -ox), sx1 = std::min(turned.width(), w - ox);
            if (sx1 > sx0)
                std::memcpy(canvas.scanLine(ty) + (sx0 + ox) * bpp, turned.constScanLine(y) + sx0 * bpp,
                            std::size_t((sx1 - sx0) * bpp));
        }
        pic.SetImage(canvas);
        return;
    }
    const double rad = angle / 100.0 * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    int dw = w, dh = h;
    if (resize) {
        dw = int(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-9));
        dh = int(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-9));
        CheckPictureSize(dw, dh);
    }
    QImage dst = AllocateImage(dw, dh, src.format());
    if (dst.isNull()) RaiseKitError(kerr::NoMemory);
    if (grey) RotateRows<uchar>(src, dst, c, s, fillGrey, QPoint(0, 0), dst.size());
    else RotateRows<QRgb>(src, dst, c, s, QRgb(fillRgb | 0xff000000u), QPoint(0, 0), dst.size());
    pic.SetImage(dst);
}

void ResizeBitmap(Picture& pic, int width, int height, int flags)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    CheckPictureSize(width, height);
    if (width == pic.Width() && height == pic.Height()) return;
    pic.MakeWorkable();
    const bool smooth = (flags & (kResizeResample | kResizeBicubic)) != 0;
    QImage out = pic.Image().scaled(width, height, Qt::IgnoreAspectRatio,
                                    smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (out.isNull()) RaiseKitError(kerr::NoMemory);
    pic.SetImage(out);
}

namespace {

// The trim rectangle: rounded halves to even and cut to the picture; 20011 when empty.
QRect TrimRect(const Picture& pic, double left, double top, double width, double height)
{
    long long l = vt::RoundHalfEven(left), t = vt::RoundHalfEven(top);
    long long r = l + vt::RoundHalfEven(width), b = t + vt::RoundHalfEven(height);
    l = std::max<long long>(l, 0);
    t = std::max<long long>(t, 0);
    r = std::min<long long>(r, pic.Width());
    b = std::min<long long>(b, pic.Height());
    if (r <= l || b <= t) RaiseKitError(kerr::InvalidSize);
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

}  // namespace

void TrimBitmap(Picture& pic, double left, double top, double width, double height)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    const QRect rect = TrimRect(pic, left, top, width, height);
    if (rect.size() == pic.Image().size()) return;
    const QImage& src = pic.Image();
    if (src.depth() < 8) {
        pic.SetImage(src.copy(rect));
        return;
    }
    // A cut of a camera photo is itself large: it goes into a buffer of AllocateImage, which
    // costs far fewer page faults than a fresh heap block.
    QImage cut = AllocateImage(rect.width(), rect.height(), src.format());
    if (cut.isNull()) RaiseKitError(kerr::NoMemory);
    const std::size_t pixelBytes = std::size_t(src.depth() / 8);
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(cut.scanLine(y), src.constScanLine(rect.top() + y) + std::size_t(rect.left()) * pixelBytes,
                    std::size_t(rect.width()) * pixelBytes);
    cut.setColorTable(src.colorTable());
    cut.setDotsPerMeterX(src.dotsPerMeterX());
    cut.setDotsPerMeterY(src.dotsPerMeterY());
    pic.SetImage(std::move(cut));
}

void RotateAndTrimBitmap(Picture& pic, int angle, Colour fill, double left, double top, double width,
                         double height)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    angle %= 36000;
    if (angle % 9000 == 0) {
        // Quarter turns are exact copies: turn, then cut.
        if (angle != 0) RotateBitmap(pic, angle, 0, fill);
        TrimBitmap(pic, left, top, width, height);
        return;
    }
    const QRect cut = TrimRect(pic, left, top, width, height);  // the turn keeps the size
    pic.MakeWorkable();
    const QImage& src = pic.Image();
    QImage dst = AllocateImage(cut.width(), cut.height(), src.format());
    if (dst.isNull()) RaiseKitError(kerr::NoMemory);
    const double rad = angle / 100.0 * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    if (pic.IsGreyLevels())
        RotateRows<uchar>(src, dst, c, s, uchar(Luma(RedOf(fill), GreenOf(fill), BlueOf(fill))), cut.topLeft(),
                          src.size());
    else
        RotateRows<QRgb>(src, dst, c, s, QRgb(ToQRgb(fill) | 0xff000000u), cut.topLeft(), src.size());
    pic.SetImage(dst);
}

void Negate(Picture& pic)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    pic.MakeWorkable();
    ApplyChannelTable(pic, [] {
        ChannelTable t;
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = uchar(255 - i);
        return t;
    }());
}

void FillEllipse(Picture& pic, const QRect& box, Colour colour)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    pic.MakeWorkable();
    const Region shape = Region::FromEllipse(box, pic.Width(), pic.Height());
    Region where = shape;
    if (pic.HasRegion()) where.Combine(*pic.GetRegion(), RegionMode::And, pic.Width(), pic.Height());
    QImage& img = pic.Pixels();
    const bool grey = pic.IsGreyLevels();
    const QRgb v = ToQRgb(colour);
    const uchar g = uchar(Luma(RedOf(colour), GreenOf(colour), BlueOf(colour)));
    for (int y = where.FirstRow(); y < where.FirstRow() + where.RowCount(); ++y) {
        for (const auto& s : where.Row(y)) {
            if (grey) std::memset(img.scanLine(y) + s.x0, g, std::size_t(s.x1 - s.x0));
            else std::fill(reinterpret_cast<QRgb*>(img.scanLine(y)) + s.x0, reinterpret_cast<QRgb*>(img.scanLine(y)) + s.x1, v);
        }
    }
}

void Smooth(Picture& pic, int size)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (size < 1) RaiseKitError(kerr::InvalidParameter);
    if (size == 1) return;
    pic.MakeWorkable();
    const QImage blurred = BoxBlur(pic.Image(), size / 2, (size - 1) / 2);
    CopyInsideRegion(pic, blurred);
}

Colour PixelColor(const Picture& pic, int x, int y)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (x < 0 || y < 0 || x >= pic.Width() || y >= pic.Height()) RaiseKitError(kerr::InvalidParameter);
    return FromQRgb(pic.Image().pixel(x, y));
}

}  // namespace imaging

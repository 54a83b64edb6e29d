/*
 * Blends a rectangle of one picture into another, channel by channel, by adding, copying,
 * multiplying or taking the smaller or larger value. CombineBitmaps checks the input, cuts both
 * rectangles to the pixels they share, brings the source to the destination's pixel layout and
 * turns its transparent colour into a key. It then picks the Run instance for the code, which
 * walks the rows, keeps to the destination's region and applies Op to each channel. Run does no
 * bounds checks on the pictures, so the cutting and conversion must come first.
 */
#include "imaging/Combine.h"

#include "imaging/KitErrors.h"

#include <algorithm>

namespace imaging {

namespace {

// Multiply adds 127 before dividing so the result rounds to nearest: 200 x 200 = 40000 gives 40127
// / 255 = 157, where plain division gives 156. The last branch treats whatever code is left as
// maximum, so CombineBitmaps must refuse unknown codes beforehand.
template <int Code>
inline int Op(int d, int s)
{
    if constexpr (Code == kCombineAdd) return std::min(d + s, 255);
    else if constexpr (Code == kCombineCopy) return s;
    else if constexpr (Code == kCombineMultiply) return (d * s + 127) / 255;
    else if constexpr (Code == kCombineMin) return std::min(d, s);
    else return std::max(d, s);
}

template <int Code>
void Run(Picture& dst, const QImage& s, int dx, int dy, int sx, int sy, int w, int h, const std::optional<QRgb>& key)
{
    QImage& d = dst.Pixels();
    const bool grey = dst.IsGreyLevels();
    const std::optional<Region>& region = dst.GetRegion();
    auto runRow = [&](int y, int x0, int x1) {  // destination coordinates
        const int syy = y - dy + sy;
        if (grey) {
            uchar* o = d.scanLine(y);
            const uchar* in = s.constScanLine(syy);
            for (int x = x0; x < x1; ++x) {
                const int v = in[x - dx + sx];
                // A grey key carries its level in all three low bytes, so comparing red is enough.
                if (key && v == qRed(*key)) continue;
                o[x] = uchar(Op<Code>(o[x], v));
            }
            return;
        }
        auto* o = reinterpret_cast<QRgb*>(d.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(s.constScanLine(syy));
        for (int x = x0; x < x1; ++x) {
            const QRgb p = in[x - dx + sx];
            if (key && (p & 0xffffffu) == *key) continue;
            const QRgb q = o[x];
            // The destination's top byte is kept, so the source's alpha never gets in.
            o[x] = (q & 0xff000000u) | QRgb(Op<Code>(qRed(q), qRed(p))) << 16 | QRgb(Op<Code>(qGreen(q), qGreen(p))) << 8 |
                   QRgb(Op<Code>(qBlue(q), qBlue(p)));
        }
    };
    for (int y = dy; y < dy + h; ++y) {
        if (!region) {
            runRow(y, dx, dx + w);
            continue;
        }
        for (const auto& span : region->Row(y)) {
            const int x0 = std::max(span.x0, dx), x1 = std::min(span.x1, dx + w);
            if (x1 > x0) runRow(y, x0, x1);
        }
    }
}

}  // namespace

void CombineBitmaps(Picture& dst, int left, int top, int width, int height, const Picture& src, int srcLeft,
                    int srcTop, int code)
{
    if (dst.IsEmpty() || src.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (code != kCombineAdd && code != kCombineCopy && code != kCombineMultiply && code != kCombineMin &&
        code != kCombineMax)
        RaiseKitError(kerr::InvalidParameter);
    if (width <= 0 || height <= 0) return;
    // Has to precede IsGreyLevels, since Run reads whatever is not grey as 32-bit pixels.
    dst.MakeWorkable();
    // Cut the destination rectangle to the destination picture and the source rectangle to
    // the source picture, moving both together.
    int dx = left, dy = top, sx = srcLeft, sy = srcTop, w = width, h = height;
    // Moves both starts by the larger overhang: left -5, source left 2 and width 20 become 0, 7
    // and 15. The length can drop below zero, which the later test for an empty rectangle catches.
    auto cutLow = [](int& a, int& b, int& len) {
        const int shift = std::max({0, -a, -b});
        a += shift;
        b += shift;
        len -= shift;
    };
    cutLow(dx, sx, w);
    cutLow(dy, sy, h);
    w = std::min({w, dst.Width() - dx, src.Width() - sx});
    h = std::min({h, dst.Height() - dy, src.Height() - sy});
    if (w <= 0 || h <= 0) return;

    const bool grey = dst.IsGreyLevels();
    QImage s = src.Image();
    if (grey) {
        if (s.format() != QImage::Format_Grayscale8) s = s.convertToFormat(QImage::Format_Grayscale8);
    } else if (s.format() != QImage::Format_RGB32 && s.format() != QImage::Format_ARGB32) {
        s = s.convertToFormat(QImage::Format_RGB32);
    }
    std::optional<QRgb> key;
    if (src.TransparentColour()) {
        const Colour k = *src.TransparentColour();
        key = grey ? QRgb(Luma(RedOf(k), GreenOf(k), BlueOf(k))) * 0x010101u : ToQRgb(k) & 0xffffffu;
    }
    switch (code) {
    case kCombineAdd: Run<kCombineAdd>(dst, s, dx, dy, sx, sy, w, h, key); break;
    case kCombineCopy: Run<kCombineCopy>(dst, s, dx, dy, sx, sy, w, h, key); break;
    case kCombineMultiply: Run<kCombineMultiply>(dst, s, dx, dy, sx, sy, w, h, key); break;
    case kCombineMin: Run<kCombineMin>(dst, s, dx, dy, sx, sy, w, h, key); break;
    case kCombineMax: Run<kCombineMax>(dst, s, dx, dy, sx, sy, w, h, key); break;
    }
}

}  // namespace imaging

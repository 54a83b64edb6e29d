#include "workspace/FrameShapes.h"

#include "workspace/SettingsLoader.h"

#include "imaging/KitErrors.h"
#include "imaging/PixelLoops.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vt::workspace {

using imaging::Picture;

namespace {

long Nearest(double v) { return long(vt::RoundHalfEven(v)); }

// A run of pixels [x0, x1) of one row; empty when x1 <= x0.
struct Span {
    int x0 = 0, x1 = 0;
};

Span Clipped(long x0, long x1, int width)
{
    return Span{int(std::clamp<long>(x0, 0, width)), int(std::clamp<long>(x1, 0, width))};
}

// Pixels whose centres lie in the closed disc of radius r about (cx, cy), on row y.
Span DiscRow(double cx, double cy, double r, int y, int width)
{
    const double dy = y + 0.5 - cy;
    const double q = r * r - dy * dy;
    if (q < 0) return {};
    const double half = std::sqrt(q);
    return Clipped(long(std::ceil(cx - half - 0.5)), long(std::floor(cx + half - 0.5)) + 1, width);
}

// Pixels whose centres lie in the closed right triangle of the box on row y; the right angle
// sits in the box's bottom-right (right == true) or bottom-left corner.
Span TriangleRow(double left, double top, double size, bool right, int y, int width)
{
    const double py = y + 0.5;
    if (py < top || py > top + size) return {};
    const double len = py - top;  // the triangle's width at this height
    if (right) return Clipped(long(std::ceil(left + size - len - 0.5)), long(std::floor(left + size - 0.5)) + 1, width);
    return Clipped(long(std::ceil(left - 0.5)), long(std::floor(left + len - 0.5)) + 1, width);
}

// Turns a span of a row white (the lighter of anything and white is white).
void Whiten(QImage& img, int y, Span s)
{
    if (s.x1 <= s.x0) return;
    uchar* line = img.scanLine(y);
    if (img.format() == QImage::Format_Grayscale8) {
        std::memset(line + s.x0, 255, std::size_t(s.x1 - s.x0));
        return;
    }
    auto* row = reinterpret_cast<QRgb*>(line);
    for (int x = s.x0; x < s.x1; ++x) row[x] |= 0x00ffffffu;
}

// Every pixel of a row of `w` pixels (grey levels or 32-bit colour) takes the lighter of itself
// and the mask's grey level.
void LightenRow(uchar* line, int w, bool grey, const uchar* mask)
{
    if (grey) {
        for (int x = 0; x < w; ++x) line[x] = std::max(line[x], mask[x]);
        return;
    }
    auto* row = reinterpret_cast<QRgb*>(line);
    for (int x = 0; x < w; ++x) {
        const unsigned m = mask[x];
        if (m == 0) continue;
        if (m == 255) {
            row[x] |= 0x00ffffffu;
            continue;
        }
        const QRgb p = row[x];
        row[x] = (p & 0xff000000u) | (std::max(unsigned(qRed(p)), m) << 16) | (std::max(unsigned(qGreen(p)), m) << 8) |
                 std::max(unsigned(qBlue(p)), m);
    }
}

// One row of the unsmoothed oval mask: white outside the circle of radius R about
// (cx, cy), black inside radius R - n, and in between the grey of the ring step
// floor(R - distance), as if the n + 1 discs of falling radius had been drawn one over the
// other.
void OvalMaskRow(uchar* out, int width, double cx, double cy, long R, int n, const std::vector<uchar>& greys, int y)
{
    const double dy = y + 0.5 - cy;
    const double outer = double(R), inner = double(R - n);
    const double outer2 = outer * outer, inner2 = inner * inner;
    if (dy * dy > outer2) {
        std::memset(out, 255, std::size_t(width));
        return;
    }
    // Pixels well inside the inner disc or well outside the circle are filled at once; the
    // ones near either edge are worked out one by one.
    const double hOuter = std::sqrt(outer2 - dy * dy);
    const Span inCircle = Clipped(long(std::ceil(cx - hOuter - 0.5)) - 1, long(std::floor(cx + hOuter - 0.5)) + 2, width);
    std::memset(out, 255, std::size_t(inCircle.x0));
    std::memset(out + inCircle.x1, 255, std::size_t(width - inCircle.x1));
    Span core;
    if (dy * dy < inner2) {
        const double hInner = std::sqrt(inner2 - dy * dy);
        core = Clipped(long(std::ceil(cx - hInner - 0.5)) + 1, long(std::floor(cx + hInner - 0.5)), width);
    }
    if (core.x1 > core.x0) std::memset(out + core.x0, greys[std::size_t(n)], std::size_t(core.x1 - core.x0));
    auto exact = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double d2 = dx * dx + dy * dy;
            if (d2 > outer2) {
                out[x] = 255;
            } else if (d2 <= inner2) {
                out[x] = greys[std::size_t(n)];
            } else {
                const long i = std::clamp<long>(long(std::floor(outer - std::sqrt(d2))), 0, n);
                out[x] = greys[std::size_t(i)];
            }
        }
    };
    if (core.x1 > core.x0) {
        exact(inCircle.x0, std::max(inCircle.x0, core.x0));
        exact(std::min(core.x1, inCircle.x1), inCircle.x1);
    } else {
        exact(inCircle.x0, inCircle.x1);
    }
}

void BuildOval(Picture& target, const OvalGeometry& g)
{
    target.MakeWorkable();
    const int W = target.Width(), H = target.Height();
    // The mask's rows in the picture's coordinates run from -sourceTop to H - 1. Only the
    // rows the merge changes are needed, with the rows the smoothing reaches above them;
    // the smoothing repeats the mask's own edge rows, so the band starts at the mask's top
    // when the smoothing reaches it.
    const int before = g.blurSize / 2, after = (g.blurSize - 1) / 2;
    const long maskTop = -g.sourceTop;
    const int bandTop = int(std::max<long>(maskTop, long(g.firstRow) - before));
    const int rows = H - bandTop;
    if (rows <= 0 || W <= 0) return;
    QImage band = imaging::AllocateImage(W, rows, QImage::Format_Grayscale8);
    if (band.isNull()) imaging::RaiseKitError(imaging::kerr::NoMemory);

    std::vector<uchar> greys(std::size_t(g.ring) + 1);
    for (int i = 0; i <= g.ring; ++i) greys[std::size_t(i)] = uchar(RingGrey(i, g.ring));
    const double cx = W / 2.0, cy = double(H) - double(g.radius);
    imaging::ForRowBands(band, rows, qint64(rows) * W, [&](const imaging::BandRows& mask, int first, int last) {
        for (int r = first; r < last; ++r) OvalMaskRow(mask.Line(r), W, cx, cy, g.radius, g.ring, greys, bandTop + r);
    });
    if (g.blurSize > 1) band = imaging::BoxBlur(band, before, after);

    QImage& img = target.Pixels();
    const bool grey = img.format() == QImage::Format_Grayscale8;
    const int from = g.firstRow;
    imaging::ForRowBands(img, H - from, qint64(H - from) * W, [&](const imaging::BandRows& out, int first, int last) {
        for (int r = first; r < last; ++r) LightenRow(out.Line(from + r), W, grey, band.constScanLine(from + r - bandTop));
    });
}

}  // namespace

CornerBox CornerShapeBox(int width, int height, const QString& side, int quarterCircle)
{
    const double W = width, H = height;
    const bool left = side == QLatin1String("L");
    CornerBox box;
    if (quarterCircle != 0) {
        box.left = left ? Nearest(-3 * W / 5) : Nearest(3 * W / 5);
        box.size = width;
        box.code = left ? kLeftDisc : kRightDisc;
    } else {
        box.left = left ? Nearest(-W / 10) : Nearest(3 * W / 5);
        box.size = Nearest(W / 2);
        box.code = left ? kLeftTriangle : kRightTriangle;
    }
    box.top = H - W / 2 + 1;
    return box;
}

int RingGrey(int i, int n)
{
    if (n <= 0) return 0;
    const float g = float(std::floor(255.0 - std::pow(256.0, double(i) / n) - 1.0));
    return g < 0 ? 0 : int(g);
}

OvalGeometry ComputeOvalGeometry(int width, int height, int kElips, int kBlur)
{
    OvalGeometry g;
    kElips = std::clamp(kElips, 0, 10);
    kBlur = std::clamp(kBlur, 1, 10);
    const double k = double(0.07f);
    const double W = width, H = height;
    const double t = std::sqrt(4 * k * H * (k * H + W));
    g.a0 = float((2 * k * H + W - t) / (2 * H));
    g.a = float(double(g.a0) * 0.7 + (1 - 0.7) * double(g.a0) * kElips / 10);
    const double aH = double(g.a) * H;
    if (!(aH > 0) || !std::isfinite(aH)) return g;
    const double r = (W * W + (2 * aH) * (2 * aH)) / (8 * aH);
    if (!std::isfinite(r) || r < 1 || r > double(std::numeric_limits<std::int32_t>::max()) / 2) return g;
    g.radius = Nearest(r);
    if (2 * g.radius <= height) {
        g.maskWidth = width;
        g.maskHeight = int(2 * g.radius);
        g.discOffset = 0;
        g.sourceTop = 2 * g.radius - height;
    } else {
        g.maskWidth = width;
        g.maskHeight = height;
        g.discOffset = 2 * g.radius - height;
        g.sourceTop = 0;
    }
    g.ring = int(Nearest(k * H));
    g.blurSize = int(Nearest(double(kBlur) * 14 * g.ring / 100));
    g.firstRow = int(std::max<long>(0, height - g.radius));
    g.valid = true;
    return g;
}

void MakeTrianglFrame(Picture& target, const QString& side, std::int16_t quarterCircle)
{
    if (target.IsEmpty()) return;
    target.MakeWorkable();
    const int W = target.Width(), H = target.Height();
    const CornerBox box = CornerShapeBox(W, H, side, quarterCircle);
    QImage& img = target.Pixels();
    const double size = double(box.size), left = double(box.left);
    const int firstRow = std::max(0, int(std::floor(box.top)));
    for (int y = firstRow; y < H; ++y) {
        switch (box.code) {
        case kRightDisc:
        case kLeftDisc: Whiten(img, y, DiscRow(left + size / 2, box.top + size / 2, size / 2, y, W)); break;
        default: Whiten(img, y, TriangleRow(left, box.top, size, box.code == kRightTriangle, y, W)); break;
        }
    }
}

void MakeOvalFrame(Picture& target, std::int16_t& kElips, std::int16_t& kBlur)
{
    if (target.IsEmpty()) return;
    try {
        if (kBlur == 0) kBlur = 1;
        const OvalGeometry g = ComputeOvalGeometry(target.Width(), target.Height(), kElips, kBlur);
        if (!g.valid) return;  // no arc to draw: the picture stays unshaped
        // Only allocations can fail (the mask, and pixels of the picture's own when it shares
        // them with a copy), and they come before the first pixel changes.
        BuildOval(target, g);
    } catch (...) {
        const vt::ErrorInfo info = vt::CurrentErrorInfo();
        ui::MsgBox(QString::number(info.number) + QStringLiteral("     ") + QString::fromStdString(info.description));
    }
}

void MakeShapeFrame(Picture& target, int shape)
{
    switch (shape) {
    case 1: MakeTrianglFrame(target, QStringLiteral("R"), 0); break;
    case 2: MakeTrianglFrame(target, QStringLiteral("L"), 0); break;
    case 3: MakeOvalFrame(target, gOvalShape, gOvalBlur); break;
    case 4: MakeTrianglFrame(target, QStringLiteral("R"), 1); break;
    case 5: MakeTrianglFrame(target, QStringLiteral("L"), 1); break;
    default: break;
    }
}

}  // namespace vt::workspace

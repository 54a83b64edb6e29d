#include "imaging/Adjust.h"

#include "imaging/KitErrors.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace imaging {

namespace {

void CheckRange(int v, int lo, int hi)
{
    if (v < lo || v > hi) RaiseKitError(kerr::InvalidParameter);
}

void CheckPicture(const Picture& pic)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
}

uchar Clamp255(long v)
{
    return uchar(std::clamp<long>(v, 0, 255));
}

}  // namespace

ChannelTable IntensityTable(int v)
{
    CheckRange(v, -1000, 1000);
    const long delta = long(vt::RoundHalfEven(v * 255.0 / 1000.0));
    ChannelTable t;
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = Clamp255(i + delta);
    return t;
}

void ChangeIntensity(Picture& pic, int v)
{
    CheckPicture(pic);
    const ChannelTable t = IntensityTable(v);
    if (v != 0) ApplyChannelTable(pic, t);
}

ChannelTable ContrastTable(int v)
{
    CheckRange(v, -1000, 1000);
    if (v == 0) return IdentityTable();
    const double f = v > 0 ? 1000.0 / (1000 - std::min(v, 999)) : (1000 + v) / 1000.0;
    ChannelTable t;
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = Clamp255(long(vt::RoundHalfEven((i - 127.5) * f + 127.5)));
    return t;
}

void ChangeContrast(Picture& pic, int v)
{
    CheckPicture(pic);
    const ChannelTable t = ContrastTable(v);
    if (v != 0) ApplyChannelTable(pic, t);
}

ChannelTable GammaTable(int g)
{
    CheckRange(g, 1, 200);
    if (g == 100) return IdentityTable();
    ChannelTable t;
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = Clamp255(long(vt::RoundHalfEven(255.0 * std::pow(i / 255.0, 100.0 / g))));
    return t;
}

void ChangeGamma(Picture& pic, int g)
{
    CheckPicture(pic);
    const ChannelTable t = GammaTable(g);
    if (g != 100) ApplyChannelTable(pic, t);
}

namespace {

// A change of level worked in 1/1024 steps, rounded with halves away from zero, without a branch.
inline int Rounded1024(int change)
{
    return (change + 512 + (change >> 31)) >> 10;
}

inline int Clamp8(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Each channel's distance from the pixel's luma scaled by k / 1024.
inline QRgb Saturated(QRgb p, int k)
{
    const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
    const int l = (r * 19595 + g * 38470 + b * 7471 + 32768) >> 16;  // Luma()
    const int nr = Clamp8(l + Rounded1024((r - l) * k));
    const int ng = Clamp8(l + Rounded1024((g - l) * k));
    const int nb = Clamp8(l + Rounded1024((b - l) * k));
    return (p & 0xff000000u) | QRgb(nr) << 16 | QRgb(ng) << 8 | QRgb(nb);
}

VT_ROW_LOOP void SaturationRow(QRgb* row, int n, int k)
{
    for (int x = 0; x < n; ++x) row[x] = Saturated(row[x], k);
}

VT_ROW_LOOP void SaturationRowFrom(const QRgb* __restrict in, QRgb* __restrict out, int n, int k)
{
    for (int x = 0; x < n; ++x) out[x] = Saturated(in[x], k);
}

// One scan line split into red-blue and green-alpha lanes, `radius` repeated edge pixels
// on either side.
VT_ROW_LOOP void PadLanes(const QRgb* src, int w, int radius, quint32* rb, quint32* ga)
{
    for (int i = 0; i < radius; ++i) {
        rb[i] = src[0] & 0x00ff00ffu;
        ga[i] = (src[0] >> 8) & 0x00ff00ffu;
        rb[radius + w + i] = src[w - 1] & 0x00ff00ffu;
        ga[radius + w + i] = (src[w - 1] >> 8) & 0x00ff00ffu;
    }
    quint32* rbm = rb + radius;
    quint32* gam = ga + radius;
    for (int x = 0; x < w; ++x) {
        rbm[x] = src[x] & 0x00ff00ffu;
        gam[x] = (src[x] >> 8) & 0x00ff00ffu;
    }
}

// Window sums of one scan line, two channels to a 32-bit word (red and blue, green and
// alpha in 16-bit lanes): pad holds the line with its edges repeated.
VT_ROW_LOOP void WindowSums(const quint32* pad, int w, int n, quint32* out)
{
    if (n == 3) {  // sharpening's window, summed in one sweep
        for (int x = 0; x < w; ++x) out[x] = pad[x] + pad[x + 1] + pad[x + 2];
        return;
    }
    for (int x = 0; x < w; ++x) out[x] = pad[x];
    for (int k = 1; k < n; ++k)
        for (int x = 0; x < w; ++x) out[x] += pad[x + k];
}

VT_ROW_LOOP void SlideColumns(quint32* col, const quint32* add, const quint32* sub, int count)
{
    for (int i = 0; i < count; ++i) col[i] += add[i] - sub[i];
}

struct MeanDivider {
    quint32 half, mul, shift;
};

// Moves each channel towards (soften) or away from the window mean by weight / 1024. A
// lane holds a window sum below 2^15, and (sum + half) * mul >> shift is its rounded mean,
// exactly: mul = ceil(2^shift / area) with shift = 15 + ceil(log2(area)).
VT_ROW_LOOP void SharpenRow(const QRgb* in, QRgb* out, int x0, int x1, const quint32* colRB, const quint32* colGA,
                            MeanDivider div, int weight, bool soften)
{
    const int sign = soften ? -1 : 1;
    for (int x = x0; x < x1; ++x) {
        const QRgb p = in[x];
        const int mr = int(((colRB[x] >> 16) + div.half) * div.mul >> div.shift);
        const int mg = int(((colGA[x] & 0xffffu) + div.half) * div.mul >> div.shift);
        const int mb = int(((colRB[x] & 0xffffu) + div.half) * div.mul >> div.shift);
        const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
        const int nr = Clamp8(r + Rounded1024(sign * (r - mr) * weight));
        const int ng = Clamp8(g + Rounded1024(sign * (g - mg) * weight));
        const int nb = Clamp8(b + Rounded1024(sign * (b - mb) * weight));
        out[x] = (p & 0xff000000u) | QRgb(nr) << 16 | QRgb(ng) << 8 | QRgb(nb);
    }
}

// Sharpening or softening of a 32-bit picture in one pass down the rows: the window sums of
// the rows around the current one are kept in a ring, the column sums slide, and each row is
// changed in place once every row whose window needs it has been read. With `from`, every
// row is read from there and written whole into the picture. A large picture is worked in
// bands of rows on several threads; a band reads the rows of its neighbours from copies
// taken before any band starts, so what it reads is the picture as it was.
void SharpenColour(Picture& pic, int radius, int weight, bool soften, const QImage* from = nullptr)
{
    QImage& img = pic.Pixels();
    const int w = img.width(), h = img.height();
    const int n = 2 * radius + 1;
    const int ringRows = n + 1;
    const auto area = quint32(n * n);
    quint32 shift = 15;
    while ((1u << (shift - 15)) < area) ++shift;
    const MeanDivider div{area / 2, quint32(((std::uint64_t(1) << shift) + area - 1) / area), shift};

    // Spans to change, row by row from the top.
    struct Span {
        int y, x0, x1;
    };
    thread_local std::vector<Span> spansOfCaller;
    std::vector<Span>& spans = spansOfCaller;
    spans.clear();
    pic.ForEachSpan([&](int y, int x0, int x1) { spans.push_back({y, x0, x1}); });
    if (spans.empty()) return;
    const int firstRow = spans.front().y, lastRow = spans.back().y + 1;
    const int rows = lastRow - firstRow;
    const int bands = RowBandPieces(rows, qint64(rows) * w);

    // Rows within the window's reach of a place where two bands meet, as they are now.
    std::vector<std::pair<int, std::vector<QRgb>>> kept;
    if (!from) {
        for (int b = 1; b < bands; ++b) {
            const int edge = firstRow + RowBandStart(rows, bands, b);
            for (int y = std::max(0, edge - radius); y < std::min(h, edge + radius); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                kept.emplace_back(y, std::vector<QRgb>(row, row + w));
            }
        }
    }

    const std::size_t wl = std::size_t(w);
    ForRowBands(img, rows, qint64(rows) * w, [&](const BandRows& out, int bandFirst, int bandLast) {
        const int b0 = firstRow + bandFirst, b1 = firstRow + bandLast;
        // The source of row y: `from`, the band's own rows, or the kept rows of its neighbours.
        auto source = [&](int y) -> const QRgb* {
            if (from) return reinterpret_cast<const QRgb*>(from->constScanLine(y));
            if ((y < b0 || y >= b1) && bands > 1)
                for (const auto& [row, pixels] : kept)
                    if (row == y) return pixels.data();
            return out.Pixels(y);
        };
        std::vector<quint32> padRB(wl + std::size_t(n)), padGA(wl + std::size_t(n));
        std::vector<quint32> ring(2 * wl * std::size_t(ringRows));
        std::vector<int> ringOf(std::size_t(ringRows), INT32_MIN);
        // The window sums of source row y (edges repeated), read before the row is changed.
        auto hRow = [&](int y) -> const quint32* {
            y = std::clamp(y, 0, h - 1);
            const std::size_t slot = std::size_t(y % ringRows);
            quint32* t = ring.data() + 2 * wl * slot;
            if (ringOf[slot] == y) return t;
            ringOf[slot] = y;
            PadLanes(source(y), w, radius, padRB.data(), padGA.data());
            WindowSums(padRB.data(), w, n, t);
            WindowSums(padGA.data(), w, n, t + wl);
            return t;
        };
        std::vector<quint32> col(2 * wl, 0);
        for (int k = -radius; k <= radius; ++k) {
            const quint32* t = hRow(b0 + k);
            for (std::size_t i = 0; i < 2 * wl; ++i) col[i] += t[i];
        }
        std::size_t next = std::size_t(
            std::lower_bound(spans.begin(), spans.end(), b0, [](const Span& s, int y) { return s.y < y; }) -
            spans.begin());
        for (int y = b0; y < b1; ++y) {
            for (; next < spans.size() && spans[next].y == y; ++next)
                SharpenRow(source(y), out.Pixels(y), spans[next].x0, spans[next].x1, col.data(), col.data() + wl, div,
                           weight, soften);
            if (y + 1 == b1) break;
            const quint32* sub = hRow(y - radius);
            const quint32* add = hRow(y + radius + 1);
            SlideColumns(col.data(), add, sub, int(2 * wl));
        }
    });
}

// The window and the weight of a sharpness value: blur moves towards the window mean by
// |v| / 1000, sharpening away from it by v / 250; weights in 1/1024 steps, rounded.
struct SharpnessStep {
    int radius, weight;
    bool soften;
    explicit SharpnessStep(int v)
        : radius(v < 0 ? 1 + (-v * 4) / 1000 : 1),
          weight(int(vt::RoundHalfEven((v < 0 ? -v : v * 4) * 1024.0 / 1000.0))),
          soften(v < 0)
    {
    }
};

void CheckFrom(const QImage& from, const Picture& pic)
{
    CheckPicture(pic);
    if (from.size() != pic.Image().size() || from.format() != pic.Image().format() || pic.HasRegion() ||
        (from.format() != QImage::Format_RGB32 && from.format() != QImage::Format_ARGB32))
        RaiseKitError(kerr::InvalidParameter);
}

}  // namespace

void ChangeSharpness(Picture& pic, int v)
{
    CheckPicture(pic);
    CheckRange(v, -1000, 1000);
    if (v == 0) return;
    pic.MakeWorkable();
    const SharpnessStep step(v);
    const int radius = step.radius, weight = step.weight;
    const bool soften = step.soften;
    if (!pic.IsGreyLevels()) {
        SharpenColour(pic, radius, weight, soften);
        return;
    }
    // The blurred copy lives in a buffer kept between calls: slider previews call this
    // again and again on a picture of one size.
    thread_local QImage blurred;
    BoxBlurInto(pic.Image(), radius, radius, blurred);
    QImage& img = pic.Pixels();
    pic.ForEachSpan([&](int y, int x0, int x1) {
        uchar* row = img.scanLine(y);
        const uchar* bl = blurred.constScanLine(y);
        for (int i = x0; i < x1; ++i) {
            const int d = soften ? int(bl[i]) - row[i] : int(row[i]) - bl[i];
            row[i] = uchar(Clamp8(row[i] + Rounded1024(d * weight)));
        }
    });
}

void ChangeSharpnessFrom(const QImage& from, Picture& pic, int v)
{
    CheckFrom(from, pic);
    CheckRange(v, -1000, 1000);
    const SharpnessStep step(v);  // 0 moves nothing: the pixels are taken as they are
    SharpenColour(pic, step.radius, step.weight, step.soften, &from);
}

void ChangeSaturation(Picture& pic, int v)
{
    CheckPicture(pic);
    CheckRange(v, -1000, 1000);
    if (v == 0) return;
    pic.MakeWorkable();
    if (pic.IsGreyLevels()) return;  // grey has no saturation to change
    // Distance from the luma scaled by (1000 + v) / 1000, in 1/1024 steps.
    const int k = int(vt::RoundHalfEven((1000 + v) * 1024.0 / 1000.0));
    QImage& img = pic.Pixels();
    ForRowBands(img, img.height(), qint64(img.width()) * img.height(), [&](const BandRows& out, int first, int last) {
        pic.ForEachSpanInRows(first, last, [&](int y, int x0, int x1) {
            SaturationRow(out.Pixels(y) + x0, x1 - x0, k);
        });
    });
}

void ChangeSaturationFrom(const QImage& from, Picture& pic, int v)
{
    CheckFrom(from, pic);
    CheckRange(v, -1000, 1000);
    const int k = int(vt::RoundHalfEven((1000 + v) * 1024.0 / 1000.0));
    QImage& img = pic.Pixels();
    ForRowBands(img, img.height(), qint64(img.width()) * img.height(), [&](const BandRows& out, int first, int last) {
        for (int y = first; y < last; ++y)
            SaturationRowFrom(reinterpret_cast<const QRgb*>(from.constScanLine(y)), out.Pixels(y), out.Width(), k);
    });
}

ColorPlaneSet ColorSeparate(const Picture& pic)
{
    CheckPicture(pic);
    const QImage src = pic.Image().format() == QImage::Format_RGB32 || pic.Image().format() == QImage::Format_ARGB32
                           ? pic.Image()
                           : pic.Image().convertToFormat(QImage::Format_RGB32);
    ColorPlaneSet planes;
    for (int p = 0; p < 3; ++p) {
        QImage plane(src.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < src.height(); ++y) {
            const uchar* in = src.constScanLine(y);  // bytes B, G, R, A
            uchar* o = plane.scanLine(y);
            for (int x = 0; x < src.width(); ++x) o[x] = in[4 * x + p];
        }
        planes[std::size_t(p)] = Picture(plane);
        planes[std::size_t(p)].SetResolution(pic.ResolutionX(), pic.ResolutionY());
    }
    return planes;
}

Picture MergeColorPlanes(const ColorPlaneSet& planes)
{
    for (const auto& p : planes)
        if (p.IsEmpty() || p.Image().size() != planes[0].Image().size()) RaiseKitError(kerr::InvalidSize);
    QImage g[3];
    for (int p = 0; p < 3; ++p) g[p] = planes[std::size_t(p)].Image().convertToFormat(QImage::Format_Grayscale8);
    QImage out(g[0].size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        uchar* o = out.scanLine(y);
        const uchar *b = g[0].constScanLine(y), *gr = g[1].constScanLine(y), *r = g[2].constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            o[4 * x] = b[x];
            o[4 * x + 1] = gr[x];
            o[4 * x + 2] = r[x];
            o[4 * x + 3] = 255;
        }
    }
    Picture pic(out);
    pic.SetResolution(planes[0].ResolutionX(), planes[0].ResolutionY());
    return pic;
}

void ApplyRemapTable(Picture& pic, const ChannelTable& table, int channel)
{
    CheckPicture(pic);
    CheckRange(channel, 0, 3);
    const ChannelTable id = IdentityTable();
    switch (channel) {
    case 0: ApplyChannelTable(pic, table); break;
    case 1: ApplyChannelTables(pic, table, id, id); break;
    case 2: ApplyChannelTables(pic, id, table, id); break;
    case 3: ApplyChannelTables(pic, id, id, table); break;
    }
}

std::array<long, 256> GetHistogram(const Picture& pic, int channel)
{
    CheckPicture(pic);
    CheckRange(channel, 0, 3);
    std::array<long, 256> h{};
    const QImage& img = pic.Image();
    const bool grey = img.format() == QImage::Format_Grayscale8;
    const QImage rgb = grey || img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32
                           ? img
                           : img.convertToFormat(QImage::Format_RGB32);
    pic.ForEachSpan([&](int y, int x0, int x1) {
        if (grey) {
            const uchar* row = rgb.constScanLine(y);
            for (int x = x0; x < x1; ++x) ++h[row[x]];
            return;
        }
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb p = row[x];
            const int v = channel == 1 ? qRed(p) : channel == 2 ? qGreen(p) : channel == 3 ? qBlue(p)
                                                                              : Luma(qRed(p), qGreen(p), qBlue(p));
            ++h[std::size_t(v)];
        }
    });
    return h;
}

}  // namespace imaging

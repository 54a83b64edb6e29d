#include "imaging/Adjust.h"

#include "imaging/KitErrors.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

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

void ChangeSharpness(Picture& pic, int v)
{
    CheckPicture(pic);
    CheckRange(v, -1000, 1000);
    if (v == 0) return;
    pic.MakeWorkable();
    const int radius = v < 0 ? 1 + (-v * 4) / 1000 : 1;
    // The blurred copy lives in a buffer kept between calls: slider previews call this
    // again and again on a picture of one size.
    thread_local QImage blurred;
    BoxBlurInto(pic.Image(), radius, radius, blurred);
    // Blur: move towards the blurred picture by |v| / 1000. Sharpen: away from it by v / 250.
    // Weights in 1/1024 steps, rounded.
    const int weight = int(vt::RoundHalfEven((v < 0 ? -v : v * 4) * 1024.0 / 1000.0));
    const bool soften = v < 0;
    const int bytes = pic.IsGreyLevels() ? 1 : 4;
    QImage& img = pic.Pixels();
    pic.ForEachSpan([&](int y, int x0, int x1) {
        uchar* row = img.scanLine(y);
        const uchar* bl = blurred.constScanLine(y);
        auto one = [&](int i) {
            const int d = soften ? int(bl[i]) - row[i] : int(row[i]) - bl[i];
            const int change = d * weight;
            row[i] = uchar(std::clamp(row[i] + (change >= 0 ? (change + 512) >> 10 : -((-change + 512) >> 10)), 0, 255));
        };
        if (bytes == 1) {
            for (int i = x0; i < x1; ++i) one(i);
        } else {
            for (int i = x0 * 4; i < x1 * 4; i += 4) {  // the alpha byte stays
                one(i);
                one(i + 1);
                one(i + 2);
            }
        }
    });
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
    pic.ForEachSpan([&](int y, int x0, int x1) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb p = row[x];
            const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
            const int l = Luma(r, g, b);
            auto move = [&](int c) {
                const int d = (c - l) * k;
                return QRgb(std::clamp(l + (d >= 0 ? (d + 512) >> 10 : -((-d + 512) >> 10)), 0, 255));
            };
            row[x] = (p & 0xff000000u) | move(r) << 16 | move(g) << 8 | move(b);
        }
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

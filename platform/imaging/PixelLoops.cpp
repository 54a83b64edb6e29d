#include "imaging/PixelLoops.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

ChannelTable IdentityTable()
{
    ChannelTable t;
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = uchar(i);
    return t;
}

ChannelTable Compose(const ChannelTable& a, const ChannelTable& b)
{
    ChannelTable t;
    for (std::size_t i = 0; i < 256; ++i) t[i] = b[a[i]];
    return t;
}

void ApplyChannelTable(Picture& pic, const ChannelTable& t)
{
    ApplyChannelTables(pic, t, t, t);
}

void ApplyChannelTables(Picture& pic, const ChannelTable& red, const ChannelTable& green, const ChannelTable& blue)
{
    pic.MakeWorkable();
    QImage& img = pic.Pixels();
    if (pic.IsGreyLevels()) {
        pic.ForEachSpan([&](int y, int x0, int x1) {
            uchar* row = img.scanLine(y);
            for (int x = x0; x < x1; ++x) row[x] = green[row[x]];
        });
        return;
    }
    pic.ForEachSpan([&](int y, int x0, int x1) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb p = row[x];
            row[x] = (p & 0xff000000u) | QRgb(red[(p >> 16) & 255]) << 16 | QRgb(green[(p >> 8) & 255]) << 8 |
                     QRgb(blue[p & 255]);
        }
    });
}

namespace {

// Horizontal then vertical running sums per channel.
template <int Channels>
void BoxBlurImpl(const QImage& src, QImage& dst, int before, int after)
{
    const int w = src.width(), h = src.height();
    const int n = before + after + 1;
    std::vector<int> tmp(std::size_t(w) * std::size_t(h) * Channels);
    auto get = [&](int x, int y, int c) -> int {
        const uchar* row = src.constScanLine(y);
        return Channels == 1 ? row[x] : row[x * 4 + c];
    };
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < Channels; ++c) {
            int sum = 0;
            for (int k = -before; k <= after; ++k) sum += get(std::clamp(k, 0, w - 1), y, c);
            for (int x = 0; x < w; ++x) {
                tmp[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * Channels + std::size_t(c)] = sum;
                sum += get(std::min(x + after + 1, w - 1), y, c) - get(std::max(x - before, 0), y, c);
            }
        }
    }
    const int area = n * n;
    for (int x = 0; x < w; ++x) {
        for (int c = 0; c < Channels; ++c) {
            auto at = [&](int y) { return tmp[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * Channels + std::size_t(c)]; };
            int sum = 0;
            for (int k = -before; k <= after; ++k) sum += at(std::clamp(k, 0, h - 1));
            for (int y = 0; y < h; ++y) {
                uchar* row = dst.scanLine(y);
                const uchar v = uchar((sum + area / 2) / area);
                if (Channels == 1) row[x] = v; else row[x * 4 + c] = v;
                sum += at(std::min(y + after + 1, h - 1)) - at(std::max(y - before, 0));
            }
        }
    }
}

}  // namespace

QImage BoxBlur(const QImage& src, int before, int after)
{
    QImage dst(src.size(), src.format());
    if (src.format() == QImage::Format_Grayscale8) {
        BoxBlurImpl<1>(src, dst, before, after);
    } else {
        BoxBlurImpl<3>(src, dst, before, after);
        for (int y = 0; y < dst.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(dst.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < dst.width(); ++x) row[x] = (row[x] & 0xffffffu) | (in[x] & 0xff000000u);
        }
    }
    return dst;
}

void CopyInsideRegion(Picture& pic, const QImage& worked)
{
    if (!pic.HasRegion()) {
        pic.SetImage(worked);
        return;
    }
    QImage& img = pic.Pixels();
    const int bpp = img.depth() / 8;
    pic.ForEachSpan([&](int y, int x0, int x1) {
        std::memcpy(img.scanLine(y) + x0 * bpp, worked.constScanLine(y) + x0 * bpp, std::size_t((x1 - x0) * bpp));
    });
}

}  // namespace imaging

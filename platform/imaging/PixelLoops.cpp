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

// Horizontal running sums into a row-major buffer, then vertical running sums kept per
// column while walking down the rows: every pass reads and writes whole rows.
template <int Channels, int Stride>
void BoxBlurImpl(const QImage& src, QImage& dst, int before, int after)
{
    const int w = src.width(), h = src.height();
    const int n = before + after + 1;
    const std::size_t rowLen = std::size_t(w) * Channels;
    std::vector<int> tmp(rowLen * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = src.constScanLine(y);
        int* t = tmp.data() + rowLen * std::size_t(y);
        for (int c = 0; c < Channels; ++c) {
            auto at = [&](int x) { return int(row[std::clamp(x, 0, w - 1) * Stride + c]); };
            int sum = 0;
            for (int k = -before; k <= after; ++k) sum += at(k);
            for (int x = 0; x < w; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += at(x + after + 1) - at(x - before);
            }
        }
    }
    const int area = n * n;
    std::vector<int> col(rowLen, 0);
    auto tRow = [&](int y) { return tmp.data() + rowLen * std::size_t(std::clamp(y, 0, h - 1)); };
    for (int k = -before; k <= after; ++k) {
        const int* t = tRow(k);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += t[i];
    }
    for (int y = 0; y < h; ++y) {
        uchar* o = dst.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Channels; ++c)
                o[x * Stride + c] = uchar((col[std::size_t(x) * Channels + std::size_t(c)] + area / 2) / area);
        const int* add = tRow(y + after + 1);
        const int* sub = tRow(y - before);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += add[i] - sub[i];
    }
}

}  // namespace

QImage BoxBlur(const QImage& src, int before, int after)
{
    QImage dst(src.size(), src.format());
    if (src.format() == QImage::Format_Grayscale8) {
        BoxBlurImpl<1, 1>(src, dst, before, after);
    } else {
        BoxBlurImpl<3, 4>(src, dst, before, after);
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

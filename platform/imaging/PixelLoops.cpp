#include "imaging/PixelLoops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <array>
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
    // Red through a table widened to its place in the pixel; green and blue together
    // through one table of all 65536 pairs (built only for large pictures, where it pays).
    std::array<QRgb, 256> r;
    for (std::size_t i = 0; i < 256; ++i) r[i] = QRgb(red[i]) << 16;
    const bool large = qint64(img.width()) * img.height() >= (qint64(1) << 20);
    if (large) {
        thread_local std::vector<quint16> gb(65536);
        for (std::size_t g = 0; g < 256; ++g)
            for (std::size_t b = 0; b < 256; ++b) gb[g << 8 | b] = quint16(green[g] << 8 | blue[b]);
        const quint16* gbt = gb.data();
        pic.ForEachSpan([&](int y, int x0, int x1) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = x0; x < x1; ++x) {
                const QRgb p = row[x];
                row[x] = (p & 0xff000000u) | r[(p >> 16) & 255] | gbt[p & 0xffff];
            }
        });
        return;
    }
    pic.ForEachSpan([&](int y, int x0, int x1) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb p = row[x];
            row[x] = (p & 0xff000000u) | r[(p >> 16) & 255] | QRgb(green[(p >> 8) & 255]) << 8 | blue[p & 255];
        }
    });
}

namespace {

// Vertical running sums kept per column while walking down the rows; the horizontal sums
// of the rows in the window live in a small ring, so memory stays a few rows wide.
template <int Channels, int Stride>
void BoxBlurImpl(const QImage& src, QImage& dst, int before, int after)
{
    const int w = src.width(), h = src.height();
    const int n = before + after + 1;
    const std::size_t rowLen = std::size_t(w) * Channels;
    const int ringRows = n + 1;
    std::vector<int> ring(rowLen * std::size_t(ringRows));
    std::vector<int> ringOf(std::size_t(ringRows), INT32_MIN);  // source row held by each slot
    auto hRow = [&](int y) -> const int* {
        y = std::clamp(y, 0, h - 1);
        const std::size_t slot = std::size_t(y % ringRows);
        int* t = ring.data() + rowLen * slot;
        if (ringOf[slot] == y) return t;
        ringOf[slot] = y;
        const uchar* row = src.constScanLine(y);
        for (int c = 0; c < Channels; ++c) {
            auto at = [&](int x) { return int(row[std::clamp(x, 0, w - 1) * Stride + c]); };
            int sum = 0;
            for (int k = -before; k <= after; ++k) sum += at(k);
            // Edges clamp; the middle reads straight.
            const int safeFrom = before, safeTo = w - after - 1;
            int x = 0;
            for (; x < w && x < safeFrom; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += at(x + after + 1) - at(x - before);
            }
            for (; x < safeTo; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += int(row[(x + after + 1) * Stride + c]) - int(row[(x - before) * Stride + c]);
            }
            for (; x < w; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += at(x + after + 1) - at(x - before);
            }
        }
        return t;
    };
    const int area = n * n;
    // Division by the area as a multiplication: exact for every sum a window can reach.
    const std::int64_t inv = ((std::int64_t(1) << 32) + area - 1) / area;
    std::vector<int> col(rowLen, 0);
    for (int k = -before; k <= after; ++k) {
        const int* t = hRow(k);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += t[i];
    }
    for (int y = 0; y < h; ++y) {
        uchar* o = dst.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Channels; ++c)
                o[x * Stride + c] =
                    uchar((std::int64_t(col[std::size_t(x) * Channels + std::size_t(c)] + area / 2) * inv) >> 32);
        if (y + 1 == h) break;
        // The rows leaving and entering the window are at most n apart, so with n + 1
        // slots they never share one.
        const int* sub = hRow(y - before);
        const int* add = hRow(y + after + 1);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += add[i] - sub[i];
    }
}

// 32-bit colour: two channels per 32-bit word (red and blue, green and alpha), 16 bits
// each; window sums up to 11 x 11 x 255 fit a lane, and lanes never borrow from each other
// because a column sum always holds the row it loses.
void BoxBlurPacked(const QImage& src, QImage& dst, int before, int after)
{
    const int w = src.width(), h = src.height();
    const int n = before + after + 1;
    const int ringRows = n + 1;
    const std::size_t rowLen = std::size_t(w) * 2;
    std::vector<quint32> ring(rowLen * std::size_t(ringRows));
    std::vector<int> ringOf(std::size_t(ringRows), INT32_MIN);
    auto hRow = [&](int y) -> const quint32* {
        y = std::clamp(y, 0, h - 1);
        const std::size_t slot = std::size_t(y % ringRows);
        quint32* t = ring.data() + rowLen * slot;
        if (ringOf[slot] == y) return t;
        ringOf[slot] = y;
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto rb = [&](int x) { return row[std::clamp(x, 0, w - 1)] & 0x00ff00ffu; };
        auto ga = [&](int x) { return (row[std::clamp(x, 0, w - 1)] >> 8) & 0x00ff00ffu; };
        quint32 sRB = 0, sGA = 0;
        for (int k = -before; k <= after; ++k) {
            sRB += rb(k);
            sGA += ga(k);
        }
        for (int x = 0; x < w; ++x) {
            t[2 * std::size_t(x)] = sRB;
            t[2 * std::size_t(x) + 1] = sGA;
            sRB += rb(x + after + 1) - rb(x - before);
            sGA += ga(x + after + 1) - ga(x - before);
        }
        return t;
    };
    const quint32 area = quint32(n * n);
    const std::uint64_t inv = ((std::uint64_t(1) << 32) + area - 1) / area;
    auto mean = [&](quint32 lane) { return quint32(((std::uint64_t(lane) + area / 2) * inv) >> 32); };
    std::vector<quint32> col(rowLen, 0);
    for (int k = -before; k <= after; ++k) {
        const quint32* t = hRow(k);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += t[i];
    }
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<QRgb*>(dst.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 cRB = col[2 * std::size_t(x)], cGA = col[2 * std::size_t(x) + 1];
            o[x] = (in[x] & 0xff000000u) | mean(cRB >> 16) << 16 | mean(cGA & 0xffffu) << 8 | mean(cRB & 0xffffu);
        }
        if (y + 1 == h) break;
        const quint32* sub = hRow(y - before);
        const quint32* add = hRow(y + after + 1);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += add[i] - sub[i];
    }
}

}  // namespace

QImage BoxBlur(const QImage& src, int before, int after)
{
    QImage dst;
    BoxBlurInto(src, before, after, dst);
    return dst;
}

void BoxBlurInto(const QImage& src, int before, int after, QImage& dst)
{
    if (dst.size() != src.size() || dst.format() != src.format() || dst.isDetached() == false) {
        dst = AllocateImage(src.width(), src.height(), src.format());
    }
    if (src.format() == QImage::Format_Grayscale8) {
        BoxBlurImpl<1, 1>(src, dst, before, after);
    } else {
        if (before + after + 1 <= 11) {
            BoxBlurPacked(src, dst, before, after);
            return;
        }
        BoxBlurImpl<3, 4>(src, dst, before, after);
        for (int y = 0; y < dst.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(dst.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < dst.width(); ++x) row[x] = (row[x] & 0xffffffu) | (in[x] & 0xff000000u);
        }
    }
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

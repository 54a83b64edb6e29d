/*
 * Gives a picture's pixels at 1, 8, 24 or 32 bits and turns pictures grey. ImageAtDepth picks the
 * route: Qt's own conversion for 24 and 32 bits, GreyOf for grey at 8 bits, ToPalette8 for colour
 * at 8 bits and ToMono for 1 bit. ToPalette8 first tries a table holding every colour of the
 * picture and, past 256 colours, builds one by median cut and diffuses the error. ConvertToGray
 * and ChangeColorResolution store their result back in the picture, while the helpers only return
 * images.
 */
#include "imaging/Depth.h"

#include "imaging/KitErrors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

QImage GreyOf(const QImage& src)
{
    if (src.format() == QImage::Format_Grayscale8) return src;
    // Palette indexes are not grey levels, so these pictures are first widened to their table
    // colours. The nested call then gets RGB32 and goes no deeper.
    if (src.format() == QImage::Format_Indexed8 || src.format() == QImage::Format_Mono) {
        return GreyOf(src.convertToFormat(QImage::Format_RGB32));
    }
    const QImage rgb = src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32
                           ? src
                           : src.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) o[x] = uchar(Luma(qRed(in[x]), qGreen(in[x]), qBlue(in[x])));
    }
    return out;
}

QVector<QRgb> GreyTable()
{
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) t[i] = qRgb(i, i, i);
    return t;
}

// Median cut over a 5-bit-per-channel histogram.
struct Box {
    int lo[3], hi[3];  // inclusive bin bounds per channel (r, g, b)
    long long count;
};

// Packs the top five bits of each channel into an index from 0 to 32767: (200, 100, 50) gives 25,
// 12 and 6, so 25 * 1024 + 12 * 32 + 6 = 25990. A channel outside 0..255 would break the index.
inline int BinOf(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

std::vector<QRgb> MedianCutPalette(const QImage& rgb, int maxColours)
{
    std::vector<std::uint32_t> hist(32768, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++hist[std::size_t(BinOf(qRed(in[x]), qGreen(in[x]), qBlue(in[x])))];
    }
    auto countBox = [&](Box& b) {
        long long n = 0;
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) n += hist[std::size_t(r << 10 | g << 5 | bl)];
        b.count = n;
    };
    auto shrink = [&](Box& b) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    if (!hist[std::size_t(r << 10 | g << 5 | bl)]) continue;
                    const int v[3] = {r, g, bl};
                    for (int c = 0; c < 3; ++c) { lo[c] = std::min(lo[c], v[c]); hi[c] = std::max(hi[c], v[c]); }
                }
        // A box without pixels leaves lo at 31 and hi at 0; raising hi to lo keeps its bounds in
        // order, as a single bin that cannot be split.
        for (int c = 0; c < 3; ++c) { b.lo[c] = lo[c]; b.hi[c] = std::max(hi[c], lo[c]); }
    };
    std::vector<Box> boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
    countBox(boxes[0]);
    shrink(boxes[0]);
    while (int(boxes.size()) < maxColours) {
        // Split the box with the most pixels that can still be split, along its longest side.
        int best = -1;
        // Only a box spanning two or more bins can be split, and on equal counts the earlier one
        // wins. When none is left, the palette comes out shorter than maxColours.
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box& b = boxes[std::size_t(i)];
            const bool splittable = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
            if (splittable && (best < 0 || b.count > boxes[std::size_t(best)].count)) best = i;
        }
        if (best < 0) break;
        // A copy, because the slot is overwritten below and push_back may move the vector's
        // storage.
        Box b = boxes[std::size_t(best)];
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (b.hi[c] - b.lo[c] > b.hi[axis] - b.lo[axis]) axis = c;
        // The cut where half of the box's pixels lie on each side.
        std::vector<long long> slice(32, 0);
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    const int v[3] = {r, g, bl};
                    slice[std::size_t(v[axis])] += hist[std::size_t(r << 10 | g << 5 | bl)];
                }
        long long acc = 0;
        int cut = b.lo[axis];
        // Stopping short of the last slice leaves at least one for the upper box. With 10, 50 and
        // 40 pixels in slices 4, 5 and 6, the running sum reaches 60 of 100 at slice 5, so the
        // lower box takes 4..5 and the upper box 6.
        for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
            acc += slice[std::size_t(v)];
            cut = v;
            if (acc * 2 >= b.count) break;
        }
        Box a = b, c = b;
        a.hi[axis] = cut;
        c.lo[axis] = cut + 1;
        countBox(a);
        countBox(c);
        // Shrinking pulls the bounds in to occupied bins, so the longest side and the next cut
        // follow the pixels and not empty space.
        if (a.count) shrink(a);
        if (c.count) shrink(c);
        boxes[std::size_t(best)] = a;
        if (c.count) boxes.push_back(c);
        if (!a.count) boxes.erase(boxes.begin() + best);
    }
    // Each box's colour: the mean of its pixels.
    std::vector<long long> sr(32768), sg(32768), sb(32768);
    // The sums use the full 8-bit values, so a palette colour is finer than the 5-bit bins that
    // chose its box.
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const std::size_t bin = std::size_t(BinOf(qRed(in[x]), qGreen(in[x]), qBlue(in[x])));
            sr[bin] += qRed(in[x]);
            sg[bin] += qGreen(in[x]);
            sb[bin] += qBlue(in[x]);
        }
    }
    std::vector<QRgb> palette;
    for (const Box& b : boxes) {
        long long n = 0, r = 0, g = 0, bl = 0;
        for (int i = b.lo[0]; i <= b.hi[0]; ++i)
            for (int j = b.lo[1]; j <= b.hi[1]; ++j)
                for (int k = b.lo[2]; k <= b.hi[2]; ++k) {
                    const std::size_t bin = std::size_t(i << 10 | j << 5 | k);
                    n += hist[bin];
                    r += sr[bin];
                    g += sg[bin];
                    bl += sb[bin];
                }
        // Adding n / 2 rounds the mean to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
        if (n) palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((bl + n / 2) / n)));
    }
    return palette;
}

// Returns a null image as soon as one colour more than maxColours turns up, which tells ToPalette8
// to go on to median cut. Entries stand in order of first appearance, and maxColours must not
// exceed 256 because the indexes are bytes.
QImage ExactPalette(const QImage& rgb, int maxColours)
{
    std::vector<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The top byte is forced to opaque so that it cannot make two entries of one colour.
            const QRgb c = in[x] | 0xff000000u;
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) {
                if (int(colours.size()) == maxColours) return {};
                colours.push_back(c);
            }
        }
    }
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(QVector<QRgb>(colours.begin(), colours.end()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            o[x] = uchar(std::find(colours.begin(), colours.end(), in[x] | 0xff000000u) - colours.begin());
        }
    }
    return out;
}

// Floyd-Steinberg error diffusion onto a palette.
QImage DiffuseToPalette(const QImage& rgb, const std::vector<QRgb>& palette)
{
    const int w = rgb.width(), h = rgb.height();
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(QVector<QRgb>(palette.begin(), palette.end()));
    // Palette index per bin, -1 until first needed. The search measures from the bin's centre, 204
    // for a red of 200 to 207, so a bin's answer does not depend on which of its colours came
    // first.
    std::vector<std::int16_t> nearest(32768, -1);
    auto lookup = [&](int r, int g, int b) {
        const std::size_t bin = std::size_t(BinOf(r, g, b));
        if (nearest[bin] < 0) {
            const int cr = (r & ~7) + 4, cg = (g & ~7) + 4, cb = (b & ~7) + 4;
            int best = 0;
            long bestD = LONG_MAX;
            for (int i = 0; i < int(palette.size()); ++i) {
                const long dr = qRed(palette[std::size_t(i)]) - cr, dg = qGreen(palette[std::size_t(i)]) - cg,
                           db = qBlue(palette[std::size_t(i)]) - cb;
                const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                if (d < bestD) { bestD = d; best = i; }
            }
            nearest[bin] = std::int16_t(best);
        }
        return nearest[bin];
    };
    // Errors for two rows, kept in sixteenths and divided only when read. Pixel x owns cell x + 1,
    // so the spare cell at each end takes what spills over the edges without a test. An error of 8
    // adds 56 to the right and 24, 40 and 8 below, together 8 * 16.
    std::vector<int> err(std::size_t(3 * (w + 2)) * 2, 0);
    int* cur = err.data();
    int* next = err.data() + 3 * (w + 2);
    for (int y = 0; y < h; ++y) {
        std::fill(next, next + 3 * (w + 2), 0);
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int* e = cur + 3 * (x + 1);
            // Clamping keeps the bin index in range, and since the new error is taken from the
            // clamped value, the excess is dropped and not passed on.
            const int v[3] = {std::clamp(qRed(in[x]) + e[0] / 16, 0, 255), std::clamp(qGreen(in[x]) + e[1] / 16, 0, 255),
                              std::clamp(qBlue(in[x]) + e[2] / 16, 0, 255)};
            const int idx = lookup(v[0], v[1], v[2]);
            o[x] = uchar(idx);
            const QRgb p = palette[std::size_t(idx)];
            const int q[3] = {v[0] - qRed(p), v[1] - qGreen(p), v[2] - qBlue(p)};
            for (int c = 0; c < 3; ++c) {
                cur[3 * (x + 2) + c] += q[c] * 7;
                next[3 * x + c] += q[c] * 3;
                next[3 * (x + 1) + c] += q[c] * 5;
                next[3 * (x + 2) + c] += q[c];
            }
        }
        // The row just filled becomes the current one; the used row is zeroed at the top of the
        // next turn.
        std::swap(cur, next);
    }
    return out;
}

QImage ToPalette8(const QImage& src)
{
    const QImage rgb = src.convertToFormat(QImage::Format_RGB32);
    QImage exact = ExactPalette(rgb, 256);
    if (!exact.isNull()) return exact;
    return DiffuseToPalette(rgb, MedianCutPalette(rgb, 256));
}

QImage ToMono(const QImage& src)
{
    // Greying first makes the dither work on this file's luma weights.
    QImage grey = GreyOf(src);
    const QImage dithered = grey.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::DiffuseDither);
    // One fixed meaning of the bits whatever table the conversion chose: 0 black, 1 white.
    QImage out(dithered.size(), QImage::Format_Mono);
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < dithered.height(); ++y)
        for (int x = 0; x < dithered.width(); ++x) out.setPixel(x, y, qGray(dithered.pixel(x, y)) > 127 ? 1 : 0);
    return out;
}

}  // namespace

QImage ImageAtDepth(const Picture& pic, int bits)
{
    const QImage& src = pic.Image();
    switch (bits) {
    case 24:
        if (src.format() == QImage::Format_RGB32) return src;
        return src.convertToFormat(QImage::Format_RGB32);
    case 32:
        if (src.format() == QImage::Format_ARGB32) return src;
        return src.convertToFormat(QImage::Format_ARGB32);
    case 8:
        // With the grey table an index equals its level, so level 90 is stored as index 90.
        if (pic.GrayscaleState()) {
            QImage g = GreyOf(src);
            QImage idx = g.convertToFormat(QImage::Format_Indexed8, GreyTable());
            return idx;
        }
        if (src.format() == QImage::Format_Indexed8) return src;
        return ToPalette8(src);
    case 1:
        if (src.format() == QImage::Format_Mono && pic.GrayscaleState()) return src;
        return ToMono(src);
    default:
        RaiseKitError(kerr::InvalidParameter);
    }
}

void ConvertToGray(Picture& pic, int bits)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (bits != 8) RaiseKitError(kerr::InvalidParameter);
    pic.SetImage(GreyOf(pic.Image()));
}

void ChangeColorResolution(Picture& pic, int bits)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    // Kept as plain grey levels here, whereas ImageAtDepth would give an indexed picture with a
    // grey table.
    if (bits == 8 && pic.GrayscaleState()) {
        pic.SetImage(GreyOf(pic.Image()));
        return;
    }
    pic.SetImage(ImageAtDepth(pic, bits));
}

}  // namespace imaging

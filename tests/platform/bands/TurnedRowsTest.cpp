// Turning by any angle, checked pixel by pixel against a plain reference: the rows of the
// turn are worked in bands and their inside runs by vector loops, which must give exactly
// the pixels of the one-pixel-at-a-time definition, at the picture's edges too.

#include "imaging/PixelLoops.h"
#include "imaging/Transform.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace imaging::test {
namespace {

// Noise in every channel (alpha too for ARGB32), so that every blend weight shows.
QImage Noise(int w, int h, QImage::Format format, unsigned seed)
{
    QImage img(w, h, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        if (format == QImage::Format_Grayscale8) {
            for (int x = 0; x < w; ++x) line[x] = uchar(rng());
        } else {
            auto* row = reinterpret_cast<QRgb*>(line);
            for (int x = 0; x < w; ++x) row[x] = format == QImage::Format_RGB32 ? (rng() | 0xff000000u) : QRgb(rng());
        }
    }
    return img;
}

// The turn one pixel at a time. The centre of each pixel of the turned canvas is turned back
// onto the source in 16.16 fixed point: the row's first position rounded, then one rounded
// step per pixel. The four source pixels around the position are blended with weights in
// 256ths, across then down, each channel rounded down; a source pixel outside the picture
// counts as the fill. Returns the `part` of the canvas.
QImage ReferenceTurn(const QImage& src, int angle, QRgb fill, QSize canvas, QRect part)
{
    const bool grey = src.format() == QImage::Format_Grayscale8;
    const double rad = angle / 100.0 * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double scx = src.width() / 2.0, scy = src.height() / 2.0;
    const double dcx = canvas.width() / 2.0, dcy = canvas.height() / 2.0;
    const qint64 stepX = std::llround(c * 65536.0), stepY = std::llround(-s * 65536.0);
    auto channel = [&](qint64 x, qint64 y, int shift) -> unsigned {
        if (x < 0 || y < 0 || x >= src.width() || y >= src.height()) return (fill >> shift) & 255u;
        if (grey) return src.constScanLine(int(y))[x];
        return (reinterpret_cast<const QRgb*>(src.constScanLine(int(y)))[x] >> shift) & 255u;
    };
    auto blend = [](unsigned a, unsigned b, unsigned f) { return (a * (256 - f) + b * f) / 256; };
    QImage out(part.size(), src.format());
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const int cx = part.left() + x, cy = part.top() + y;
            const double dy = cy + 0.5 - dcy;
            const qint64 sx = std::llround(((0.5 - dcx) * c + dy * s + scx - 0.5) * 65536.0) + stepX * cx;
            const qint64 sy = std::llround((-(0.5 - dcx) * s + dy * c + scy - 0.5) * 65536.0) + stepY * cx;
            const qint64 x0 = sx >> 16, y0 = sy >> 16;
            const unsigned fx = unsigned(sx >> 8) & 255u, fy = unsigned(sy >> 8) & 255u;
            QRgb pixel = 0;
            for (int shift = 0; shift < (grey ? 8 : 32); shift += 8) {
                const unsigned top = blend(channel(x0, y0, shift), channel(x0 + 1, y0, shift), fx);
                const unsigned bottom = blend(channel(x0, y0 + 1, shift), channel(x0 + 1, y0 + 1, shift), fx);
                pixel |= blend(top, bottom, fy) << shift;
            }
            if (grey) out.scanLine(y)[x] = uchar(pixel);
            else reinterpret_cast<QRgb*>(out.scanLine(y))[x] = pixel;
        }
    return out;
}

// The first pixel that differs, for the failure message.
std::string FirstDifference(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size() || got.format() != expected.format()) return "size or format differs";
    const int bytes = got.depth() / 8;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (std::memcmp(got.constScanLine(y) + x * bytes, expected.constScanLine(y) + x * bytes, std::size_t(bytes)))
                return "first at " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

struct Depth {
    QImage::Format format;
    const char* name;
};
constexpr Depth kDepths[] = {{QImage::Format_RGB32, "24-bit"},
                             {QImage::Format_ARGB32, "32-bit"},
                             {QImage::Format_Grayscale8, "grey"}};

constexpr Colour kFill = 0x3366cc;  // blue 0x33, green 0x66, red 0xcc

QRgb FillOf(QImage::Format format)
{
    if (format == QImage::Format_Grayscale8) return QRgb(Luma(0xcc, 0x66, 0x33));
    return 0xffcc6633u;
}

TEST(TurnedRows, EveryPixelEqualsTheReferenceAtAnyAngleDepthAndSize)
{
    struct Case {
        int w, h, angle;
    } cases[] = {
        {37, 23, 350},   {37, 23, -350},  {61, 43, 1234},  {61, 43, -1500}, {40, 40, 4500},
        {33, 57, 8999},  {33, 57, 13500}, {29, 31, 17999}, {29, 31, 20000}, {50, 9, 31500},
        {1, 7, 700},     {2, 2, 1500},    {7, 1, -300},    {3, 64, 100},    {257, 3, -4},
    };
    unsigned seed = 1;
    for (const Depth& d : kDepths)
        for (const Case& c : cases)
            for (int flags : {0, kRotateResize}) {
                SCOPED_TRACE(testing::Message() << d.name << " " << c.w << "x" << c.h << " angle " << c.angle
                                                << (flags ? " canvas grown" : " size kept"));
                const QImage src = Noise(c.w, c.h, d.format, seed++);
                Picture pic(src);
                RotateBitmap(pic, c.angle, flags, kFill);
                const QSize canvas = pic.Image().size();
                const QImage expected = ReferenceTurn(src, c.angle, FillOf(d.format), canvas, QRect(QPoint(), canvas));
                EXPECT_TRUE(pic.Image() == expected) << FirstDifference(pic.Image(), expected);
            }
}

TEST(TurnedRows, ACutOfTheTurnEqualsTheSamePixelsOfTheWholeTurn)
{
    const QRect cuts[] = {QRect(0, 0, 45, 31), QRect(3, 2, 17, 11), QRect(30, 20, 15, 11), QRect(-5, -4, 12, 9),
                          QRect(44, 0, 1, 31)};
    unsigned seed = 100;
    for (const Depth& d : kDepths)
        for (int angle : {350, -1234, 4500})
            for (const QRect& cut : cuts) {
                SCOPED_TRACE(testing::Message() << d.name << " angle " << angle << " cut " << cut.x() << "," << cut.y()
                                                << " " << cut.width() << "x" << cut.height());
                const QImage src = Noise(45, 31, d.format, seed++);
                Picture pic(src);
                RotateAndTrimBitmap(pic, angle, kFill, cut.x(), cut.y(), cut.width(), cut.height());
                const QRect inside = cut & QRect(0, 0, 45, 31);
                const QImage expected = ReferenceTurn(src, angle, FillOf(d.format), src.size(), inside);
                EXPECT_TRUE(pic.Image() == expected) << FirstDifference(pic.Image(), expected);
            }
}

// Large enough for several bands, with odd sides: each band's rows are the reference's, and
// under ThreadSanitizer the bands' reads of the one source and writes of their own rows are
// checked.
TEST(TurnedRows, APhotoTurnedInBandsEqualsTheReference)
{
    constexpr int kW = 1201, kH = 1001;
    unsigned seed = 500;
    for (const Depth& d : {kDepths[0], kDepths[2]})
        for (int angle : {350, -1500}) {
            SCOPED_TRACE(testing::Message() << d.name << " angle " << angle);
            const QImage src = Noise(kW, kH, d.format, seed++);
            const QImage before = src.copy();
            Picture pic(src);
            RotateBitmap(pic, angle, 0, kFill);
            const QImage expected = ReferenceTurn(src, angle, FillOf(d.format), src.size(), src.rect());
            EXPECT_TRUE(pic.Image() == expected) << FirstDifference(pic.Image(), expected);
            EXPECT_TRUE(src == before);  // the source is untouched
        }
}

}  // namespace
}  // namespace imaging::test

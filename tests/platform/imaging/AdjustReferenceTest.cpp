// Saturation, sharpness and the per-channel tables checked pixel by pixel against plain
// per-pixel formulas, on noisy pictures whose widths are not multiples of any vector width,
// with windows reaching over every edge, inside regions and with an alpha channel.

#include "imaging/Adjust.h"
#include "imaging/Depth.h"
#include "imaging/PixelLoops.h"
#include "imaging/Region.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imaging::test {
namespace {

// Pixels of every level and sharp changes between neighbours.
QImage Noise(int w, int h, QImage::Format format, std::uint32_t seed)
{
    // The same size, format and seed give the same picture each time. Tests rely on this when they
    // build the source again to see whether it was changed.
    QImage img(w, h, format);
    std::uint32_t s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The multiplication wraps modulo 2^32, which is defined for unsigned numbers. Grey
            // levels are taken from the top byte because the low bits of such a generator repeat
            // after short periods.
            s = s * 1664525u + 1013904223u;
            if (format == QImage::Format_Grayscale8) {
                img.scanLine(y)[x] = uchar(s >> 24);
            } else {
                // Only ARGB32 keeps a random alpha byte; other colour pictures get 255 there.
                reinterpret_cast<QRgb*>(img.scanLine(y))[x] = format == QImage::Format_ARGB32 ? s : (s | 0xff000000u);
            }
        }
    return img;
}

// Halves away from zero, as the adjustments round a change of level.
int RoundedChange(long numerator1024)
{
    // lround takes 512 / 1024 to 1 and -512 / 1024 to -1, so equal changes up and down stay equal
    // in size.
    return int(std::lround(double(numerator1024) / 1024.0));
}

int Weight1024(double v)
{
    // Turns thousandths into 1024ths: 500 becomes 512, and 1 becomes 1.024 and then 1. The halves
    // rule depends on the default floating-point rounding mode.
    return int(std::nearbyint(v * 1024.0 / 1000.0));  // halves to even
}

int SaturatedLevel(int c, int l, int v)
{
    // The distance from the grey level l is scaled: v = -1000 gives weight 0 and leaves l, v = 0
    // gives c back, and v = 1000 doubles the distance. With c = 200, l = 100 and v = 500 the
    // weight is 1536, the change 150 and the result 250.
    return std::clamp(l + RoundedChange(long(c - l) * Weight1024(1000 + v)), 0, 255);
}

// The level at (x, y) of channel `shift` after ChangeSharpness(v): the mean of the window
// around the pixel (edges repeated, halves up), then a move towards or away from it.
int SharpenedLevel(const QImage& src, int x, int y, int shift, int v)
{
    const bool grey = src.format() == QImage::Format_Grayscale8;
    auto level = [&](int px, int py) {
        // Clamping the coordinates repeats the edge pixel outward, so each window has its full
        // number of samples, even on a picture of one pixel.
        px = std::clamp(px, 0, src.width() - 1);
        py = std::clamp(py, 0, src.height() - 1);
        return grey ? int(src.constScanLine(py)[px]) : int((src.pixel(px, py) >> shift) & 255);
    };
    // The integer division makes the radius grow in steps: -1 and -249 give 1, -250 gives 2 and
    // -1000 gives 5, an 11 by 11 window. Sharpening stays at 3 by 3.
    const int radius = v < 0 ? 1 + (-v * 4) / 1000 : 1;
    int sum = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) sum += level(x + dx, y + dy);
    const int area = (2 * radius + 1) * (2 * radius + 1);
    // Adding half the area before dividing rounds to the nearest level: for nine samples a sum of
    // 13 gives 1 and a sum of 14 gives 2.
    const int mean = (sum + area / 2) / area;
    const int c = level(x, y);
    // At v = -1000 the weight is 1024, so the pixel lands exactly on the mean.
    if (v < 0) return std::clamp(c + RoundedChange(long(mean - c) * Weight1024(-v)), 0, 255);
    // Sharpening counts four times as strongly: v = 250 already has weight 1024. With c = 100 and
    // a mean of 90 the change is 10 and the result 110; v = 1000 would move it by 40.
    return std::clamp(c + RoundedChange(long(c - mean) * Weight1024(4.0 * v)), 0, 255);
}

// Compares every pixel of `got` with `expected(x, y)` for the colour channels, the alpha
// byte kept; pixels outside `inside` must be as in `before`.
void ExpectPixels(const QImage& before, const QImage& got, const std::function<bool(int, int)>& inside,
                  const std::function<int(int, int, int)>& expected, const std::string& what)
{
    const bool grey = before.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (grey) {
                const int want = inside(x, y) ? expected(x, y, 0) : before.constScanLine(y)[x];
                // A failed ASSERT leaves only this helper, so the calling test still goes on to
                // its next case.
                ASSERT_EQ(int(got.constScanLine(y)[x]), want) << what << " at " << x << "," << y;
                continue;
            }
            // The stored words are read directly, because QImage::pixel reports an alpha of 255
            // for RGB32 whatever the byte holds.
            const QRgb was = reinterpret_cast<const QRgb*>(before.constScanLine(y))[x];
            const QRgb now = reinterpret_cast<const QRgb*>(got.constScanLine(y))[x];
            ASSERT_EQ(now >> 24, was >> 24) << what << " alpha at " << x << "," << y;
            for (int shift : {16, 8, 0}) {
                const int want = inside(x, y) ? expected(x, y, shift) : int((was >> shift) & 255);
                ASSERT_EQ(int((now >> shift) & 255), want) << what << " shift " << shift << " at " << x << "," << y;
            }
        }
}

// Runs the body with the vector row loops and again with the plain ones.
class BothLoopKinds {
public:
    explicit BothLoopKinds(bool vectors) { detail::AllowVectorUnits(vectors); }
    // Runs when an ASSERT leaves the test early too, so later tests get vector loops again. It
    // sets the switch to true and does not restore an earlier value, so these objects should not
    // be nested.
    ~BothLoopKinds() { detail::AllowVectorUnits(true); }
};

struct Shape {
    int w, h;
    QImage::Format format;
};

// The tiny shapes are narrower or lower than the widest blur window, so a single window crosses
// opposite edges at once. The odd widths leave pixels over after any full vector.
const Shape kShapes[] = {
    {37, 23, QImage::Format_RGB32}, {70, 9, QImage::Format_ARGB32}, {1, 1, QImage::Format_RGB32},
    {3, 2, QImage::Format_RGB32},   {2, 13, QImage::Format_ARGB32}, {29, 11, QImage::Format_Grayscale8},
};

TEST(AdjustReference, SaturationMatchesThePerPixelFormula)
{
    for (const Shape& s : kShapes) {
        if (s.format == QImage::Format_Grayscale8) continue;
        const QImage src = Noise(s.w, s.h, s.format, 11);
        // Both ends, the smallest step either way and values between them. The weights at -1000
        // and 1000 are 0 and 2048, where the result is plain grey or a doubled distance.
        for (int v : {-1000, -999, -503, -1, 1, 77, 500, 999, 1000}) {
            Picture p(src);
            ChangeSaturation(p, v);
            ExpectPixels(
                src, p.Image(), [](int, int) { return true; },
                [&](int x, int y, int shift) {
                    // Expected levels come from src after the change has run, so the picture under
                    // test must not write through to the image it was made from.
                    const QRgb q = src.pixel(x, y);
                    return SaturatedLevel(int((q >> shift) & 255), Luma(qRed(q), qGreen(q), qBlue(q)), v);
                },
                "saturation " + std::to_string(v) + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
        }
    }
}

TEST(AdjustReference, SharpnessMatchesTheWindowMeanEverywhereIncludingEdges)
{
    for (const Shape& s : kShapes) {
        const QImage src = Noise(s.w, s.h, s.format, 5);
        // The negative values reach every radius: -1 gives 1, -250 gives 2, -500 gives 3, -750 and
        // -999 give 4, and -1000 gives 5.
        for (int v : {-1000, -999, -750, -500, -250, -1, 1, 150, 333, 999, 1000}) {
            Picture p(src);
            ChangeSharpness(p, v);
            ExpectPixels(
                src, p.Image(), [](int, int) { return true; },
                [&](int x, int y, int shift) { return SharpenedLevel(src, x, y, shift, v); },
                "sharpness " + std::to_string(v) + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
        }
    }
}

TEST(AdjustReference, RegionsLimitTheChangeButTheWindowSeesTheWholePicture)
{
    // An ellipse reaching over the left edge and a rectangle inside: pixels outside stay,
    // pixels inside take their window from the unchanged picture around them.
    const QRect ellipse(-6, 2, 20, 15), rect(5, 3, 17, 6);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        const QImage src = Noise(31, 19, format, 3);
        for (const Region& region : {Region::FromEllipse(ellipse, 31, 19), Region::FromRect(rect, 31, 19)}) {
            auto inside = [&](int x, int y) {
                // Spans are half open: x0 belongs to the region and x1 does not. A row may have
                // several spans or none.
                for (const auto& span : region.Row(y))
                    if (x >= span.x0 && x < span.x1) return true;
                return false;
            };
            // -800 has radius 4, so pixels near the border of the region average neighbours
            // outside it. 400 checks the same for the 3 by 3 window.
            for (int v : {-800, 400}) {
                Picture p(src);
                p.SetRegion(region);
                ChangeSharpness(p, v);
                ExpectPixels(
                    src, p.Image(), inside, [&](int x, int y, int shift) { return SharpenedLevel(src, x, y, shift, v); },
                    "sharpness in region " + std::to_string(v));
            }
            if (format == QImage::Format_Grayscale8) continue;
            // A new picture is needed because the one above has already been sharpened, while the
            // expected levels start from src.
            Picture p(src);
            p.SetRegion(region);
            ChangeSaturation(p, 600);
            ExpectPixels(
                src, p.Image(), inside,
                [&](int x, int y, int shift) {
                    const QRgb q = src.pixel(x, y);
                    return SaturatedLevel(int((q >> shift) & 255), Luma(qRed(q), qGreen(q), qBlue(q)), 600);
                },
                "saturation in region");
        }
    }
}

TEST(AdjustReference, ChannelTablesMapEachChannelThroughItsOwnTable)
{
    ChannelTable red, green, blue;
    for (int i = 0; i < 256; ++i) {
        // Each of the three tables gives every level a different result, and the tables differ
        // from one another. A wrong level or a swapped channel therefore shows up.
        red[std::size_t(i)] = uchar((i * 37 + 11) & 255);
        green[std::size_t(i)] = uchar(255 - i);
        blue[std::size_t(i)] = uchar(i ^ 0x5a);
    }
    const ChannelTable* tables[] = {&red, &green, &blue};
    for (bool vectors : {true, false}) {
        const BothLoopKinds kind(vectors);
        // Small and large pictures (both sides of any size threshold), alpha kept, and a region.
        for (const Shape& s : {Shape{13, 7, QImage::Format_ARGB32}, Shape{1283, 911, QImage::Format_RGB32},
                               Shape{1283, 911, QImage::Format_ARGB32}}) {
            const QImage src = Noise(s.w, s.h, s.format, 9);
            for (bool withRegion : {false, true}) {
                // Starts left of the picture and ends below it. For the picture 13 pixels wide it
                // covers columns -40 to -28 only, so there no pixel may change.
                const Region region = Region::FromEllipse(QRect(-40, 3, s.w, s.h * 2), s.w, s.h);
                Picture p(src);
                if (withRegion) p.SetRegion(region);
                ApplyChannelTables(p, red, green, blue);
                auto inside = [&](int x, int y) {
                    if (!withRegion) return true;
                    for (const auto& span : region.Row(y))
                        if (x >= span.x0 && x < span.x1) return true;
                    return false;
                };
                ExpectPixels(
                    src, p.Image(), inside,
                    [&](int x, int y, int shift) {
                        // The shift picks the table: 16 gives index 0 for red, 8 gives 1 for green
                        // and 0 gives 2 for blue.
                        return int((*tables[2 - shift / 8])[(src.pixel(x, y) >> shift) & 255]);
                    },
                    "tables on " + std::to_string(s.w) + "x" + std::to_string(s.h) + (vectors ? "" : " plain"));
            }
        }
        // Grey takes the green table; widths around the vector width.
        for (int w : {19, 64, 131}) {
            QImage grey = Noise(w, 5, QImage::Format_Grayscale8, 1);
            Picture g(grey);
            ApplyChannelTables(g, red, green, blue);
            ExpectPixels(
                grey, g.Image(), [](int, int) { return true; },
                [&](int x, int y, int) { return int(green[grey.constScanLine(y)[x]]); }, "grey");
        }
    }
}

TEST(AdjustReference, ChannelTablesOnAPictureWorkedInBandsOnSeveralThreads)
{
    // Large enough to be split into row bands; the rows where bands meet are checked whole,
    // the rest on a grid, with and without a region.
    ChannelTable red, green, blue;
    for (int i = 0; i < 256; ++i) {
        red[std::size_t(i)] = uchar(i / 3);
        green[std::size_t(i)] = uchar((i * 5) & 255);
        blue[std::size_t(i)] = uchar(255 - i);
    }
    // About 8.4 million pixels, gone through four times, which is why most rows are only sampled.
    const int w = 2900, h = 2900;
    const QImage src = Noise(w, h, QImage::Format_ARGB32, 21);
    // Reaches past the left, top and bottom edges, so spans of different lengths lie on both sides
    // of the places where bands may meet.
    const Region region = Region::FromEllipse(QRect(-100, -50, w, h + 300), w, h);
    for (bool vectors : {true, false}) {
        const BothLoopKinds kind(vectors);
        for (bool withRegion : {false, true}) {
            Picture p(src);
            if (withRegion) p.SetRegion(region);
            ApplyChannelTables(p, red, green, blue);
            auto inside = [&](int x, int y) {
                if (!withRegion) return true;
                for (const auto& span : region.Row(y))
                    if (x >= span.x0 && x < span.x1) return true;
                return false;
            };
            for (int y = 0; y < h; ++y) {
                // The rows around 725, 1450 and 2175 are where two or four equal bands would meet.
                // Every 97th row and the last one are added for other ways of splitting.
                const bool wholeRow = y % 97 == 0 || std::abs(y - h / 2) <= 2 || std::abs(y - h / 4) <= 2 ||
                                      std::abs(y - 3 * h / 4) <= 2 || y == h - 1;
                // A step of 61 takes 48 pixels from each remaining row, at columns that fall on
                // changing positions within a vector.
                for (int x = 0; x < w; x += wholeRow ? 1 : 61) {
                    const QRgb was = reinterpret_cast<const QRgb*>(src.constScanLine(y))[x];
                    // Inside the region the alpha byte is carried over and each channel goes
                    // through its own table; outside, the whole word must be as it was.
                    const QRgb want = inside(x, y) ? (was & 0xff000000u) | QRgb(red[qRed(was)]) << 16 |
                                                         QRgb(green[qGreen(was)]) << 8 | blue[qBlue(was)]
                                                   : was;
                    ASSERT_EQ(reinterpret_cast<const QRgb*>(p.Image().constScanLine(y))[x], want)
                        << x << "," << y << (withRegion ? " region" : "") << (vectors ? "" : " plain");
                }
            }
        }
    }
}

// The passes that read one picture and write another give what copying the picture and
// changing the copy in place gives, on every pixel, whatever the destination held before.
TEST(AdjustReference, PassesFromAnotherPictureMatchCopyingThenChangingInPlace)
{
    ChannelTable red, green, blue;
    for (int i = 0; i < 256; ++i) {
        red[std::size_t(i)] = uchar((i * 37 + 11) & 255);
        green[std::size_t(i)] = uchar(255 - i);
        blue[std::size_t(i)] = uchar(i ^ 0x5a);
    }
    // Two routes to one result: inPlace changes a copy of the source, while from reads the source
    // and writes into a picture with other content.
    struct Pass {
        const char* name;
        std::function<void(Picture&)> inPlace;
        std::function<void(const QImage&, Picture&)> from;
    };
    // The table lambdas refer to the local tables, which must live as long as this list. The
    // lambdas added in the loops below copy v, since that variable is gone when they run.
    std::vector<Pass> passes = {
        {"tables", [&](Picture& p) { ApplyChannelTables(p, red, green, blue); },
         [&](const QImage& f, Picture& p) { ApplyChannelTablesFrom(f, p, red, green, blue); }},
    };
    // Zero matters here: in place it may leave everything alone, but the other route still has to
    // copy every pixel over the old content.
    for (int v : {-1000, -1, 0, 1, 480, 1000}) {
        passes.push_back({"saturation", [v](Picture& p) { ChangeSaturation(p, v); },
                          [v](const QImage& f, Picture& p) { ChangeSaturationFrom(f, p, v); }});
    }
    for (int v : {-1000, -600, -1, 0, 1, 333, 1000}) {
        passes.push_back({"sharpness", [v](Picture& p) { ChangeSharpness(p, v); },
                          [v](const QImage& f, Picture& p) { ChangeSharpnessFrom(f, p, v); }});
    }
    // Small pictures, widths that are no multiple of a vector, and pictures large enough to
    // be worked in bands of rows on several threads.
    const Shape shapes[] = {{1, 1, QImage::Format_RGB32},     {37, 23, QImage::Format_RGB32},
                            {70, 9, QImage::Format_ARGB32},   {2, 13, QImage::Format_ARGB32},
                            {1283, 911, QImage::Format_RGB32}, {1601, 1203, QImage::Format_ARGB32}};
    for (bool vectors : {true, false}) {
        const BothLoopKinds kind(vectors);
        for (const Shape& s : shapes) {
            const QImage src = Noise(s.w, s.h, s.format, 17);
            for (std::size_t i = 0; i < passes.size(); ++i) {
                // Several passes share a name and differ only in their value, so the index is
                // needed to tell which one failed.
                SCOPED_TRACE(std::string(passes[i].name) + " #" + std::to_string(i) + " on " + std::to_string(s.w) +
                             "x" + std::to_string(s.h) + (vectors ? "" : " plain"));
                Picture expected(src);
                passes[i].inPlace(expected);
                Picture got(Noise(s.w, s.h, s.format, 99));  // what was there before is written over
                passes[i].from(src, got);
                ASSERT_EQ(got.Image(), expected.Image());
                // The source is built again from its seed and compared, which shows that the pass
                // did not write into the picture it reads.
                EXPECT_EQ(src, Noise(s.w, s.h, s.format, 17));
            }
        }
    }
}

TEST(AdjustReference, TablesFromAnotherPictureChangeOnlyTheRegionAndCopyTheRest)
{
    ChannelTable darker;
    for (int i = 0; i < 256; ++i) darker[std::size_t(i)] = uchar(i / 2);
    for (const Shape& s : {Shape{31, 19, QImage::Format_RGB32}, Shape{1283, 911, QImage::Format_ARGB32}}) {
        const QImage src = Noise(s.w, s.h, s.format, 4);
        // The last region is a default one. The test asks only that both routes treat it alike.
        for (const Region& region : {Region::FromEllipse(QRect(-6, 2, s.w / 2, s.h), s.w, s.h),
                                     Region::FromRect(QRect(3, 0, s.w - 5, s.h / 3), s.w, s.h), Region()}) {
            Picture expected(src);
            expected.SetRegion(region);
            ApplyChannelTables(expected, darker, darker, darker);
            Picture got(Noise(s.w, s.h, s.format, 8));
            // The region belongs to the picture being written, as the source is a bare image.
            // Outside it the result must hold the source pixels and none of the noise made with
            // seed 8.
            got.SetRegion(region);
            ApplyChannelTablesFrom(src, got, darker, darker, darker);
            ASSERT_EQ(got.Image(), expected.Image()) << s.w;
        }
    }
}

// A pixel turned to its grey level and back to 24 bits, then through the tables, in one pass.
TEST(AdjustReference, GreyTablesFromAnotherPictureMatchGreyAndBackThenTheTables)
{
    ChannelTable red, green, blue;
    for (int i = 0; i < 256; ++i) {
        // Red stops at 255 from level 215 on, and blue runs backwards. The three channels thus
        // differ for a grey input, and a table applied to the wrong channel is seen.
        red[std::size_t(i)] = uchar(std::min(255, i + 40));
        green[std::size_t(i)] = uchar(i);
        blue[std::size_t(i)] = uchar(255 - i);
    }
    const Shape shapes[] = {{1, 1, QImage::Format_RGB32},       {37, 23, QImage::Format_ARGB32},
                            {29, 11, QImage::Format_Grayscale8}, {1283, 911, QImage::Format_RGB32},
                            {1601, 1203, QImage::Format_Grayscale8}};
    for (bool vectors : {true, false}) {
        const BothLoopKinds kind(vectors);
        for (const Shape& s : shapes) {
            const QImage src = Noise(s.w, s.h, s.format, 23);
            Picture expected(src);
            // The order is part of the expected result: the grey level is formed first, and the
            // tables then see that level in all three channels. Tables applied before the
            // conversion would give other pixels.
            ConvertToGray(expected, 8);
            ChangeColorResolution(expected, 24);
            ApplyChannelTables(expected, red, green, blue);
            // The destination is a colour picture even when the source is grey, since the three
            // tables give different channels. Comparing QImages also compares their formats, so
            // this one must match what the step back to 24 bits produces.
            Picture got(Noise(s.w, s.h, QImage::Format_RGB32, 5));
            ApplyGreyChannelTablesFrom(src, got, red, green, blue);
            ASSERT_EQ(got.Image(), expected.Image()) << s.w << "x" << s.h << (vectors ? "" : " plain");
        }
    }
}

}  // namespace
}  // namespace imaging::test

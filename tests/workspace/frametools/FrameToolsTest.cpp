/*
 * Checks the frame tools' arithmetic without a window: adding quarter turns, stretching a picture
 * until its pixels are square, and laying out ruler ticks. The turn and ruler tests compare
 * returned values with tables worked out by hand. The proportion tests build a picture with
 * unequal resolutions, pass it with the ratio of the two to MakePixelsSquare, which alters it in
 * place, and then read back size and resolution. A refused stretch must throw and leave the
 * picture as it was.
 */
#include "workspace/FrameTools.h"

#include "imaging/KitErrors.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

using namespace vt::workspace;

namespace {

imaging::Picture Sized(int w, int h, int dpiX, int dpiY)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    imaging::Picture p(img);
    p.SetResolution(dpiX, dpiY);
    return p;
}

}  // namespace

TEST(QuarterTurns, AddUpModuloFour)
{
    // The result must land in 0..3 even for a negative sum: -3 + 2 is -1, which has to become 3,
    // whereas the plain C++ remainder would stay -1.
    struct Case {
        std::int16_t stored;
        int turns;
        std::int16_t result;
    } cases[] = {
        {3, 1, 0}, {2, 3, 1}, {1, 2, 3}, {0, 3, 3}, {0, 1, 1},
        {7, 1, 0}, {5, 2, 3}, {-1, 1, 0}, {-3, 2, 3},  // stored values outside 0..3
    };
    for (const Case& c : cases) EXPECT_EQ(AddQuarterTurns(c.stored, c.turns), c.result) << c.stored << " + " << c.turns;
}

TEST(ProportionChange, PixelsBecomeSquare)
{
    // The side with the lower resolution is stretched and both resolutions end at the higher one.
    // At 200 x 100 the ratio is 2, so 800 rows become 1600; at 100 x 200 it is 0.5, so 1000
    // columns become 2000.
    struct Case {
        int dpiX, dpiY;
        int w, h, res;
    } cases[] = {
        {200, 100, 1000, 1600, 200},  // wider pixels: taller picture
        {100, 200, 2000, 800, 200},   // taller pixels: wider picture
        {150, 100, 1000, 1200, 150},
    };
    for (const Case& c : cases) {
        imaging::Picture p = Sized(1000, 800, c.dpiX, c.dpiY);
        MakePixelsSquare(p, float(c.dpiX) / float(c.dpiY));
        EXPECT_EQ(p.Width(), c.w) << c.dpiX << "x" << c.dpiY;
        EXPECT_EQ(p.Height(), c.h) << c.dpiX << "x" << c.dpiY;
        EXPECT_EQ(p.ResolutionX(), c.res);
        EXPECT_EQ(p.ResolutionY(), c.res);
    }
}

TEST(ProportionChange, SizePastTheLayersCapIsRefusedAndChangesNothing)
{
    // The stretched side would be 800 * 600 = 480000 rows, 1000 * 600 = 600000 columns, or 800 *
    // 32767 rows.
    for (const auto& [dpiX, dpiY] : {std::pair{600, 1}, std::pair{1, 600}, std::pair{32767, 1}}) {
        imaging::Picture p = Sized(1000, 800, dpiX, dpiY);
        const QImage before = p.Image();
        try {
            MakePixelsSquare(p, float(dpiX) / float(dpiY));
            ADD_FAILURE() << dpiX << "x" << dpiY << " was resized";
        } catch (const vt::NumberedError& e) {
            EXPECT_EQ(e.Number(), imaging::kerr::NoMemory);
        }
        EXPECT_EQ(p.Image(), before);
        EXPECT_EQ(p.ResolutionX(), dpiX);
        EXPECT_EQ(p.ResolutionY(), dpiY);
    }
}

TEST(RulerTicks, ThirtyMillimetresOverTwentyFourHundredTwips)
{
    const std::vector<RulerTick> t = RulerTicks(300, 2400, 30.0f);
    ASSERT_EQ(t.size(), 31u);  // the zero and 30 millimetres
    EXPECT_EQ(t[0].at, 300);
    EXPECT_TRUE(t[0].red);
    EXPECT_EQ(t[0].end, 0);
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[std::size_t(i)].at, 300 + 80 * i);
        // `end` is where the tick stops, so a smaller value means a longer tick: centimetres reach
        // 0, half centimetres 90, the others 135.
        const long end = i % 10 == 0 ? 0 : i % 5 == 0 ? 90 : 135;
        EXPECT_EQ(t[std::size_t(i)].end, end);
        EXPECT_EQ(t[std::size_t(i)].label, i % 10 == 0 ? i / 10 : -1);
        EXPECT_EQ(t[std::size_t(i)].red, i == 30);
    }
}

TEST(RulerTicks, StepFollowsTheWholeMillimetres)
{
    // The step is the length divided by the whole millimetres, not by the exact size: 3500 twips
    // for 35.5 mm gives 3500 / 35 = 100 a tick, and the last one lands on the end of the span.
    struct Case {
        long length;
        float sizeMM;
        std::size_t ticks;
        int probe;     // a tick
        long probeAt;  // where it stands (start 0)
        long lastAt;
    } cases[] = {
        {3700, 37.0f, 38, 10, 1000, 3700},
        {4700, 47.0f, 48, 40, 4000, 4700},
        {3500, 35.5f, 36, 35, 3500, 3500},  // 35 whole millimetres: the last tick still ends the span
        {1000, 100.0f, 101, 100, 1000, 1000},
        {1300, 0.5f, 2, 1, 1300, 1300},     // under a millimetre: the zero and the end only
        {0, 30.0f, 1, 0, 0, 0},             // nothing to span
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " twips for " << c.sizeMM << " mm");
        const std::vector<RulerTick> t = RulerTicks(0, c.length, c.sizeMM);
        ASSERT_EQ(t.size(), c.ticks);
        EXPECT_EQ(t[std::size_t(c.probe)].at, c.probeAt);
        EXPECT_EQ(t.back().at, c.lastAt);
        EXPECT_TRUE(t.back().red);
        EXPECT_EQ(t.back().end, 0);
    }
    // Labels count centimetres, so tick 100 reads 10. The closing tick of a span under a
    // millimetre carries none.
    EXPECT_EQ(RulerTicks(0, 1000, 100.0f)[100].label, 10);
    EXPECT_EQ(RulerTicks(0, 1300, 0.5f)[1].label, -1);
}

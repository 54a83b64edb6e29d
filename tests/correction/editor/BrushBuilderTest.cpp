// The arithmetic of the round brush: picture size, effective hardness, peak level, rings and
// their greys, and the softening passes.

#include "correction/editor/BrushBuilder.h"

#include <gtest/gtest.h>

using vt::editor::BrushPlan;
using vt::editor::PlanBrush;

TEST(BrushBuilder, WorkedValues)
{
    struct Case {
        int diameter, hardness, intensity;
        int side, effective, peak, rings;
        std::vector<int> firstLevels;
        int lastLevel, passes;
    };
    const std::vector<Case> cases = {
        {100, 50, 50, 110, 57, 128, 21, {6, 12, 18}, 128, 5},
        {20, 50, 50, 30, 57, 128, 4, {32, 64, 96, 128}, 128, 3},
        {2, 10, 100, 12, 23, 255, 1, {255}, 255, 0},
        {200, 100, 100, 210, 100, 255, 1, {255}, 255, 8},
        {100, -1, 50, 110, 100, 128, 1, {128}, 128, 0},  // the eraser: hard
    };
    for (const Case& c : cases) {
        const BrushPlan p = PlanBrush(c.diameter, c.intensity, c.hardness);
        SCOPED_TRACE(testing::Message() << c.diameter << ", " << c.hardness << ", " << c.intensity);
        EXPECT_EQ(p.Side, c.side);
        EXPECT_EQ(p.EffectiveHardness, c.effective);
        EXPECT_EQ(p.Peak, c.peak);
        EXPECT_EQ(p.Rings, c.rings);
        ASSERT_EQ(int(p.Levels.size()), c.rings);
        for (std::size_t i = 0; i < c.firstLevels.size(); ++i) EXPECT_EQ(p.Levels[i], c.firstLevels[i]) << "ring " << i + 1;
        EXPECT_EQ(p.Levels.back(), c.lastLevel);
        EXPECT_EQ(p.SoftenPasses, c.passes);
    }
}

TEST(BrushBuilder, PassesAreCountedInSinglePrecision)
{
    // A product just above a half in double precision is exactly a half in single precision,
    // which rounds to the even neighbour.
    for (int diameter = 30; diameter <= 39; ++diameter) {
        EXPECT_EQ(PlanBrush(diameter, 50, 10).SoftenPasses, 2) << diameter;
        EXPECT_EQ(PlanBrush(diameter, 50, 50).SoftenPasses, 4) << diameter;
        EXPECT_EQ(PlanBrush(diameter, 50, 90).SoftenPasses, 6) << diameter;
    }
    EXPECT_EQ(PlanBrush(40, 50, 25).SoftenPasses, 4);
    // More hardness, more passes; the most is 8.
    EXPECT_EQ(PlanBrush(100, 50, 10).SoftenPasses, 3);
    EXPECT_EQ(PlanBrush(100, 50, 100).SoftenPasses, 8);
}

TEST(BrushBuilder, SmallBrushesAreSoftenedLessOrNotAtAll)
{
    struct Case {
        int diameter, passes, value;
    };
    for (const Case c : {Case{2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 1, -50}, {6, 1, -60}, {7, 1, -70}, {14, 1, -140},
                         {15, 1, -150}, {19, 1, -190}, {20, 3, -200}, {99, 5, -990}, {100, 5, -1000}, {200, 5, -1000}}) {
        const BrushPlan p = PlanBrush(c.diameter, 50, 50);
        EXPECT_EQ(p.SoftenPasses, c.passes) << c.diameter;
        if (c.passes > 0) {
            EXPECT_EQ(p.SoftenValue, c.value) << c.diameter;
        }
    }
    // A hard brush is never softened, whatever its size.
    EXPECT_EQ(PlanBrush(4, 50, -1).SoftenPasses, 0);
    EXPECT_EQ(PlanBrush(150, 50, -1).SoftenPasses, 0);
}

TEST(BrushBuilder, TheLowestIntensity)
{
    const BrushPlan one = PlanBrush(100, 1, 50);
    EXPECT_EQ(one.Peak, 3);  // round(2.55)
    EXPECT_EQ(one.Levels.front(), 0);
    EXPECT_EQ(one.Levels.back(), 3);
    const BrushPlan none = PlanBrush(100, 0, 50);  // lighten and darken at intensity 1
    EXPECT_EQ(none.Peak, 0);
    EXPECT_EQ(none.Levels.back(), 0);
}

// Placement of the aiming frame from the format's proportion and the display's size.

#include "workspace/FramePlacement.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vt {
std::ostream& operator<<(std::ostream& os, const FrameRect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}
}  // namespace vt

namespace {

using vt::ComputeFramePlacement;
using vt::FramePlacementInput;
using vt::FrameRect;

// Proportions of the built-in formats, computed in 32-bit floats as the table holds them.
const float k30x40 = 30.0f / 40.0f;
const float k37x47 = 37.0f / 47.0f;
const float k40x60 = 40.0f / 60.0f;

struct NewFrameCase {
    const char* label;
    float fitAspect;
    float formatAspect;
    double width, height;  // the display, inner and outer alike
    FrameRect expected;
};

class NewFrame : public ::testing::TestWithParam<NewFrameCase> {};

TEST_P(NewFrame, IsSixtyPercentOfTheDisplayCentred)
{
    const NewFrameCase& c = GetParam();
    FramePlacementInput in;
    in.fitAspect = c.fitAspect;
    in.formatAspect = c.formatAspect;
    in.innerWidth = in.outerWidth = c.width;
    in.innerHeight = in.outerHeight = c.height;
    EXPECT_EQ(ComputeFramePlacement(in), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NewFrame,
    ::testing::Values(
        // Equal proportions take the height branch; 1066.5 rounds to 1066.
        NewFrameCase{"PortraitEqual", 0.75f, k30x40, 4000, 5333, {800, 1066, 2400, 3200}},
        NewFrameCase{"Landscape30x40", 1.5f, k30x40, 6000, 4000, {2100, 800, 1800, 2400}},
        NewFrameCase{"Narrow30x40", 0.6f, k30x40, 3000, 5000, {600, 1300, 1800, 2400}},
        // The other built-in formats in the same two displays; 2055.5 rounds to 2056.
        NewFrameCase{"Landscape37x47", 1.5f, k37x47, 6000, 4000, {2056, 800, 1889, 2400}},
        NewFrameCase{"Landscape40x60", 1.5f, k40x60, 6000, 4000, {2200, 800, 1600, 2400}},
        NewFrameCase{"Narrow37x47", 0.6f, k37x47, 3000, 5000, {600, 1357, 1800, 2286}},
        NewFrameCase{"Narrow40x60", 0.6f, k40x60, 3000, 5000, {600, 1150, 1800, 2700}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FramePlacement, KeptFrameTakesTheFormatProportionWhereItStands)
{
    FramePlacementInput in;
    in.keepLastFrame = true;
    in.current = {500, 400, 2000, 1234};
    in.fitAspect = 1.5f;
    in.formatAspect = k30x40;
    in.innerWidth = in.outerWidth = 6000;
    in.innerHeight = in.outerHeight = 4000;
    EXPECT_EQ(ComputeFramePlacement(in), (FrameRect{500, 400, 2000, 2667}));

    // Exactly touching the bottom edge still fits.
    in.outerHeight = 400 + 2667;
    EXPECT_EQ(ComputeFramePlacement(in), (FrameRect{500, 400, 2000, 2667}));
}

TEST(FramePlacement, KeptFrameThatNoLongerFitsIsReplaced)
{
    FramePlacementInput in;
    in.keepLastFrame = true;
    in.current = {500, 400, 2000, 1500};
    in.fitAspect = 4.0f / 3.0f;
    in.formatAspect = k30x40;
    in.innerWidth = in.outerWidth = 4000;
    in.innerHeight = in.outerHeight = 3000;  // 400 + 2667 reaches below it
    EXPECT_EQ(ComputeFramePlacement(in), (FrameRect{1325, 600, 1350, 1800}));

    // Too wide: the outer width decides.
    in.current = {2500, 0, 2000, 100};
    in.outerHeight = 10000;
    EXPECT_EQ(ComputeFramePlacement(in), (FrameRect{1325, 600, 1350, 1800}));

    // The remembered width of a fresh window never fits: the first photo gets a new frame.
    in.current = {0, 0, 1440000, 0};
    EXPECT_EQ(ComputeFramePlacement(in), (FrameRect{1325, 600, 1350, 1800}));
}

TEST(FramePlacement, KeepingIsIgnoredWhenSwitchedOff)
{
    FramePlacementInput in;
    in.current = {10, 10, 100, 100};
    in.fitAspect = 1.5f;
    in.formatAspect = k30x40;
    in.innerWidth = in.outerWidth = 6000;
    in.innerHeight = in.outerHeight = 4000;
    EXPECT_EQ(ComputeFramePlacement(in), (FrameRect{2100, 800, 1800, 2400}));
}

TEST(FramePlacement, ZeroFormatProportionIsADivisionByZero)
{
    FramePlacementInput in;
    in.formatAspect = 0;
    in.fitAspect = -1;  // width branch divides by the proportion
    in.innerWidth = in.outerWidth = 3000;
    in.innerHeight = in.outerHeight = 3000;
    try {
        ComputeFramePlacement(in);
        FAIL() << "no error";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), vt::err::DivisionByZero);
    }
    in.keepLastFrame = true;
    in.fitAspect = 1;
    EXPECT_THROW(ComputeFramePlacement(in), vt::NumberedError);
}

TEST(FramePlacement, HeadFactorsOfTheBuiltInFormats)
{
    struct Case {
        float height;
        std::int16_t a, b, c;
        float top, oval, eye;
    };
    for (const Case& c : {Case{40, 4, 20, 10, 0.1f, 0.5f, 0.25f}, Case{47, 5, 24, 12, 5.0f / 47, 24.0f / 47, 12.0f / 47},
                          Case{60, 6, 29, 15, 0.1f, 29.0f / 60, 0.25f}}) {
        const vt::HeadFactors f = vt::FormatHeadFactors(c.height, c.a, c.b, c.c);
        EXPECT_EQ(f.ovalTop, c.top) << c.height;
        EXPECT_EQ(f.ovalHeight, c.oval) << c.height;
        EXPECT_EQ(f.eyeLine, c.eye) << c.height;
    }
    EXPECT_THROW(vt::FormatHeadFactors(0, 1, 2, 3), vt::NumberedError);
}

}  // namespace

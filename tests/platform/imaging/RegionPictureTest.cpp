// The region's picture of the imaging control and colour planes that keep the region.

#include "imaging/LeadControl.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;

namespace {

// Spans are half-open, x1 being the first column outside, so a span from 3 to 7 counts 4 pixels.
// An empty region has no rows and gives 0.
long PixelCount(const Region& r)
{
    long n = 0;
    for (int y = r.FirstRow(); y < r.FirstRow() + r.RowCount(); ++y)
        for (const auto& s : r.Row(y)) n += s.x1 - s.x0;
    return n;
}

class RegionPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTwipsPerPixel(15);
        lead.SetUnit(kUnitPixels);
        lead.SetBitmap(Gradient(20, 10));
    }
    LeadControl lead;
};

TEST_F(RegionPicture, IsTheBoundingBoxWithTheRegionMovedAlong)
{
    // An ellipse cut by the right edge of the picture.
    lead.SetEllipseRegion(14, 2, 8, 6, 1);
    const Picture part = lead.RegionPicture();
    const QRect box = lead.Picture().GetRegion()->Bounds();
    // The ellipse would reach from column 14 to 22, but the picture ends at 20, which leaves 6 of
    // its 8 columns.
    ASSERT_EQ(box, QRect(14, 2, 6, 6));
    ASSERT_EQ(part.Width(), 6);
    ASSERT_EQ(part.Height(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(part, x, y), At(lead.Picture(), 14 + x, 2 + y)) << x << "," << y;
    ASSERT_TRUE(part.HasRegion());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(part.GetRegion()->Contains(x, y), lead.Picture().GetRegion()->Contains(14 + x, 2 + y));
    // The control keeps its picture and region.
    EXPECT_EQ(lead.Picture().Width(), 20);
    EXPECT_TRUE(lead.HasRegion());
}

TEST_F(RegionPicture, IsEmptyWithoutARegionOrWithoutItsPixels)
{
    EXPECT_TRUE(lead.RegionPicture().IsEmpty());
    // The region lies wholly outside the 20 x 10 picture. It still counts as set, yet it covers no
    // pixel to copy.
    lead.SetEllipseRegion(30, 30, 6, 6, 1);
    EXPECT_TRUE(lead.HasRegion());
    EXPECT_TRUE(lead.RegionPicture().IsEmpty());
}

TEST_F(RegionPicture, PlanesKeepTheRegionSoHistogramsCountOnlyItsPixels)
{
    lead.SetEllipseRegion(3, 1, 9, 7, 1);
    LeadControl work;
    work.SetBitmap(lead.RegionPicture());
    const long inside = PixelCount(*work.Picture().GetRegion());
    // Makes the comparison below meaningful: if the region filled its whole box, a histogram that
    // ignored it would give the same count.
    ASSERT_LT(inside, long(work.Picture().Width()) * work.Picture().Height());
    work.ColorSeparate(0);
    for (int p = 0; p < 3; ++p) {
        LeadControl plane;
        plane.SetBitmap(work.ColorPlanes(p));
        plane.GetHistogram(0);
        long counted = 0;
        // Each counted pixel falls into one of the 256 levels, so the sum is the number of pixels
        // the histogram looked at, whatever their values in this plane.
        for (int v = 0; v < 256; ++v) counted += plane.HistogramTable(v);
        EXPECT_EQ(counted, inside) << p;
    }
}

}  // namespace

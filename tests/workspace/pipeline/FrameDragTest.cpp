#include "workspace/FrameDrag.h"

#include "imaging/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt::workspace;
using imaging::Picture;

namespace {

PhotoFormatRecord Format30x40()
{
    PhotoFormatRecord f;
    f.Name = QStringLiteral("30x40");
    f.Width = 30;
    f.Height = 40;
    f.A = 4;
    f.B = 20;
    f.C = 10;
    ComputeDerivedFields(f);
    return f;
}

constexpr double kDisplayW = 6000, kDisplayH = 5000;
const FrameRect kFrame{1000, 500, 2400, 3200};

double EyeLine(const FrameRect& f, const PhotoFormatRecord& fmt)
{
    return f.Top + fmt.EyeLineFactor / 2 * f.Height;
}

TEST(FrameResize, GrowsAboutTheCentreWithTheEyeLineHeld)
{
    const PhotoFormatRecord fmt = Format30x40();
    ASSERT_FLOAT_EQ(fmt.Aspect, 0.75f);
    ASSERT_NEAR(fmt.EyeLineFactor, 0.7, 1e-6);
    struct Case {
        long pressX;
        long dx;
    } cases[] = {
        {3300, 100},   // pressed right of the centre, moved right
        {1500, -100},  // pressed left of the centre, moved left
        {2200, -100},  // pressed on the centre line: the left-hand rule
    };
    for (const Case& c : cases) {
        const auto r = ResizedFrame(kFrame, c.pressX, c.dx, fmt, kDisplayW, kDisplayH);
        ASSERT_TRUE(r) << c.pressX;
        EXPECT_EQ(*r, (FrameRect{900, 407, 2600, 3467})) << c.pressX;
        EXPECT_NEAR(EyeLine(*r, fmt), 1620, 0.5);
        EXPECT_DOUBLE_EQ(EyeLine(kFrame, fmt), 1620);
    }
}

TEST(FrameResize, ShrinksWhenDraggedTowardsTheCentre)
{
    const auto r = ResizedFrame(kFrame, 2200, 100, Format30x40(), kDisplayW, kDisplayH);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (FrameRect{1100, 593, 2200, 2933}));
}

TEST(FrameResize, RefusesTooSmallOrOutsideTheDisplay)
{
    const PhotoFormatRecord fmt = Format30x40();
    struct Case {
        const char* what;
        FrameRect frame;
        long pressX, dx;
        double w, h;
    } cases[] = {
        {"narrower than 100", {1000, 500, 300, 400}, 1200, -101, kDisplayW, kDisplayH},
        {"left edge past 0", {50, 500, 2400, 3200}, 2000, 60, kDisplayW, kDisplayH},
        {"right edge past the display", {1000, 500, 2400, 3200}, 3300, 100, 3450, kDisplayH},
        {"bottom past the display", {1000, 500, 2400, 3200}, 3300, 100, kDisplayW, 3870},
        {"top past 0", {1000, 40, 2400, 3200}, 3300, 100, kDisplayW, kDisplayH},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ResizedFrame(c.frame, c.pressX, c.dx, fmt, c.w, c.h)) << c.what;
    // Just inside: accepted.
    EXPECT_TRUE(ResizedFrame(kFrame, 3300, 100, fmt, 3500, 3874));
}

TEST(FrameMove, StopsFlushWithTheEdges)
{
    struct Case {
        long dx, dy;
        long left, top;
    } cases[] = {
        {300, -200, 1300, 300},
        {-1500, -900, 0, 0},        // past the left and top edges: at 0
        {5000, 5000, 3600, 1800},   // past the right and bottom edges: flush with them
        {2600, 1300, 3600, 1800},   // exactly flush
    };
    for (const Case& c : cases) {
        const FrameRect r = MovedFrame(kFrame, c.dx, c.dy, kDisplayW, kDisplayH);
        EXPECT_EQ(r, (FrameRect{c.left, c.top, 2400, 3200})) << c.dx << "," << c.dy;
    }
}

TEST(FrameHover, EdgesCountAsInside)
{
    EXPECT_TRUE(InsideFrame(kFrame, 1000, 500));
    EXPECT_TRUE(InsideFrame(kFrame, 3400, 3700));
    EXPECT_FALSE(InsideFrame(kFrame, 999.5, 600));
    EXPECT_FALSE(InsideFrame(kFrame, 2000, 3700.5));
}

// A photo with a red square centred at (cx, cy) on grey.
Picture PhotoWithMark(int w, int h, int cx, int cy)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    for (int y = cy - 15; y <= cy + 15; ++y)
        for (int x = cx - 15; x <= cx + 15; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    return Picture(img);
}

// What the display shows: the source turned by the tilt, then resampled to the display.
Picture DisplayedOf(const Picture& source, int tilt, int width, int height)
{
    Picture shown = source;
    if (tilt) imaging::RotateBitmap(shown, tilt * 100, 0, 0xFFFFFF);
    imaging::ResizeBitmap(shown, width, height, imaging::kResizeResample);
    return shown;
}

TEST(Trim, CutsTheFullResolutionPhotoWhereTheFrameStands)
{
    const int W = 800, H = 600, scale = 4;
    for (int tilt : {0, 12, -20}) {
        // The mark lies off the centre; after a clockwise turn it stands elsewhere.
        const double rad = tilt * M_PI / 180;
        const double mx = 560, my = 200;
        const double cx = W / 2.0 + (mx - W / 2.0) * std::cos(rad) - (my - H / 2.0) * std::sin(rad);
        const double cy = H / 2.0 + (mx - W / 2.0) * std::sin(rad) + (my - H / 2.0) * std::cos(rad);
        const Picture source = PhotoWithMark(W, H, int(mx), int(my));
        const Picture shown = DisplayedOf(source, tilt, W / scale, H / scale);
        // The operator frames the mark on the display.
        const QRectF frame(cx / scale - 10, cy / scale - 10, 20, 20);
        ASSERT_EQ(qRed(shown.Image().pixel(int(cx / scale), int(cy / scale))), 255) << tilt;

        const TrimmedPhoto t = TrimToFrame(source, tilt, frame, shown.Width());
        EXPECT_DOUBLE_EQ(t.trimScale, scale);
        EXPECT_EQ(t.picture.Width(), 80);
        EXPECT_EQ(t.picture.Height(), 80);
        const QRgb centre = t.picture.Image().pixel(40, 40);
        EXPECT_EQ(centre, qRgb(255, 0, 0)) << tilt;
        if (tilt == 0) {
            // ... and at tilt 0 it is exactly the source's pixels under the scaled frame.
            EXPECT_EQ(t.picture.Image(), source.Image().copy(int(std::nearbyint(frame.left() * scale)),
                                                             int(std::nearbyint(frame.top() * scale)), 80, 80));
        }
    }
}

}  // namespace

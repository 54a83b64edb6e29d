/*
 * Drives LeadControl and LeadDialog the way a program would: set a picture, change units, regions
 * or paint settings, then check both the stored pixels and what the widget draws. The Control
 * tests depend on the process-wide twips setting that the fixture renews before each one, and many
 * expected values are pixel counts times 15. What appears on screen is read by grabbing the
 * widget, which lets a test tell a display effect from a change to the picture. The Dialogs tests
 * open no real window: a PrompterScope is first given the answers in order, and its log then shows
 * what each dialog asked for.
 */
#include "imaging/Fitting.h"
#include "imaging/KitErrors.h"
#include "imaging/LeadControl.h"
#include "imaging/LeadDialog.h"
#include "imaging/Transform.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;

namespace {

// Every test here works at 15 twips per pixel, as a 96-dpi screen gives.
class Control : public ::testing::Test {
protected:
    // 1440 twips per inch divided by 96 dpi gives 15. The value is global, so it is set again
    // before each test.
    void SetUp() override { SetTwipsPerPixel(15); }
};

}  // namespace

TEST_F(Control, BitmapAssignmentCopiesAndZeroFrees)
{
    LeadControl a, b;
    EXPECT_EQ(a.Bitmap(), 0);
    a.SetBitmap(Flat(4, 4, 0x102030));
    EXPECT_NE(a.Bitmap(), 0);
    // Assigning one control to another has to give b pixels of its own; the fill that follows
    // would otherwise show up in a as well.
    b.SetBitmap(a);
    b.FillBitmap(0xffffff);
    EXPECT_EQ(At(a.Picture(), 0, 0), 0x102030u);  // the source keeps its picture
    EXPECT_EQ(At(b.Picture(), 0, 0), 0xffffffu);
    EXPECT_NE(a.Bitmap(), b.Bitmap());
    a.FreeBitmap();
    EXPECT_EQ(a.Bitmap(), 0);
    EXPECT_EQ(ErrorOf([&] { a.RotateBitmap(9000, 0, 0); }), kerr::InvalidOperation);
}

TEST_F(Control, UnitSettingSwitchesBetweenTwipsAndPixels)
{
    LeadControl c;
    c.SetBitmap(Gradient(40, 20));
    EXPECT_EQ(c.Unit(), kUnitTwips);
    // 40 pixels times 15 twips; twips are the unit of a new control.
    EXPECT_DOUBLE_EQ(c.BitmapWidth(), 600);
    c.TrimBitmap(150, 75, 300, 150);  // twips: 10, 5, 20, 10 pixels
    EXPECT_EQ(c.Picture().Width(), 20);
    EXPECT_EQ(c.Picture().Height(), 10);
    c.SetUnit(kUnitPixels);
    EXPECT_DOUBLE_EQ(c.BitmapWidth(), 20);
    c.ResizeBitmap(5, 4, 0);
    EXPECT_EQ(c.Picture().Width(), 5);
    EXPECT_EQ(ErrorOf([&] { c.SetUnit(2); }), kerr::InvalidParameter);
}

TEST_F(Control, FitLeadInFrameCentresOnTheLimitingSide)
{
    struct Case {
        int pw, ph;
        FitArea area;
        double left, top, width, height;
        float aspect;
    };
    // The tighter side fills the area and the other is centred. For 3000 x 4000 in a 6000 square,
    // the width is 6000 * 0.75 = 4500 and the left edge 100 + (6000 - 4500) / 2 = 850. The third
    // case has a wide area, so a square picture becomes 1500 x 1500, starting at 750.
    const Case cases[] = {
        {3000, 4000, {100, 200, 6000, 6000}, 850, 200, 4500, 6000, 0.75f},
        {4000, 3000, {100, 200, 6000, 6000}, 100, 950, 6000, 4500, 4.0f / 3.0f},
        {3000, 3000, {0, 0, 3000, 1500}, 750, 0, 1500, 1500, 1.0f},
    };
    for (const Case& c : cases) {
        LeadControl lead;
        lead.SetBitmap(CreateBitmap(c.pw, c.ph, 8));
        FitLeadInFrame(lead, c.area);
        EXPECT_DOUBLE_EQ(lead.Left(), c.left) << c.pw;
        EXPECT_DOUBLE_EQ(lead.Top(), c.top) << c.pw;
        EXPECT_DOUBLE_EQ(lead.Width(), c.width) << c.pw;
        EXPECT_DOUBLE_EQ(lead.Height(), c.height) << c.pw;
        // gFitAspect is a global that the call leaves behind: picture width over height.
        EXPECT_FLOAT_EQ(gFitAspect, c.aspect);
    }
    LeadControl lead;
    lead.SetBitmap(Flat(3, 4, 0));
    // A zero height must raise an error; which number it carries is left open.
    EXPECT_NE(ErrorOf([&] { FitLeadInFrame(lead, {0, 0, 100, 0}); }), 0);
}

TEST_F(Control, ResizeToFitFillsTheBoxOnTheLimitingSide)
{
    struct Case {
        float maxW, maxH;
        int w, h;
    };
    const Case cases[] = {
        {4000, 4000, 3000, 4000},  // box wider: the height fits
        {2000, 4000, 2000, 2667},  // box narrower: the width fits, 2666.67 rounds
        {1500, 2000, 1500, 2000},  // same proportions: the width branch, exact
    };
    for (const Case& c : cases) {
        LeadControl lead;
        lead.SetBitmap(CreateBitmap(3000, 4000, 8));
        ResizeToFit(lead, kUnitPixels, c.maxW, c.maxH, 0);
        EXPECT_EQ(lead.Picture().Width(), c.w) << c.maxW;
        EXPECT_EQ(lead.Picture().Height(), c.h) << c.maxW;
        EXPECT_EQ(lead.Unit(), kUnitTwips);  // put back
    }
    LeadControl twips;
    twips.SetBitmap(Flat(40, 20, 0));
    // 300 twips are 20 pixels, and the 40-pixel width is the limiting side, so the picture is
    // halved to 20 x 10.
    ResizeToFit(twips, kUnitTwips, 300, 300, 0);  // 20 x 20 pixels of room
    EXPECT_EQ(twips.Picture().Width(), 20);
    EXPECT_EQ(twips.Picture().Height(), 10);

    LeadControl empty;
    // A control without a picture is passed over silently: no error, and still no picture
    // afterwards.
    EXPECT_EQ(ErrorOf([&] { ResizeToFit(empty, kUnitPixels, 10, 10, 0); }), 0);
    EXPECT_EQ(empty.Bitmap(), 0);

    LeadControl bad;
    bad.SetBitmap(Flat(4, 4, 0));
    // The control's unit differs from the one passed in, so the last check can tell that the unit
    // is put back even when the call fails.
    bad.SetUnit(kUnitPixels);
    EXPECT_EQ(ErrorOf([&] { ResizeToFit(bad, kUnitTwips, 0, 0, 0); }), kResizeToFitFailed);
    EXPECT_EQ(bad.Unit(), kUnitPixels);
}

TEST_F(Control, OverlayFrameAndMouseEventsUseTheUnit)
{
    LeadControl c;
    c.resize(200, 100);
    c.SetBitmap(Flat(200, 100, 0x808080));
    c.SetFrameRect(300, 450, 1500, 600);
    c.SetFrameVisible(true);
    EXPECT_DOUBLE_EQ(c.FrameLeft(), 300);
    EXPECT_DOUBLE_EQ(c.FrameHeight(), 600);
    // Setting one edge moves the frame and keeps its size, as the width check below confirms.
    c.SetFrameLeft(600);
    c.SetFrameTop(0);
    EXPECT_DOUBLE_EQ(c.FrameLeft(), 600);
    EXPECT_DOUBLE_EQ(c.FrameTop(), 0);
    EXPECT_DOUBLE_EQ(c.FrameWidth(), 1500);
    // The widget is 200 pixels wide, and 200 * 15 = 3000 twips.
    EXPECT_DOUBLE_EQ(c.InnerWidth(), 3000);

    struct Event {
        int button, shift;
        double x, y;
    };
    std::vector<Event> down, move;
    QObject::connect(&c, &LeadControl::MouseDown, [&](int b, int s, double x, double y) { down.push_back({b, s, x, y}); });
    QObject::connect(&c, &LeadControl::MouseMove, [&](int b, int s, double x, double y) { move.push_back({b, s, x, y}); });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    // sendEvent delivers the event before it returns, so the lambda has already stored it when the
    // size is checked.
    QCoreApplication::sendEvent(&c, &press);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].button, 1);
    EXPECT_EQ(down[0].shift, 1);
    EXPECT_DOUBLE_EQ(down[0].x, 150);
    EXPECT_DOUBLE_EQ(down[0].y, 300);
    c.SetUnit(kUnitPixels);
    // Qt gives a move event no button of its own, just the set of those held down. The 2 expected
    // below must therefore come from the held right button.
    QMouseEvent motion(QEvent::MouseMove, QPointF(7, 8), QPointF(7, 8), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &motion);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].button, 2);
    EXPECT_DOUBLE_EQ(move[0].x, 7);
}

TEST_F(Control, ShowsTheSourceRectangleInTheDisplayRectangle)
{
    LeadControl c;
    c.resize(20, 20);
    // Left half red, right half blue.
    Picture pic = Flat(10, 10, 0xff0000);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x) pic.Pixels().setPixel(x, y, qRgb(0, 0, 255));
    c.SetBitmap(pic);
    c.SetSourceRect(QRect(5, 0, 5, 10));  // only the blue half
    c.SetDisplayRect(QRect(0, 0, 20, 20));
    const QImage shown = c.grab().toImage();
    EXPECT_EQ(shown.pixel(2, 2) & 0xffffffu, 0x0000ffu);
    EXPECT_EQ(shown.pixel(18, 18) & 0xffffffu, 0x0000ffu);
    // Assigning a picture resets both rectangles. If the 20 x 20 display rectangle survived, x = 8
    // on screen would show source column 4, which is red, and the last check would fail.
    c.SetBitmap(pic);  // a new picture shows whole again, 1:1
    const QImage whole = c.grab().toImage();
    EXPECT_EQ(whole.pixel(1, 1) & 0xffffffu, 0xff0000u);
    EXPECT_EQ(whole.pixel(8, 1) & 0xffffffu, 0x0000ffu);
}

TEST_F(Control, PaintIntensityDarkensOnlyWhatIsShown)
{
    LeadControl c;
    c.resize(4, 4);
    c.SetBitmap(Flat(4, 4, 0x808080));
    // A region limits the kit's own intensity change, never the display brightness.
    c.SetRectRegion(0, 0, 15, 15, 1);
    const long id = c.Bitmap();
    c.SetPaintIntensity(-250);  // 255 x -250 / 1000 = -63.75: 64 levels darker
    EXPECT_EQ(c.PaintIntensity(), -250);
    const QImage dark = c.grab().toImage();
    EXPECT_EQ(dark.pixel(0, 0) & 0xffffffu, 0x404040u);
    EXPECT_EQ(dark.pixel(3, 3) & 0xffffffu, 0x404040u);
    EXPECT_EQ(At(c.Picture(), 0, 0), 0x808080u);  // the picture is untouched
    EXPECT_EQ(c.Bitmap(), id);

    // Writing to the picture shows the new pixels with the same brightness.
    c.MutablePicture().Pixels().fill(qRgb(200, 100, 50));
    c.Repaint();
    // Each channel drops by 64 and stops at 0: 200 becomes 136 (0x88), 100 becomes 36 (0x24), 50
    // becomes 0.
    EXPECT_EQ(c.grab().toImage().pixel(1, 1) & 0xffffffu, 0x882400u);

    c.SetPaintIntensity(0);
    EXPECT_EQ(c.grab().toImage().pixel(1, 1) & 0xffffffu, 0xc86432u);
    // A refused value must leave the earlier setting in force, here 0.
    EXPECT_EQ(ErrorOf([&] { c.SetPaintIntensity(1001); }), kerr::InvalidParameter);
    EXPECT_EQ(c.PaintIntensity(), 0);
}

TEST_F(Control, PaintContrastFollowsTheBrightnessOnScreenOnly)
{
    struct Case {
        int intensity, contrast;
        unsigned shown;  // level of a grey 100 on screen
    };
    // Contrast 500 doubles the distance from 127.5, -500 halves it; the brightness comes first
    // (100 + 51 = 151, then 174.5), so the order shows.
    for (const Case c : {Case{0, 500, 72}, Case{0, -500, 114}, Case{200, 500, 174}, Case{200, 0, 151}, Case{0, 0, 100}}) {
        LeadControl v;
        v.resize(4, 4);
        v.SetBitmap(Flat(4, 4, 0x646464));
        const long id = v.Bitmap();
        v.SetPaintIntensity(c.intensity);
        v.SetPaintContrast(c.contrast);
        EXPECT_EQ(v.PaintContrast(), c.contrast);
        const unsigned level = v.grab().toImage().pixel(2, 2) & 0xffu;
        // Contrast 500 on grey 100 gives 127.5 - 27.5 * 2 = 72.5, shown as 72, and -500 gives
        // 113.75, shown as 114. With contrast applied first, the third case would come to 72.5 +
        // 51 = 123.5 instead of 174.5.
        EXPECT_EQ(level, c.shown) << c.intensity << " " << c.contrast;
        EXPECT_EQ(At(v.Picture(), 2, 2), 0x646464u);
        EXPECT_EQ(v.Bitmap(), id);
    }
    LeadControl v;
    // The lower limit itself is accepted; one step further is refused and leaves it in place.
    v.SetPaintContrast(-1000);
    EXPECT_EQ(ErrorOf([&] { v.SetPaintContrast(-1001); }), kerr::InvalidParameter);
    EXPECT_EQ(v.PaintContrast(), -1000);
}

// A live preview loads and turns frame after frame of one size: each frame is shown as
// itself (never a copy left from the frame before), and pixels someone still holds are
// never written over by the next frame.
TEST_F(Control, FramesOfOneSizeShowThemselvesAndLeaveHeldPicturesAlone)
{
    // Encodes a one-colour 8 x 6 frame. A flat grey survives JPEG almost exactly, so the checks
    // below can allow a single level of error.
    auto jpeg = [](QRgb colour) {
        QImage frame(8, 6, QImage::Format_RGB32);
        frame.fill(colour);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        frame.save(&out, "JPEG", 100);
        return bytes;
    };
    const QByteArray grey = jpeg(qRgb(128, 128, 128)), light = jpeg(qRgb(192, 192, 192));
    LeadControl c;
    // The frame's size after a quarter turn, so it fills the widget.
    c.resize(6, 8);
    c.SetPaintIntensity(-250);  // 64 levels darker on screen
    std::vector<std::pair<imaging::Picture, unsigned>> held;
    // Neighbouring frames differ by 64 levels, so a stale frame on screen falls far outside the
    // tolerance of 1.
    for (const auto& [bytes, level] : {std::pair{grey, 128u}, {light, 192u}, {grey, 128u}, {light, 192u}}) {
        c.LoadFromMemory(bytes);
        // Holding the decoded frame makes the rotation work on pixels that someone else still
        // uses. The grey rounds skip this, so both situations occur.
        if (level == 192u) held.emplace_back(c.Picture(), level);  // the frame as decoded
        c.RotateBitmap(9000, 1, 0xFFFFFF);
        ASSERT_EQ(c.Picture().Width(), 6);
        EXPECT_NEAR(int(At(c.Picture(), 2, 2) & 0xffu), int(level), 1);
        EXPECT_NEAR(int(c.grab().toImage().pixel(2, 2) & 0xffu), int(level) - 64, 1);
        held.emplace_back(c.Picture(), level);
    }
    // Checked after the last frame, when later loads and turns have had their chance to overwrite
    // the earlier pixels.
    for (const auto& [picture, level] : held) EXPECT_NEAR(int(At(picture, 2, 2) & 0xffu), int(level), 1);
}

TEST_F(Control, PaintToDCConvertsTwipsToTheDevice)
{
    LeadControl c;
    c.SetBitmap(Flat(3, 3, 0x00ff00));
    QImage page(300, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);  // 300 dpi
    page.setDotsPerMeterY(11811);
    {
        QPainter p(&page);
        // At 300 dpi, 1440 twips are 300 pixels, so the target is x 30 to 179 and y 60 to 134. The
        // checks sit just inside and just outside those edges. The screen's 15 twips per pixel
        // must not be used here: it would put the left edge near 10.
        c.PaintToDC(p, 144, 288, 720, 360);  // 0.1 in, 0.2 in, 0.5 in x 0.25 in
    }
    EXPECT_EQ(page.pixel(31, 61) & 0xffffffu, 0x00ff00u);
    EXPECT_EQ(page.pixel(178, 133) & 0xffffffu, 0x00ff00u);
    EXPECT_EQ(page.pixel(28, 61) & 0xffffffu, 0xffffffu);
    EXPECT_EQ(page.pixel(182, 100) & 0xffffffu, 0xffffffu);
    EXPECT_EQ(page.pixel(100, 137) & 0xffffffu, 0xffffffu);
}

TEST_F(Control, TextIsMeasuredInTheUnitAndDrawnInsideItsBox)
{
    LeadControl c;
    c.SetBitmap(Flat(200, 60, 0xffffff));
    c.SetFontName("DejaVu Sans");
    c.SetFontSize(12);
    c.SetUnit(kUnitPixels);
    const double px = c.TextWidthOf("Подпись");
    const double hpx = c.TextHeightOf("Подпись");
    EXPECT_GT(px, 20);
    EXPECT_GT(hpx, 10);
    // Two words and a space should be about twice as wide; 1.8 leaves slack for font metrics.
    EXPECT_GT(c.TextWidthOf("Подпись Подпись"), px * 1.8);
    c.SetUnit(kUnitTwips);
    EXPECT_DOUBLE_EQ(c.TextWidthOf("Подпись"), px * 15);
    c.SetFontSize(24);
    // hpx was taken in pixels at size 12, so it is turned into twips first. Doubling the font size
    // should nearly double the height.
    EXPECT_GT(c.TextHeightOf("Подпись"), hpx * 15 * 1.6);

    c.SetUnit(kUnitPixels);
    c.SetFontSize(12);
    c.SetTextColor(0);
    c.SetTextRect(100, 0, 100, 60);
    // The text is far too wide for the 100-pixel box. No dark pixel may land left of x = 100,
    // while the right half has to show some.
    c.DrawTextOnBitmap("WWWWWWWWWWWWWWWWWWWWWWWW");
    int darkLeft = 0, darkRight = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(c.Picture().Image().pixel(x, y)) < 128) (x < 100 ? darkLeft : darkRight)++;
    EXPECT_EQ(darkLeft, 0);
    EXPECT_GT(darkRight, 20);
}

TEST_F(Control, RegionHandlesRestoreARectangleAsUndoDoes)
{
    LeadControl main, stored;
    main.SetUnit(kUnitPixels);
    stored.SetUnit(kUnitPixels);
    main.SetBitmap(Gradient(30, 20));
    // This copy must keep its pixels while main is painted over, as it is the reference for the
    // final comparison.
    const Picture before = main.Picture();
    main.SetEllipseRegion(5, 5, 10, 8, 1);
    main.SetEllipseRegion(12, 6, 10, 8, 4);
    const long handle = main.RegionHandle();
    // The ellipses span x 5 to 15 and 12 to 22. The region joins them, so it starts at 5 and is 17
    // wide.
    EXPECT_DOUBLE_EQ(main.RegionLeft(), 5);
    EXPECT_DOUBLE_EQ(main.RegionWidth(), 17);
    // Keep the rectangle under the region, paint over it, then paste it back in the region.
    stored.CreateBitmap(main.RegionWidth(), main.RegionHeight(), main.BitsPerPixel());
    // The new picture is black, so adding the source to it amounts to a copy of the rectangle.
    stored.CombineBitmaps(0, 0, main.RegionWidth(), main.RegionHeight(), main, main.RegionLeft(), main.RegionTop(),
                          kCombineAdd);
    // With the region set, the fill must stay inside it. Paint outside would not be repaired by
    // the paste below, and the final loop would find it.
    main.FillBitmap(0x00ff00);
    main.FreeRegion();
    EXPECT_EQ(At(main.Picture(), 10, 9), 0x00ff00u);
    // The handle outlives FreeRegion, so the same region can be set again, and its bounds then
    // give the place to paste.
    main.SetRegionFromHandle(handle, 0, 0, 1);
    main.CombineBitmaps(main.RegionLeft(), main.RegionTop(), main.RegionWidth(), main.RegionHeight(), stored, 0, 0,
                        kCombineCopy);
    LeadControl::DeleteRegionHandle(handle);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(At(main.Picture(), x, y), At(before, x, y)) << x << "," << y;
    // After deletion the handle is refused as a bad parameter.
    EXPECT_EQ(ErrorOf([&] { main.SetRegionFromHandle(handle, 0, 0, 1); }), kerr::InvalidParameter);
}

TEST_F(Control, ShapesAndColourKey)
{
    LeadControl shape;
    shape.SetUnit(kUnitPixels);
    shape.CreateBitmap(10, 10, 24);
    shape.SetShapeColours(0xffffff, 0xffffff);
    shape.SetShapeBox(0, 0, 10, 10);
    shape.DrawShape(5011);
    // At row 5 the triangle's slanted side runs near the middle, so (2,5) stays clear here, while
    // (8,5) stays clear for the mirrored shape 5009.
    EXPECT_EQ(At(shape.Picture(), 9, 9), 0xffffffu);  // right angle at the bottom right
    EXPECT_EQ(At(shape.Picture(), 0, 9), 0xffffffu);
    EXPECT_EQ(At(shape.Picture(), 0, 0), 0u);
    EXPECT_EQ(At(shape.Picture(), 2, 5), 0u);
    // A fresh black picture for the next shape. The colours and the box are not set again, so they
    // must outlast CreateBitmap.
    shape.CreateBitmap(10, 10, 24);
    shape.DrawShape(5009);
    EXPECT_EQ(At(shape.Picture(), 0, 9), 0xffffffu);
    EXPECT_EQ(At(shape.Picture(), 8, 5), 0u);
    shape.CreateBitmap(10, 10, 24);
    shape.DrawShape(7001);
    EXPECT_EQ(At(shape.Picture(), 5, 5), 0xffffffu);
    EXPECT_EQ(At(shape.Picture(), 0, 0), 0u);

    LeadControl costume, photo;
    costume.SetBitmap(RgbPicture(2, 1, {0xffffff, 0x0000ff}));
    costume.SetColorKey(0xffffff, 6);
    photo.SetBitmap(Flat(2, 1, 0x00ff00));
    photo.SetUnit(kUnitPixels);
    // The white source pixel matches the colour key and is skipped, leaving green; the blue one is
    // copied.
    photo.CombineBitmaps(0, 0, 2, 1, costume, 0, 0, kCombineCopy);
    EXPECT_EQ(At(photo.Picture(), 0, 0), 0x00ff00u);
    EXPECT_EQ(At(photo.Picture(), 1, 0), 0x0000ffu);
}

TEST_F(Control, PlanesRemapAndHistogramThroughTheControl)
{
    LeadControl c;
    c.SetBitmap(RgbPicture(2, 1, {0x102030, 0x405060}));
    c.ColorSeparate();
    LeadControl work;
    // Plane 0 is blue: raising it to full and merging turns 0x102030 into 0x1020ff, with red and
    // green unchanged.
    work.SetBitmap(c.ColorPlanes(0));
    work.ChangeIntensity(1000);
    c.SetColorPlanes(0, work.Picture());
    c.MergeColorPlanes();
    for (int p = 0; p < 3; ++p) c.FreeColorPlanes(p);
    EXPECT_EQ(At(c.Picture(), 0, 0), 0x1020ffu);
    for (int i = 0; i < 256; ++i) c.SetRemapTable(i, 255 - i);
    // The table inverts, but just red goes through it: 255 - 0x10 = 0xef.
    c.ApplyRemapTable(1);  // red only
    EXPECT_EQ(At(c.Picture(), 0, 0), 0xef20ffu);
    // Counts the green levels; the two pixels have 0x20 and 0x50, one each.
    c.GetHistogram(2);
    EXPECT_EQ(c.HistogramTable(0x20), 1);
    EXPECT_EQ(c.HistogramTable(0x50), 1);
}

TEST_F(Control, CreatedAtRunTimeByName)
{
    QWidget window;
    LeadControl* c = CreateLeadControl(&window, "PhLead1");
    EXPECT_EQ(window.findChild<LeadControl*>("PhLead1"), c);
    EXPECT_FALSE(c->isVisible());
    // A deleted Qt child removes itself from its parent, so the window will not delete it a second
    // time.
    delete c;
    EXPECT_EQ(window.findChild<LeadControl*>("PhLead1"), nullptr);
}

TEST(Dialogs, OpenReturnsPathAndBareNameAndCancelRaises20150)
{
    vt::test::PrompterScope prompts;
    // Answers are used up in the order given: a chosen path first, then std::nullopt for Cancel.
    prompts->ExpectOpenFile(QStringLiteral("/photos/day one/face.jpg")).ExpectOpenFile(std::nullopt);
    LeadDialog d;
    d.DialogTitle = "Открыть файл";
    // Descriptions and patterns alternate between the bars, giving three filters. The space after
    // the first description is trimmed, as the check on it shows.
    d.DialogFilter = "Все |*.*|JPEG|*.jpg|BMP|*.bmp";
    d.DialogFilterIndex = 1;
    d.DialogInitialFolder = "/photos";
    d.ShowOpenDialog(nullptr);
    EXPECT_EQ(d.DialogFileName, "/photos/day one/face.jpg");
    EXPECT_EQ(d.FileTitle(), "face.jpg");
    const auto& req = prompts->Log().at(0).file;
    EXPECT_EQ(req.title, "Открыть файл");
    ASSERT_EQ(req.filters.size(), 3u);
    EXPECT_EQ(req.filters[0].description, "Все");
    EXPECT_EQ(req.filters[1].patterns, "*.jpg");
    EXPECT_EQ(req.initialFolder, "/photos");
    EXPECT_EQ(ErrorOf([&] { d.ShowOpenDialog(nullptr); }), kerr::Cancelled);
}

TEST(Dialogs, SaveWritesTheChosenTypeAndCancelSavesNothing)
{
    vt::test::PrompterScope prompts;
    const QString jpg = TempPath("saved");
    // The chosen name has no extension. Answer 3 selects JPEG, so the dialog must add .jpg itself
    // and write a file with the JPEG signature checked below.
    prompts->ExpectSaveFile(jpg, 3).ExpectSaveFile(std::nullopt);
    const Picture pic = Gradient(8, 8);
    LeadDialog d;
    d.SetSavePicture(&pic);
    d.DialogTitle = "Сохранить как ...";
    d.SetDialogText(imaging::kSaveButtonText, "Сохранить");
    EXPECT_TRUE(d.ShowSaveDialog(nullptr));
    EXPECT_EQ(d.DialogFileName, jpg + ".jpg");
    EXPECT_EQ(d.FileTitle(), "saved.jpg");
    QFile f(jpg + ".jpg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(3).startsWith("\xFF\xD8\xFF"));
    const auto& req = prompts->Log().at(0).file;
    ASSERT_EQ(req.filters.size(), 5u);
    EXPECT_EQ(req.filters[0].description, "BMP 24 bit");
    EXPECT_EQ(req.filters[4].description, "TIFF");
    EXPECT_EQ(req.filterIndex, 0);
    EXPECT_EQ(req.labels.accept, "Сохранить");

    // Unlike the open and folder dialogs, a cancelled save returns false instead of raising. It
    // also clears the names left by the save before it.
    EXPECT_FALSE(d.ShowSaveDialog(nullptr));
    EXPECT_TRUE(d.DialogFileName.isEmpty());
    EXPECT_TRUE(d.FileTitle().isEmpty());
}

TEST(Dialogs, EachDialogShowsTheCaptionsSetForItsOwnNumbers)
{
    // The captions the program sets, by the kit's numbers: the open dialog's, the save dialog's
    // and the folder dialog's, and the Cancel button shared by all three.
    LeadDialog d;
    // Text 1 is the shared Cancel button. 340 and 348 to 350 belong to the open dialog, 362 to 365
    // to the save dialog, and 176, 178, 180 and 182 to the folder dialog.
    const std::pair<int, const char*> texts[] = {
        {1, "Отме&на"},        {340, "&Открыть"},     {348, "&Тип файлов"}, {349, "&Папка"},   {350, "&Имя файла"},
        {362, "&Сохранить"},   {363, "&Тип файла"},  {364, "&Папка:"},     {365, "&Имя:"},     {176, "Выбрано:"},
        {178, "Папка:"},       {180, "Тип файлов"},  {182, "Выбрать"}};
    for (const auto& [n, text] : texts) d.SetDialogText(n, QString::fromUtf8(text));
    const Picture pic = Gradient(4, 4);
    d.SetSavePicture(&pic);

    vt::test::PrompterScope prompts;
    // Cancelling all three is enough here, because the captions travel with the request and are
    // logged whatever the answer.
    prompts->ExpectOpenFile(std::nullopt).ExpectSaveFile(std::nullopt).ExpectFolder(std::nullopt);
    EXPECT_EQ(ErrorOf([&] { d.ShowOpenDialog(nullptr); }), kerr::Cancelled);
    EXPECT_FALSE(d.ShowSaveDialog(nullptr));
    EXPECT_EQ(ErrorOf([&] { d.ShowFolderDialog(nullptr); }), kerr::Cancelled);
    struct Want {
        const char *lookIn, *fileName, *fileType, *accept;
    };
    // The rows follow the order in which the dialogs were shown. Several captions differ by just a
    // colon or an ending, so a number used for the wrong dialog is still noticed.
    const Want want[] = {{"&Папка", "&Имя файла", "&Тип файлов", "&Открыть"},
                         {"&Папка:", "&Имя:", "&Тип файла", "&Сохранить"},
                         {"Папка:", "Выбрано:", "Тип файлов", "Выбрать"}};
    ASSERT_EQ(prompts->Log().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const ui::DialogLabels& l = prompts->Log()[i].file.labels;
        EXPECT_EQ(l.lookIn, QString::fromUtf8(want[i].lookIn)) << i;
        EXPECT_EQ(l.fileName, QString::fromUtf8(want[i].fileName)) << i;
        EXPECT_EQ(l.fileType, QString::fromUtf8(want[i].fileType)) << i;
        EXPECT_EQ(l.accept, QString::fromUtf8(want[i].accept)) << i;
        EXPECT_EQ(l.reject, QStringLiteral("Отме&на")) << i;
    }

    // Without captions of its own a dialog keeps Qt's.
    LeadDialog plain;
    prompts->ExpectFolder(std::nullopt);
    EXPECT_EQ(ErrorOf([&] { plain.ShowFolderDialog(nullptr); }), kerr::Cancelled);
    // The log goes on growing in the same scope, so the newest request is the last entry.
    const ui::DialogLabels& none = prompts->Log().back().file.labels;
    EXPECT_TRUE(none.lookIn.isEmpty() && none.fileName.isEmpty() && none.fileType.isEmpty() && none.accept.isEmpty() &&
                none.reject.isEmpty());
}

TEST(Dialogs, FolderCancelRaises20150)
{
    vt::test::PrompterScope prompts;
    prompts->ExpectFolder(QStringLiteral("/photos/out")).ExpectFolder(std::nullopt);
    LeadDialog d;
    d.ShowFolderDialog(nullptr);
    // The folder dialog returns its result in the same field as the file dialogs.
    EXPECT_EQ(d.DialogFileName, "/photos/out");
    EXPECT_EQ(ErrorOf([&] { d.ShowFolderDialog(nullptr); }), kerr::Cancelled);
}

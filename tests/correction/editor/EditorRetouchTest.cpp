// The retouching tools: the clone, blur and red-eye patches, the eyedropper, the fill, and the
// selections marked on the picture that the fill paints.

#include "PaintFixture.h"

#include "ScriptedPrompter.h"

#include "core/Numbers.h"

#include <QMouseEvent>
#include <QTest>

#include <cmath>

namespace {

// Every pixel different: red follows the column, green the row.
QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, (x * 3 + y * 5) & 255));
    return img;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent ev(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

// A left-button drag on the control through `points` (control pixels).
void Drag(QWidget* w, const std::vector<QPoint>& points)
{
    SendMouse(w, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < points.size(); ++i) SendMouse(w, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
}

constexpr int kAlt = 4;
constexpr int kCtrl = 2;

}  // namespace

class RetouchTest : public PaintTest {
protected:
    vt::test::PrompterScope prompts;

    // A hard clone brush at full intensity: the disc copies the source fully (diameter 40).
    frmEditor& CloneOn(const QImage& picture)
    {
        frmEditor& e = Open(picture);
        Tool(e, 2, 40, 100, -1);
        EXPECT_EQ(qRed(e.LeadBrushXORTemp->Picture().Image().pixel(int(e.BrushHalfWidth), int(e.BrushHalfHeight))), 255);
        return e;
    }
    // Alt and a click: the clone's source.
    static void PickSource(frmEditor& e, int x, int y)
    {
        Down(e, x, y, 1, kAlt);
        Up(e, x, y);
    }
    // The 7 x 7 pixels around (x, y) of `img` equal those around (sx, sy) of `from`.
    static void ExpectCopied(const QImage& img, int x, int y, const QImage& from, int sx, int sy, const char* what)
    {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                ASSERT_EQ(img.pixel(x + dx, y + dy), from.pixel(sx + dx, sy + dy)) << what << " at " << x + dx << "," << y + dy;
    }
};

// ---- Clone ----

TEST_F(RetouchTest, AltAloneOrCtrlAlonePicksTheSourceAndOtherModifiersOrNoSourceShowTheMessage)
{
    const QImage start = Gradient(200, 150);
    frmEditor& e = CloneOn(start);
    // No source yet: the message, naming Alt and Ctrl, nothing painted.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Нажмите клавишу Alt (или Ctrl) и щелкните"));
    Down(e, 100, 70);
    Up(e, 100, 70);
    EXPECT_FALSE(e.CloneSourceSet);
    // Alt alone, then Ctrl alone, picks and paints nothing.
    PickSource(e, 40, 40);
    EXPECT_TRUE(e.CloneSourceSet);
    EXPECT_EQ(e.CloneSourceLeft, 40 - e.BrushHalfWidth);
    Down(e, 60, 50, 1, kCtrl);
    Up(e, 60, 50);
    EXPECT_EQ(e.CloneSourceLeft, 60 - e.BrushHalfWidth);
    EXPECT_EQ(e.CloneSourceTop, 50 - e.BrushHalfHeight);
    EXPECT_EQ(Main(e), start);
    EXPECT_EQ(e.UndoCount, 0);
    // Alt+Shift, Shift, Ctrl+Alt, Ctrl+Shift with a source: the message, no new source, nothing painted.
    for (int shift : {5, 1, 6, 3}) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Прежде чем клонировать"));
        Down(e, 120, 90, 1, shift);
        Up(e, 120, 90);
        EXPECT_EQ(e.CloneSourceLeft, 60 - e.BrushHalfWidth) << shift;
        EXPECT_EQ(Main(e), start) << shift;
    }
    ASSERT_EQ(prompts->Log().size(), 5u);
    EXPECT_EQ(prompts->Log().front().icon, ui::MsgIcon::Critical);
    // Choosing another tool forgets the source.
    e.SetToolValue(5);
    e.SetToolValue(2);
    EXPECT_FALSE(e.CloneSourceSet);
}

TEST_F(RetouchTest, ACtrlClickOnThePictureWithTheMousePicksTheSourceAndTheNextStrokeCopiesIt)
{
    // Window managers keep Alt and a left click for themselves; Ctrl and a click reach the
    // picture and pick the source there.
    const QImage start = Gradient(240, 160);
    frmEditor& e = CloneOn(start);
    QTest::mouseClick(e.LeadMain, Qt::LeftButton, Qt::ControlModifier, QPoint(40, 50));
    EXPECT_TRUE(e.CloneSourceSet);
    EXPECT_TRUE(prompts->Log().empty());
    EXPECT_EQ(Main(e), start);
    QTest::mousePress(e.LeadMain, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    ExpectCopied(Main(e), 150, 60, start, 40, 50, "first dab after a Ctrl+click");
    QTest::mouseRelease(e.LeadMain, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(RetouchTest, TheCloneCopiesThePickedPlaceAndFollowsWithAFixedOffsetEachStrokeFromThePickAgain)
{
    const QImage start = Gradient(240, 160);
    frmEditor& e = CloneOn(start);
    PickSource(e, 40, 50);
    // The first dab copies exactly the picked place.
    Down(e, 150, 60);
    ExpectCopied(Main(e), 150, 60, start, 40, 50, "first dab");
    // The copy follows the mouse: the offset stays (110, 10).
    for (int x = 154; x <= 190; x += 4) Move(e, x, 70);
    ExpectCopied(Main(e), 190, 70, start, 80, 60, "moved");
    Up(e, 190, 70);
    EXPECT_EQ(e.UndoCount, 1);
    // A second stroke elsewhere copies from the picked place again, not from where the first ended.
    Down(e, 150, 120);
    ExpectCopied(Main(e), 150, 120, start, 40, 50, "second stroke");
    Up(e, 150, 120);
}

TEST_F(RetouchTest, TheCloneTakesTheStrokeStartContentNotWhatTheStrokePainted)
{
    const QImage start = Gradient(240, 120);
    frmEditor& e = CloneOn(start);
    // The source 12 pixels left of the brush: further on, the source lies where this stroke painted.
    PickSource(e, 60, 60);
    Down(e, 72, 60);
    for (int x = 75; x <= 150; x += 3) Move(e, x, 60);
    Up(e, 150, 60);
    ExpectCopied(Main(e), 150, 60, start, 138, 60, "end of the stroke");
    ExpectCopied(Main(e), 120, 60, start, 108, 60, "middle of the stroke");
}

TEST_F(RetouchTest, ASourceOverThePictureEdgeCopiesOnlyWhatLiesInside)
{
    const QImage start = Gradient(200, 120);
    frmEditor& e = CloneOn(start);
    const int half = int(e.BrushHalfWidth);  // 25: the brush is 50 pixels wide
    // The source rectangle starts 15 columns left of the picture.
    PickSource(e, half - 15, 60);
    ASSERT_EQ(e.CloneSourceLeft, -15);
    Down(e, 120, 60);
    const QImage after = Main(e);
    const int destLeft = 120 - half;
    // The brush columns over source columns -15..-1 keep the painted place; those over 0.. copy.
    for (int c = 10; c < 15; ++c)
        EXPECT_EQ(after.pixel(destLeft + c, 60), start.pixel(destLeft + c, 60)) << "column " << c;
    for (int c = 16; c < 34; ++c)
        EXPECT_EQ(after.pixel(destLeft + c, 60), start.pixel(c - 15, 60)) << "column " << c;
    Up(e, 120, 60);
}

TEST_F(RetouchTest, ASourceWhollyOutsideThePicturePaintsNothingForTheWholeStroke)
{
    const QImage start = Gradient(200, 120);
    frmEditor& e = CloneOn(start);
    // Picked beside the picture (the press is not limited to it).
    PickSource(e, -60, 40);
    Down(e, 100, 60);
    for (int x = 104; x <= 180; x += 4) Move(e, x, 60);
    Up(e, 180, 60);
    EXPECT_EQ(Main(e), start);
    EXPECT_EQ(e.UndoCount, 0);
}

TEST_F(RetouchTest, ABrushLargerThanThePictureCopiesWhatItCanAndNothingElse)
{
    const QImage start = Gradient(30, 24);
    frmEditor& e = CloneOn(start);  // a 50 x 50 brush rectangle over a 30 x 24 picture
    PickSource(e, 14, 12);
    Down(e, 16, 12);
    const QImage after = Main(e);
    EXPECT_EQ(after.size(), start.size());
    // Full coverage in the middle: each pixel takes the one two columns to its left; the two
    // columns whose source lies outside the picture keep their content.
    for (int x : {0, 1}) EXPECT_EQ(after.pixel(x, 12), start.pixel(x, 12)) << x;
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(after.pixel(x, 12), start.pixel(x - 2, 12)) << x;
    Up(e, 16, 12);
}

// ---- Blur and red-eye ----

namespace {

// Sum of the differences between horizontal neighbours of the red channel around (x, y).
long Roughness(const QImage& img, int x, int y, int r)
{
    long sum = 0;
    for (int yy = y - r; yy <= y + r; ++yy)
        for (int xx = x - r; xx < x + r; ++xx) sum += std::abs(qRed(img.pixel(xx + 1, yy)) - qRed(img.pixel(xx, yy)));
    return sum;
}

QImage Stripes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, (x / 2) % 2 ? qRgb(230, 230, 230) : qRgb(20, 20, 20));
    return img;
}

}  // namespace

TEST_F(RetouchTest, BlurAtFullStrengthIsSofterAndScrubbingInOneStrokeBlursNoFurther)
{
    const QImage start = Stripes(260, 120);
    frmEditor& e = Open(start);
    // 1 % at one spot, 100 % at another (the stripes are alike at both).
    e.ToolDiameter[4] = 40;
    e.ToolIntensity[4] = -100;
    e.SetToolValue(4);
    Click(e, 60, 60);
    const long light = Roughness(Main(e), 60, 60, 6);
    e.ToolIntensity[4] = -1000;
    e.SetToolValue(4);
    Down(e, 160, 60);
    const QImage once = Main(e);
    const long strong = Roughness(once, 160, 60, 6);
    // Back and forth over the same spot within the stroke, ending on it.
    for (int pass = 0; pass < 3; ++pass) {
        for (int x = 160; x <= 200; x += 4) Move(e, x, 60);
        for (int x = 200; x >= 160; x -= 4) Move(e, x, 60);
    }
    const QImage scrubbed = Main(e);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) ASSERT_EQ(scrubbed.pixel(160 + dx, 60 + dy), once.pixel(160 + dx, 60 + dy));
    Up(e, 160, 60);
    EXPECT_EQ(e.UndoCount, 2);
    EXPECT_LT(strong * 2, light);
    EXPECT_LT(light, Roughness(start, 60, 60, 6));
    // A new stroke works on the result of the last one.
    Click(e, 160, 60);
    EXPECT_LT(Roughness(Main(e), 160, 60, 6), strong);
}

TEST_F(RetouchTest, BlurAtThePictureEdgeTakesInNothingFromBeyondIt)
{
    // A plain picture stays plain, at the edges as well, whatever the patches held before.
    const QImage start = Uniform(160, 100, qRgb(120, 140, 160));
    frmEditor& e = Open(start);
    Tool(e, 4, 40, -1000);
    Down(e, 80, 50);
    for (int x = 84; x <= 200; x += 8) Move(e, x, 50 + (x - 80) / 3);
    Up(e, 200, 90);
    Click(e, 2, 2);
    EXPECT_EQ(Main(e), start.convertToFormat(Main(e).format()));
}

TEST_F(RetouchTest, RedEyeLeavesAGreyOfTheSameLightnessAndLeavesGreyAlone)
{
    // Saturated red on the left, grey on the right.
    QImage start = Uniform(200, 90, qRgb(90, 90, 90));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) start.setPixel(x, y, qRgb(210, 25, 30));
    frmEditor& e = Open(start);
    Tool(e, 10, 30);
    Click(e, 50, 45);
    Click(e, 150, 45);
    for (const QPoint at : {QPoint(50, 45), QPoint(150, 45)}) {
        const QRgb was = start.pixel(at), p = MainAt(e, at.x(), at.y());
        EXPECT_EQ(qRed(p), qGreen(p)) << at.x();
        EXPECT_EQ(qGreen(p), qBlue(p)) << at.x();
        const double luma = 0.299 * qRed(was) + 0.587 * qGreen(was) + 0.114 * qBlue(was);
        EXPECT_NEAR(qRed(p), luma, 1.5) << at.x();
    }
    EXPECT_EQ(MainAt(e, 150, 45), qRgb(90, 90, 90));
    // Outside the brush nothing changes.
    EXPECT_EQ(MainAt(e, 50, 5), qRgb(210, 25, 30));
}

// ---- Eyedropper ----

TEST_F(RetouchTest, TheEyedropperPicksExactlyThePixelAndTheBrushKeepsItsColourUntilChosenAgain)
{
    const QImage start = Gradient(120, 90);
    frmEditor& e = Open(start);
    e.PenColor = 0;
    Tool(e, 5, 20, 100, 100);
    const QImage brushBefore = e.LeadBrushXOR->Picture().Image().copy();
    e.SetToolValue(8);
    Down(e, 37, 21);
    Up(e, 37, 21);
    const QRgb picked = start.pixel(37, 21);
    EXPECT_EQ(e.PenColor, vt::Rgb(qRed(picked), qGreen(picked), qBlue(picked)));
    EXPECT_EQ(e.lblForeColorIn->palette().color(QPalette::Window).rgb(), picked);
    EXPECT_EQ(e.UndoCount, 0);
    EXPECT_EQ(e.LeadBrushXOR->Picture().Image(), brushBefore);
    // Beside the picture nothing is picked.
    Down(e, 150, 20);
    Up(e, 150, 20);
    EXPECT_EQ(e.PenColor, vt::Rgb(qRed(picked), qGreen(picked), qBlue(picked)));
    // The brush chosen again paints the picked colour: over the picked pixel itself it stays
    // that colour, where the old black brush would have darkened it.
    e.SetToolValue(5);
    Click(e, 37, 21);
    const QRgb painted = MainAt(e, 37, 21);
    EXPECT_NEAR(qRed(painted), qRed(picked), 1);
    EXPECT_NEAR(qGreen(painted), qGreen(picked), 1);
    EXPECT_NEAR(qBlue(painted), qBlue(picked), 1);
    EXPECT_EQ(e.UndoCount, 1);
}

// ---- Fill and selections ----

TEST_F(RetouchTest, FillWithoutASelectionPaintsTheWholePictureAsOneUndoStep)
{
    const QImage start = Gradient(120, 90);
    frmEditor& e = Open(start);
    e.PenColor = vt::Rgb(10, 200, 30);
    e.SetToolValue(11);
    Click(e, 50, 40);
    EXPECT_EQ(Main(e), Uniform(120, 90, qRgb(10, 200, 30)).convertToFormat(Main(e).format()));
    EXPECT_EQ(Committed(e), Main(e));
    EXPECT_EQ(e.UndoCount, 1);
    EXPECT_FALSE(e.LeadMain->HasRegion());
    e.btnUndo_Click();
    EXPECT_EQ(Main(e), start.convertToFormat(Main(e).format()));
}

TEST_F(RetouchTest, FillAfterARectangleOrFreeFormSelectionPaintsOnlyItsInsideThenTheSelectionIsGone)
{
    struct Case {
        int tool;
        std::vector<QPoint> drag;  // control pixels at 100 %
        QPoint inside, outside;
    };
    const std::vector<Case> cases = {
        {1, {{20, 10}, {40, 25}, {60, 40}}, {59, 39}, {60, 40}},
        // A triangle: the part above its diagonal is filled, the corner below it is not.
        {9, {{110, 10}, {170, 10}, {170, 70}, {110, 10}}, {165, 15}, {115, 65}},
    };
    const QImage start = Uniform(200, 80, qRgb(100, 100, 100));
    frmEditor& e = Open(start);
    int steps = 0;
    for (const Case& c : cases) {
        e.SetToolValue(c.tool);
        Drag(e.LeadMain, c.drag);
        ASSERT_TRUE(e.LeadMain->HasRegion()) << c.tool;
        if (c.tool == 1) {
            EXPECT_EQ(e.LeadMain->RegionLeft(), 20);
            EXPECT_EQ(e.LeadMain->RegionTop(), 10);
            EXPECT_EQ(e.LeadMain->RegionWidth(), 40);
            EXPECT_EQ(e.LeadMain->RegionHeight(), 30);
        }
        e.PenColor = vt::Rgb(250, 0, 0);
        e.SetToolValue(11);
        Click(e, 190, 75);  // anywhere: the fill covers the selection
        EXPECT_EQ(MainAt(e, c.inside.x(), c.inside.y()), qRgb(250, 0, 0)) << c.tool;
        EXPECT_EQ(MainAt(e, c.outside.x(), c.outside.y()), qRgb(100, 100, 100)) << c.tool;
        EXPECT_EQ(MainAt(e, 190, 75), qRgb(100, 100, 100)) << c.tool;
        EXPECT_FALSE(e.LeadMain->HasRegion()) << c.tool;
        EXPECT_EQ(e.UndoCount, ++steps);
    }
}

TEST_F(RetouchTest, TheSelectionOutlineFollowsTheZoomAndCtrlDRemovesTheSelection)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(100, 100, 100)));
    e.SetToolValue(1);
    Drag(e.LeadMain, {{20, 10}, {60, 40}});
    auto shown = [&] { return e.LeadMain->grab().toImage(); };
    auto outlined = [](const QImage& img, int x, int y) { return img.pixel(x, y) != qRgb(100, 100, 100); };
    QImage view = shown();
    EXPECT_TRUE(outlined(view, 30, 10));
    EXPECT_FALSE(outlined(view, 30, 20));
    e.ApplyZoom(200);
    e.LeadMain->SetDisplayLeft(0);
    e.LeadMain->SetDisplayTop(0);
    view = shown();
    EXPECT_TRUE(outlined(view, 60, 20));
    EXPECT_FALSE(outlined(view, 30, 10));
    // Marked at 200 %: the drag speaks control pixels, the region picture pixels.
    Drag(e.LeadMain, {{40, 40}, {80, 100}});
    EXPECT_EQ(e.LeadMain->RegionLeft(), 20);
    EXPECT_EQ(e.LeadMain->RegionTop(), 20);
    EXPECT_EQ(e.LeadMain->RegionWidth(), 20);
    EXPECT_EQ(e.LeadMain->RegionHeight(), 30);
    e.Form_KeyDown('D', 2);
    EXPECT_FALSE(e.LeadMain->HasRegion());
    EXPECT_FALSE(outlined(shown(), 40, 40));
}

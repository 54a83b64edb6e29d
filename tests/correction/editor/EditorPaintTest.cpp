// The mouse on the edited picture: picture pixels under the mouse, the coordinates, the dab
// spacing, strokes that never build up, the clamp, and the end of an action.

#include "PaintFixture.h"

#include "imaging/Region.h"

#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <set>

namespace {

// A channel after a stroke of coverage c in `colour`: start x (255 - c) / 255 + colour x c / 255.
int Painted(int start, int colour, int c)
{
    return std::min(255, (start * (255 - c) + 127) / 255 + (colour * c + 127) / 255);
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent ev(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

}  // namespace

TEST_F(PaintTest, TheMouseFindsThePicturePixelAtEveryZoomAndScroll)
{
    frmEditor& e = Open(Uniform(400, 300, qRgb(90, 90, 90)));
    e.SetToolValue(0);
    struct Case {
        int zoom, scrollLeft, mouseX;
        long pointX;       // rounded
        const char* label;  // the pixel the mouse is over
    };
    const std::vector<Case> cases = {
        {100, 0, 0, 0, "X: 0px"},     {100, 0, 37, 37, "X: 37px"},   {400, 0, 0, 0, "X: 0px"},
        {400, 0, 3, 1, "X: 0px"},     {400, 0, 6, 2, "X: 1px"},      {400, 0, 10, 2, "X: 2px"},
        {50, 0, 7, 14, "X: 14px"},    {25, 0, 3, 12, "X: 12px"},     {400, 101, 0, 25, "X: 25px"},
        {400, 101, 3, 26, "X: 26px"}, {1600, 40, 17, 4, "X: 3px"},
    };
    for (const Case& c : cases) {
        e.ApplyZoom(c.zoom);
        e.LeadMain->SetDisplayLeft(-c.scrollLeft);
        e.LeadMain->SetDisplayTop(0);
        ASSERT_EQ(e.LeadMain->DisplayLeft(), -c.scrollLeft) << c.zoom;
        Move(e, c.mouseX, 0, 0);
        EXPECT_EQ(e.lblDiametr->text(), QString::fromLatin1(c.label)) << c.zoom << "% at " << c.mouseX;
        EXPECT_EQ(e.lblOpacity->text(), QStringLiteral("Y: 0px")) << c.zoom;
        Down(e, c.mouseX, 0);
        EXPECT_EQ(e.PointX, c.pointX) << c.zoom << "% at " << c.mouseX;
        Up(e, c.mouseX, 0);
    }
    // Left of and above the picture the coordinates are negative.
    e.ApplyZoom(100);
    e.LeadMain->SetDisplayLeft(0);
    e.LeadMain->SetDisplayTop(0);
    Move(e, -3, -1, 0);
    EXPECT_EQ(e.lblDiametr->text(), QStringLiteral("X: -3px"));
    EXPECT_EQ(e.lblOpacity->text(), QStringLiteral("Y: -1px"));
}

TEST_F(PaintTest, PaintingToolsDoNotShowCoordinates)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    Tool(e, 5);
    Move(e, 30, 20, 0);
    EXPECT_EQ(e.lblDiametr->text(), QStringLiteral("диаметр: "));
    // The outline follows the mouse, centred on it, for the tools that show it.
    EXPECT_EQ(ws::Left(e.shpAim), long(30 * e.TwipsPerPixelX) - e.OutlineWidth / 2);
    EXPECT_FALSE(e.shpAim->isHidden());
}

TEST_F(PaintTest, ADabIsLaidOnceTheMouseTravelledATenthOfTheOutline)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    Tool(e, 5, 8);  // 18 pixels of brush, an outline of 20 at 100 %
    ASSERT_EQ(e.OutlineWidthPix, 20);
    Down(e, 20, 20);
    struct Step {
        int x;
        long dabAt;  // where the last dab is after the move
    };
    for (const Step s : {Step{21, 20}, {22, 22}, {23, 22}, {24, 24}, {26, 26}}) {
        Move(e, s.x, 20);
        EXPECT_EQ(e.DabPixX, s.dabAt) << "moved to " << s.x;
    }
    Up(e, 26, 20);
}

TEST_F(PaintTest, ScrubbingAtFiftyPercentGivesTheColourOfOnePass)
{
    const QRgb start = qRgb(60, 90, 120);
    frmEditor& e = Open(Uniform(240, 100, start));
    e.PenColor = imaging::MakeColour(250, 200, 10);
    Tool(e, 5, 100, 50, 50);  // a wide soft brush whose middle keeps its full level
    // The strongest coverage of the brush, in its middle.
    const int c = 255 - qRed(e.LeadBrush->Picture().Image().pixel(int(e.BrushHalfWidth), int(e.BrushHalfHeight)));
    ASSERT_EQ(c, 128);
    Down(e, 50, 40);
    std::set<long> centres{50};
    for (int pass = 0; pass < 6; ++pass)
        for (int i = 0; i <= 34; ++i) {
            const int x = pass % 2 == 0 ? 50 + 3 * i : 152 - 3 * i;
            Move(e, x, 40);
            centres.insert(e.DabPixX);
        }
    Up(e, 50, 40);
    ASSERT_GE(centres.size(), 8u);
    for (const long x : centres) {
        const QRgb p = MainAt(e, int(x), 40);
        EXPECT_EQ(qRed(p), Painted(60, 250, c)) << x;
        EXPECT_EQ(qGreen(p), Painted(90, 200, c)) << x;
        EXPECT_EQ(qBlue(p), Painted(120, 10, c)) << x;
    }
    // Beyond the stroke nothing changed.
    EXPECT_EQ(MainAt(e, 239, 0), start);
    EXPECT_EQ(Main(e), Committed(e));
    EXPECT_EQ(e.UndoCount, 1);
}

TEST_F(PaintTest, ADragFarOutsideKeepsTwoColumnsAndRowsOfTheBrushOnThePicture)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    Tool(e, 5, 20);  // 30 pixels of brush, 15 each side
    Down(e, 50, 40);
    Move(e, 100 + 500, 80 + 400);
    EXPECT_EQ(e.BrushLeft, 100 - 2);
    EXPECT_EQ(e.BrushTop, 80 - 2);
    Move(e, -500, -400);
    EXPECT_EQ(e.BrushLeft + e.BrushWidth, 2);
    EXPECT_EQ(e.BrushTop + e.BrushHeight, 2);
    Up(e, -500, -400);
}

TEST_F(PaintTest, ARightButtonDragPaintsNothing)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    Tool(e, 5);
    const QImage before = Main(e);
    e.frParameter->show();
    SendMouse(e.LeadMain, QEvent::MouseButtonPress, {30, 30}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(e.frParameter->isHidden());
    for (int x = 35; x <= 80; x += 5) SendMouse(e.LeadMain, QEvent::MouseMove, {x, 30}, Qt::NoButton, Qt::RightButton);
    SendMouse(e.LeadMain, QEvent::MouseButtonRelease, {80, 30}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Main(e), before);
    EXPECT_EQ(e.UndoCount, 0);
    EXPECT_TRUE(e.NavigatorFollows);
}

TEST_F(PaintTest, AnEraserClickRecordsOneStepOfOneDiscCutToThePicture)
{
    const QRgb start = qRgb(60, 90, 120);
    frmEditor& e = Open(Uniform(100, 80, start));
    e.BackgroundColor = imaging::MakeColour(10, 20, 30);
    Tool(e, 3, 20);
    Click(e, 3, 3);
    ASSERT_EQ(e.UndoCount, 1);
    EXPECT_EQ(e.UndoPosition, 1);
    EXPECT_TRUE(e.btnUndo->isEnabled());
    const imaging::Region* region = imaging::RegionFromHandle(e.UndoRegions[0]);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->Bounds(), QRect(0, 0, 18, 18));  // the disc of (-12, -12, 30, 30)
    // A hard disc of half the background colour, 20 pixels wide around the click.
    for (const QPoint p : {QPoint(3, 3), QPoint(0, 0), QPoint(12, 3)})
        EXPECT_EQ(MainAt(e, p.x(), p.y()), qRgb(Painted(60, 10, 128), Painted(90, 20, 128), Painted(120, 30, 128)))
            << p.x() << "," << p.y();
    EXPECT_EQ(MainAt(e, 14, 3), start);
    // The action is committed, the buffers and the regions are gone.
    EXPECT_EQ(Main(e), Committed(e));
    EXPECT_FALSE(e.LeadMain->HasRegion());
    EXPECT_FALSE(e.leadSrc->HasRegion());
    EXPECT_EQ(e.LeadDark->Bitmap(), 0);
    EXPECT_EQ(e.LeadLight->Bitmap(), 0);
}

TEST_F(PaintTest, LightenAndDarkenMovePixelsTowardsWhiteAndBlack)
{
    frmEditor& e = Open(Uniform(200, 80, qRgb(100, 100, 100)));
    Tool(e, 6, 100, 100);  // a third of 100: 33 %, 84 of 255
    Click(e, 40, 40);
    Tool(e, 7, 100, 100);
    Click(e, 160, 40);
    EXPECT_EQ(MainAt(e, 40, 40), qRgb(Painted(100, 255, 84), Painted(100, 255, 84), Painted(100, 255, 84)));
    EXPECT_EQ(MainAt(e, 160, 40), qRgb(Painted(100, 0, 84), Painted(100, 0, 84), Painted(100, 0, 84)));
    EXPECT_EQ(e.UndoCount, 2);
}

TEST_F(PaintTest, ToolsThatChangeNothingRecordNothingAndKeepTheirSelection)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(100, 100, 100)));
    for (int tool : {0, 1, 8, 9, 12}) {
        e.SetToolValue(tool);
        e.LeadMain->SetRectRegion(10, 10, 20, 20, 1);  // a selection made meanwhile
        Click(e, 30, 30);
        EXPECT_EQ(e.UndoCount, 0) << tool;
        EXPECT_TRUE(e.LeadMain->HasRegion()) << tool;
        EXPECT_TRUE(e.NavigatorFollows) << tool;
    }
    // A mouse-up of a painting tool without a stroke (and without a selection) records nothing.
    e.LeadMain->FreeRegion();
    Tool(e, 5);
    Up(e, 30, 30);
    EXPECT_EQ(e.UndoCount, 0);
    EXPECT_FALSE(e.LeadMain->HasRegion());
}

TEST_F(PaintTest, APictureShownWithoutWidthGivesFiniteZoomFactorsAtThePress)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(100, 100, 100)));
    Tool(e, 5);
    e.LeadMain->SetDisplayWidth(0);
    e.LeadMain->SetDisplayHeight(0);
    Down(e, 0, 0);
    EXPECT_TRUE(std::isfinite(e.ZoomX) && e.ZoomX > 0);
    EXPECT_TRUE(std::isfinite(e.ZoomY) && e.ZoomY > 0);
    Up(e, 0, 0);
}

TEST_F(PaintTest, AFailingMoveIsSilentAndLetsTheNavigatorFollowAgain)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(100, 100, 100)));
    Tool(e, 5);
    Down(e, 20, 20);
    e.leadSrc->FreeBitmap();  // the next dab cannot copy the stroke's start
    Move(e, 60, 20);          // no message: the prompter would fail the test
    EXPECT_TRUE(e.NavigatorFollows);
}

TEST_F(PaintTest, AFailingPressIsShown)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(100, 100, 100)));
    Tool(e, 5);
    e.leadSrc->FreeBitmap();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 2000"));
    Down(e, 20, 20);
    EXPECT_EQ(prompts->Log().size(), 1u);
}

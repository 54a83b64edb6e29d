// The navigator: its panel and picture, shown only while the picture exceeds the view, kept up
// to date after every action, and its rectangle, which follows the view and scrolls it.

#include "PaintFixture.h"

#include "imaging/ReducedCopies.h"

#include <QCoreApplication>

namespace {

bool Shown(const QWidget* w)
{
    return !w->isHidden();
}

}  // namespace

class NavigatorTest : public PaintTest {
protected:
    // The posted scroll notification reaches the window.
    static void Settle() { QCoreApplication::processEvents(); }

    // shpPW in twips inside LeadPW.
    static QRect Rect(const frmEditor& e)
    {
        return QRect(int(ws::Left(e.shpPW)), int(ws::Top(e.shpPW)), int(ws::Width(e.shpPW)), int(ws::Height(e.shpPW)));
    }
};

TEST_F(NavigatorTest, ThePanelIs150PixelsWideAndThePictureKeepsItsAspect)
{
    struct Case {
        int w, h;
    };
    int landscapeHeight = 0, portraitHeight = 0;
    for (const Case c : {Case{600, 400}, {400, 600}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        frmEditor& e = Open(Uniform(c.w, c.h, qRgb(90, 120, 150)));
        EXPECT_EQ(ws::Width(e.frPanWin), 150 * 15);
        EXPECT_EQ(e.LeadPW->width(), 146);
        EXPECT_EQ(e.LeadPW->height(), int(std::lround(146.0 * c.h / c.w)));
        EXPECT_EQ(ws::Height(e.frPanWin), long(e.LeadPW->Top() + e.LeadPW->Height() + 30));
        EXPECT_FLOAT_EQ(e.NavigatorScaleX, 146.f / float(c.w));
        (c.w > c.h ? landscapeHeight : portraitHeight) = ws::Height(e.frPanWin);
        e.Unload();
    }
    EXPECT_LT(landscapeHeight, portraitHeight);
}

TEST_F(NavigatorTest, ShownOnlyWhileWantedAndThePictureExceedsTheView)
{
    frmEditor& e = Open(Uniform(600, 400, qRgb(90, 120, 150)));
    e.chkPanWin->setChecked(true);
    // At 100 % the picture fits: no navigator, whatever the box says.
    EXPECT_FALSE(e.chkPanWin->isEnabled());
    EXPECT_FALSE(Shown(e.frPanWin));
    e.ApplyZoom(400);
    EXPECT_TRUE(e.chkPanWin->isEnabled());
    EXPECT_TRUE(Shown(e.frPanWin));
    e.chkPanWin->setChecked(false);
    EXPECT_FALSE(Shown(e.frPanWin));
    e.chkPanWin->setChecked(true);
    EXPECT_TRUE(Shown(e.frPanWin));
    e.ApplyZoom(50);
    EXPECT_FALSE(Shown(e.frPanWin));
}

TEST_F(NavigatorTest, ThePictureFollowsEveryActionUndoAndRedoWithPixelsOfItsOwn)
{
    // 1200 x 800 against a 146-pixel navigator: a reduced copy a few times halved.
    QImage photo(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    frmEditor& e = Open(photo);
    auto reduced = [&] {
        const std::vector<QImage> copies = imaging::MakeReducedCopies(e.LeadMain->Picture().Image());
        const QSize size = e.LeadPW->Picture().Image().size();
        for (const QImage& c : copies)
            if (c.size() == size) return c;
        return QImage();
    };
    const QImage atStart = e.LeadPW->Picture().Image().copy();
    EXPECT_GE(atStart.width(), 146);
    EXPECT_LT(atStart.width(), 2 * 146);
    EXPECT_EQ(atStart, reduced());
    EXPECT_NE(e.LeadPW->Picture().Image().constBits(), e.LeadMain->Picture().Image().constBits());
    // A stroke far from the corner: the navigator shows it, and only there.
    Tool(e, 5, 60, 100, 100);
    e.PenColor = 0x0000FF;
    e.SetToolValue(5);
    Down(e, 300, 300);
    Move(e, 340, 310);
    Move(e, 380, 330);
    Up(e, 380, 330);
    const QImage painted = e.LeadPW->Picture().Image().copy();
    EXPECT_EQ(painted, reduced());
    EXPECT_NE(painted, atStart);
    EXPECT_EQ(painted.pixel(0, 0), atStart.pixel(0, 0));
    e.btnUndo_Click();
    EXPECT_EQ(e.LeadPW->Picture().Image(), atStart);
    e.btnRedo_Click();
    EXPECT_EQ(e.LeadPW->Picture().Image(), painted);
}

TEST_F(NavigatorTest, TheRectangleCoversTheVisiblePartAndFollowsTheView)
{
    frmEditor& e = Open(Uniform(1200, 800, qRgb(90, 120, 150)), 400);
    e.chkPanWin->setChecked(true);
    Settle();
    // Navigator twips per picture pixel: 146 pixels across, 97 down.
    const double scale = 146.0 / 1200 * 15, scaleY = e.LeadPW->height() / 800.0 * 15;
    EXPECT_EQ(e.LeadPW->height(), 97);
    // The part seen: the view's inner size at 400 %.
    const QRect r = Rect(e);
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
    EXPECT_NEAR(r.width(), e.LeadMain->InnerWidth() / 4 * scale, 1);
    EXPECT_NEAR(r.height(), e.LeadMain->InnerHeight() / 4 * scaleY, 1);
    e.LeadMain->SetDisplayLeft(-2000);
    e.LeadMain->SetDisplayTop(-800);
    Settle();
    EXPECT_NEAR(Rect(e).left(), 2000 / 4 * scale, 1);
    EXPECT_NEAR(Rect(e).top(), 800 / 4 * scaleY, 1);
    // While the operator paints the rectangle stands still.
    const int left = Rect(e).left();
    e.NavigatorFollows = false;
    e.LeadMain->SetDisplayLeft(0);
    Settle();
    EXPECT_EQ(Rect(e).left(), left);
}

TEST_F(NavigatorTest, ADragPastAnEdgeStopsThereAndTheViewShowsThatEdge)
{
    frmEditor& e = Open(Uniform(1200, 800, qRgb(90, 120, 150)), 400);
    e.chkPanWin->setChecked(true);
    Settle();
    const QRect start = Rect(e);
    const long navWidth = long(e.LeadPW->Width()), navHeight = long(e.LeadPW->Height());
    // To the right and down, far beyond the navigator.
    e.LeadPW_MouseDown(1, 0, start.center().x(), start.center().y());
    e.LeadPW_MouseMove(1, 0, start.center().x() + 90000, start.center().y() + 90000);
    EXPECT_EQ(Rect(e).left() + Rect(e).width(), navWidth);
    EXPECT_EQ(Rect(e).top() + Rect(e).height(), navHeight);
    EXPECT_TRUE(e.NavigatorFollows);
    Settle();
    EXPECT_EQ(-e.LeadMain->DisplayLeft() + int(e.LeadMain->InnerWidth()), 4800);
    EXPECT_EQ(-e.LeadMain->DisplayTop() + int(e.LeadMain->InnerHeight()), 3200);
    // Back past the top-left corner.
    const QRect there = Rect(e);
    e.LeadPW_MouseDown(1, 0, there.center().x(), there.center().y());
    e.LeadPW_MouseMove(1, 0, there.center().x() - 90000, there.center().y() - 90000);
    EXPECT_EQ(Rect(e).topLeft(), QPoint(0, 0));
    Settle();
    EXPECT_EQ(e.LeadMain->DisplayLeft(), 0);
    EXPECT_EQ(e.LeadMain->DisplayTop(), 0);
    EXPECT_EQ(Rect(e).topLeft(), QPoint(0, 0));
    // Another button does not drag.
    e.LeadPW_MouseDown(2, 0, 150, 150);
    e.LeadPW_MouseMove(2, 0, 900, 900);
    EXPECT_EQ(Rect(e).topLeft(), QPoint(0, 0));
}

// The editor's arithmetic: zoom scale, fitted zoom, the zoomed control's place, OK and Cancel,
// panel drops and the panel check at load, stored values.

#include "correction/editor/EditorGeometry.h"

#include <gtest/gtest.h>

using namespace vt::editor;

TEST(EditorGeometry, WheelWalksTheSliderScale)
{
    struct Case {
        double zoom;
        bool in;
        int expected;
    };
    for (const Case c : {Case{100, true, 108}, {100, false, 92}, {1600, true, 1600}, {1, false, 1}, {1, true, 2},
                         {108, false, 100}, {400, true, 416}, {2, false, 1}}) {
        EXPECT_EQ(WheelZoom(c.zoom, c.in), c.expected) << c.zoom << (c.in ? " in" : " out");
    }
    EXPECT_EQ(ZoomOfPosition(2), 1);
    EXPECT_EQ(ZoomOfPosition(25), 100);
    EXPECT_EQ(ZoomOfPosition(50), 400);
    EXPECT_EQ(ZoomOfPosition(100), 1600);
}

TEST(EditorGeometry, FittedZoom)
{
    const TwipsRect view{0, 480, 9000, 6000};  // 600 x 400 pixels at 15 twips per pixel
    struct Case {
        long w, h;
        TwipsRect view;
        int expected;
    };
    for (const Case c : {Case{1000, 1000, view, 40},  // taller relative to the view: its height decides
                         {1200, 400, view, 50},        // wider: its width decides
                         {600, 400, view, 100},        // the same aspect
                         {10, 10, view, 1600},         // never above 1600
                         {90000, 60000, view, 1},      // below 1 % would show nothing
                         {1000, 1000, {0, 0, 9000, 0}, 1},  // a view without height
                         {0, 0, view, 1}}) {
        EXPECT_EQ(FitZoom(c.w, c.h, c.view, 15), c.expected) << c.w << "x" << c.h;
    }
}

TEST(EditorGeometry, AZoomedPictureAsLargeAsTheViewExceedsIt)
{
    const TwipsRect view{0, 480, 9000, 6000};
    // 1000 x 1000 at 40 %: 400 x 400 pixels, exactly as high as the view.
    ZoomPlacement p = PlaceZoomedPicture(400, 400, view, 15, 15);
    EXPECT_EQ(p.Width, 6000);
    EXPECT_EQ(p.Height, 6000);
    EXPECT_EQ(p.Left, 1500);
    EXPECT_EQ(p.Top, 480);
    EXPECT_FALSE(p.ExceedsWidth);
    EXPECT_TRUE(p.ExceedsHeight);
    // Smaller in both: centred.
    p = PlaceZoomedPicture(100, 50, view, 15, 15);
    EXPECT_EQ(p.Width, 1500);
    EXPECT_EQ(p.Height, 750);
    EXPECT_EQ(p.Left, 3750);
    EXPECT_EQ(p.Top, 480 + 2625);
    EXPECT_FALSE(p.ExceedsWidth || p.ExceedsHeight);
    // Larger: the view's size.
    p = PlaceZoomedPicture(2000, 100, view, 15, 15);
    EXPECT_EQ(p.Width, 9000);
    EXPECT_TRUE(p.ExceedsWidth);
    EXPECT_EQ(p.Left, 0);
}

TEST(EditorGeometry, OkAndCancelGoToTheStatusBarWhenTheToolBarIsFull)
{
    // The box ends at 11950; the buttons need 2000 and 600 spare.
    OkCancelPlacement p = PlaceOkCancel(14550, 10650, 1300, 1000, 1000);
    EXPECT_FALSE(p.InStatusBar);
    EXPECT_EQ(p.Top, 30);
    EXPECT_EQ(p.CancelLeft, 14550 - 1000 - 300);
    EXPECT_EQ(p.OkLeft, 14550 - 1000 - 1000 - 500);
    p = PlaceOkCancel(14549, 10650, 1300, 1000, 1000);
    EXPECT_TRUE(p.InStatusBar);
    EXPECT_EQ(p.Top, 45);
}

TEST(EditorGeometry, PanelDrops)
{
    DropContext c;
    c.DroppedPanel = {1000, 2000};  // where the dragged panel stands
    c.Target = {300, 400};          // the receiving control in its container
    c.Container = {5000, 6000};     // the panel holding the receiving control
    const long gx = 100, gy = 50;
    const double x = 700, y = 800;
    struct Case {
        DropTarget target;
        Panel panel;
        bool accepted;
        double left, top;
    };
    const Case cases[] = {
        {DropTarget::Window, Panel::Tools, true, 600, 750},
        {DropTarget::Window, Panel::Navigator, true, 600, 750},
        {DropTarget::ToolPanel, Panel::Tools, true, 900, 1150},
        {DropTarget::ToolPanel, Panel::Navigator, false, 0, 0},
        {DropTarget::ToolButton, Panel::Tools, true, 5900, 7150},
        {DropTarget::ToolButton, Panel::Navigator, false, 0, 0},
        {DropTarget::ToolsCaption, Panel::Tools, true, 1600, 2750},
        {DropTarget::ToolsCaption, Panel::Navigator, false, 0, 0},
        {DropTarget::NavigatorCaption, Panel::Navigator, true, 1600, 2750},
        {DropTarget::NavigatorCaption, Panel::Tools, false, 0, 0},
        {DropTarget::Picture, Panel::Tools, true, 900, 1150},
        {DropTarget::Picture, Panel::Navigator, true, 900, 1150},
        {DropTarget::NavigatorPicture, Panel::Navigator, true, 5900, 7150},
        {DropTarget::NavigatorPicture, Panel::Tools, false, 0, 0},
    };
    for (const Case& k : cases) {
        const auto p = DropPosition(k.target, k.panel, c, x, y, gx, gy);
        ASSERT_EQ(p.has_value(), k.accepted) << int(k.target) << "/" << int(k.panel);
        if (!p) continue;
        EXPECT_DOUBLE_EQ(p->Left, k.left) << int(k.target) << "/" << int(k.panel);
        EXPECT_DOUBLE_EQ(p->Top, k.top) << int(k.target) << "/" << int(k.panel);
    }
}

TEST(EditorGeometry, PanelsStoredOutsideTheViewComeBack)
{
    const TwipsRect view{0, 480, 15000, 9000};
    struct Case {
        PanelPosition stored;
        PanelPosition tools, navigator;
    };
    // Tool panel 855 x 4980, navigator 2250 x 1830.
    const Case cases[] = {
        {{60, 1440}, {60, 1440}, {60, 1440}},                       // inside: kept
        {{40000, 30000}, {120, 600}, {15000 - 2250 - 1440, 480}},  // far beyond the right and bottom
        {{-500, 1440}, {120, 1440}, {15000 - 2250 - 1440, 1440}},  // left of the view
        {{60, -300}, {60, 600}, {60, 480}},                         // above the view
        {{60, 200}, {60, 600}, {60, 480}},                          // over the tool bar
    };
    for (const Case& c : cases) {
        const PanelPosition t = CheckToolPanel(c.stored, 855, 4980, view);
        EXPECT_DOUBLE_EQ(t.Left, c.tools.Left) << c.stored.Left << "," << c.stored.Top;
        EXPECT_DOUBLE_EQ(t.Top, c.tools.Top) << c.stored.Left << "," << c.stored.Top;
        const PanelPosition n = CheckNavigatorPanel(c.stored, 2250, 1830, view);
        EXPECT_DOUBLE_EQ(n.Left, c.navigator.Left) << c.stored.Left << "," << c.stored.Top;
        EXPECT_DOUBLE_EQ(n.Top, c.navigator.Top) << c.stored.Left << "," << c.stored.Top;
    }
}

TEST(EditorGeometry, StoredValues)
{
    EXPECT_EQ(StoredInteger(QStringLiteral("150"), 100, 2, 200), 150);
    EXPECT_EQ(StoredInteger(QStringLiteral(" 2.5 "), 100, 2, 200), 2);
    EXPECT_EQ(StoredInteger(QStringLiteral("abc"), 100, 2, 200), 100);
    EXPECT_EQ(StoredInteger(QStringLiteral(""), 100, 2, 200), 100);
    EXPECT_EQ(StoredInteger(QStringLiteral("40000"), 100, 2, 200), 100);
    EXPECT_EQ(StoredLong(QStringLiteral("16777215"), 0), 16777215);
    EXPECT_EQ(StoredLong(QStringLiteral("red"), 5), 5);
    EXPECT_DOUBLE_EQ(StoredSingle(QStringLiteral("1234.5"), 1), 1234.5);
    EXPECT_DOUBLE_EQ(StoredSingle(QStringLiteral("x"), 60), 60);
}

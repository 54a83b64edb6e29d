// Selections marked with the mouse on the imaging control, and the free-form outline filled
// by rows.

#include "imaging/LeadControl.h"
#include "imaging/Region.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The region's pixels as text, one line a row, '#' inside and '.' outside.
std::string Rows(const imaging::Region& r, int w, int h)
{
    std::string out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) out += r.Contains(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent ev(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

void Drag(QWidget* w, const std::vector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton)
{
    Send(w, QEvent::MouseButtonPress, points.front(), button, button);
    for (std::size_t i = 1; i < points.size(); ++i) Send(w, QEvent::MouseMove, points[i], Qt::NoButton, button);
    Send(w, QEvent::MouseButtonRelease, points.back(), button, Qt::NoButton);
}

}  // namespace

TEST(Selection, AnOutlineIsFilledByRowsAtThePixelCentresItEncloses)
{
    struct Case {
        const char* what;
        QPolygonF outline;
        const char* rows;  // 6 x 4 picture
    };
    const std::vector<Case> cases = {
        {"rectangle on pixel edges", QPolygonF{{1, 1}, {4, 1}, {4, 3}, {1, 3}},
         "......\n.###..\n.###..\n......\n"},
        {"triangle", QPolygonF{{0, 0}, {6, 0}, {0, 4}}, "#####.\n####..\n##....\n#.....\n"},
        {"crossing itself: two lobes meeting in the middle", QPolygonF{{0, 0}, {6, 4}, {6, 0}, {0, 4}},
         "#....#\n##..##\n##..##\n#....#\n"},
        {"sticking out of the picture", QPolygonF{{-5, -5}, {3, -5}, {3, 2}, {-5, 2}}, "###...\n###...\n......\n......\n"},
        {"two points", QPolygonF{{0, 0}, {5, 3}}, "......\n......\n......\n......\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(imaging::Region::FromPolygon(c.outline, 6, 4), 6, 4), c.rows) << c.what;
}

TEST(Selection, TheControlMarksARectangleOrAnOutlineWithTheLeftButtonOnly)
{
    imaging::LeadControl c;
    c.SetUnit(imaging::kUnitPixels);
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(qRgb(60, 60, 60));
    c.SetBitmap(imaging::Picture(img));
    c.resize(200, 160);
    c.SetZoom(200);
    // No marking asked for: a drag leaves the picture without a region.
    Drag(&c, {{10, 10}, {50, 50}});
    EXPECT_FALSE(c.HasRegion());
    c.SetRegionMarking(1);
    // Another button marks nothing.
    Drag(&c, {{10, 10}, {50, 50}}, Qt::RightButton);
    EXPECT_FALSE(c.HasRegion());
    // Dragged up and left: the same rectangle, in picture pixels at 200 %.
    Drag(&c, {{60, 50}, {30, 30}, {20, 10}});
    ASSERT_TRUE(c.HasRegion());
    EXPECT_EQ(c.Picture().GetRegion()->Bounds(), QRect(10, 5, 20, 20));
    // A new marking replaces the region; a click without a drag removes it.
    c.SetRegionMarking(4);
    Drag(&c, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    EXPECT_EQ(c.Picture().GetRegion()->Bounds(), QRect(0, 0, 20, 20));
    Drag(&c, {{30, 30}});
    EXPECT_FALSE(c.HasRegion());
}

// The aiming frame: layout of its four elements in twips, their pixels on the container,
// visibility and restyling, and use before the frame was created.

#include "workspace/AimingFrame.h"

#include "core/NumberedError.h"
#include "ui/Units.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using vt::AimingElement;
using vt::AimingFrame;

namespace {

struct Window {
    Window()
    {
        top = std::make_unique<QWidget>();
        top->resize(400, 400);
        display = new QWidget(top.get());
        display->setObjectName("LeadDispl");
        display->setGeometry(10, 10, 300, 300);
    }
    AimingElement* Element(const char* name) const { return display->findChild<AimingElement*>(name); }
    std::unique_ptr<QWidget> top;
    QWidget* display;
};

struct LayoutCase {
    const char* label;
    int left, top, width, height;
    float ovalTop, ovalHeight, eyeLine;
    QRect oval;
    QLineF line1, line2;
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, ElementsFollowTheFrameAndItsFactors)
{
    const LayoutCase& c = GetParam();
    const AimingFrame::Layout l =
        AimingFrame::ComputeLayout(c.left, c.top, c.width, c.height, c.ovalTop, c.ovalHeight, c.eyeLine);
    EXPECT_EQ(l.rect, QRect(c.left, c.top, c.width, c.height));
    EXPECT_EQ(l.oval, c.oval);
    EXPECT_EQ(l.line1, c.line1);
    EXPECT_EQ(l.line2, c.line2);

    // The same layout reaches the elements on the container.
    Window w;
    AimingFrame f;
    f.CreateFrame(w.display);
    f.AimFactors(c.ovalTop, c.ovalHeight, c.eyeLine);
    f.SetFrame(c.left, c.top, c.width, c.height);
    EXPECT_EQ(w.Element("AimingRect")->BoxTwips(), l.rect);
    EXPECT_EQ(w.Element("AimingOval")->BoxTwips(), c.oval);
    EXPECT_EQ(w.Element("AimingLine1")->LineTwips(), c.line1);
    EXPECT_EQ(w.Element("AimingLine2")->LineTwips(), c.line2);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LayoutTable,
    ::testing::Values(
        // 750 x 0.76 = 570; oval left (1000 - 570) / 2 + 200 = 415; eye level 450 + 750 - 375.
        LayoutCase{"Tall", 200, 300, 1000, 1500, 0.1f, 0.5f, 0.25f, QRect(415, 450, 570, 750),
                   QLineF(500, 825, 900, 825), QLineF(700, 675, 700, 975)},
        // Default factors: 547.2 -> 547, 233.28 -> 233, 446.5 -> 446 (halves to even).
        LayoutCase{"Default", 0, 0, 1440, 1440, 0.162f, 0.5f, 0.25f, QRect(446, 233, 547, 720),
                   QLineF(432, 593, 1008, 593), QLineF(720, 449, 720, 737)},
        // The built-in 30x40 format: A 4, B 20, C 10 mm of 40.
        LayoutCase{"Format30x40", 800, 1066, 2400, 3200, 4.0f / 40, 20.0f / 40, 10.0f / 40, QRect(1392, 1386, 1216, 1600),
                   QLineF(1520, 2186, 2480, 2186), QLineF(2000, 1866, 2000, 2506)},
        // Halves both ways: centre 750.5 + 5 = 755.5 -> 756, oval top 1.5 + 7 = 8.5 -> 8;
        // the oval shrinks to nothing (0.3 -> 0).
        LayoutCase{"Flat", 5, 7, 1501, 3, 0.5f, 0.1f, 0.0f, QRect(756, 8, 0, 0),
                   QLineF(756 - 300.2, 8, 756 + 300.2, 8), QLineF(756, 8 - 0.3, 756, 8 + 0.3)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AimingFrame, FreshFrameHasItsDefaults)
{
    AimingFrame f;
    EXPECT_EQ(f.Left(), 0);
    EXPECT_EQ(f.Top(), 0);
    EXPECT_EQ(f.Width(), 1440);
    EXPECT_EQ(f.Height(), 1440);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.BorderStyle(), 1);
    EXPECT_EQ(f.DrawMode(), 1);
    EXPECT_EQ(f.BorderColor(), 255);
    EXPECT_EQ(f.Parent(), nullptr);
}

TEST(AimingFrame, CreateMakesFourHiddenElementsOnTheContainer)
{
    Window w;
    w.top->show();
    AimingFrame f;
    f.CreateFrame(w.display);
    EXPECT_EQ(f.Parent(), w.top.get());
    for (const char* name : {"AimingRect", "AimingOval", "AimingLine1", "AimingLine2"}) {
        AimingElement* e = w.Element(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->parentWidget(), w.display) << name;
        EXPECT_FALSE(e->isVisible()) << name;
    }
    EXPECT_EQ(w.Element("AimingRect")->ElementKind(), AimingElement::Kind::Rectangle);
    EXPECT_EQ(w.Element("AimingOval")->ElementKind(), AimingElement::Kind::Oval);

    // Creating again on the same container keeps one set of elements.
    f.CreateFrame(w.display);
    EXPECT_EQ(w.display->findChildren<AimingElement*>().size(), 4);
}

// Twips per pixel of the screen, fixed for a test.
struct ScreenScale {
    ScreenScale(double x, double y) { ui::InjectTwipsPerPixel(ui::TwipsPerPixel{x, y}); }
    ~ScreenScale() { ui::InjectTwipsPerPixel(std::nullopt); }
};

TEST(AimingFrame, ElementsArePlacedInPixelsOfTheContainer)
{
    ScreenScale scale(15, 15);
    Window w;
    AimingFrame f;
    f.CreateFrame(w.display);
    f.SetFrame(300, 150, 1500, 2250);  // 20, 10, 100 x 150 pixels at 15 twips per pixel
    EXPECT_EQ(w.Element("AimingRect")->geometry(), QRect(20, 10, 100, 150));
    EXPECT_EQ(w.Element("AimingRect")->BoxTwips(), QRect(300, 150, 1500, 2250));
    const QRect line1 = w.Element("AimingLine1")->geometry();
    EXPECT_EQ(line1.top(), w.Element("AimingLine2")->geometry().center().y());
    EXPECT_EQ(line1.center().x(), w.Element("AimingLine2")->geometry().x());

    // A denser screen (120 dpi: 12 twips per pixel) places the same twips on more pixels.
    ScreenScale dense(12, 12);
    f.SetFrame(300, 150, 1500, 2250);
    EXPECT_EQ(w.Element("AimingRect")->geometry(), QRect(25, 12, 125, 188));  // 12.5 -> 12, 187.5 -> 188
}

TEST(AimingFrame, VisibilitySurvivesALayoutAndLayoutDoesNotShowHiddenFrame)
{
    Window w;
    w.top->show();
    AimingFrame f;
    f.CreateFrame(w.display);
    f.Visible(false);
    f.Left(100);
    for (auto* e : w.display->findChildren<AimingElement*>()) EXPECT_FALSE(e->isVisible()) << e->objectName().toStdString();
    f.Visible(true);
    for (auto* e : w.display->findChildren<AimingElement*>()) EXPECT_TRUE(e->isVisible());
    // Showing again does not move anything: the last layout stands.
    EXPECT_EQ(w.Element("AimingRect")->BoxTwips().left(), 100);
    f.MoveFrame(30, 45);
    EXPECT_EQ(w.Element("AimingRect")->BoxTwips(), QRect(30, 45, 1440, 1440));
    for (auto* e : w.display->findChildren<AimingElement*>()) EXPECT_TRUE(e->isVisible());
}

TEST(AimingFrame, GeometryWritesEachLayTheElementsOut)
{
    Window w;
    AimingFrame f;
    f.CreateFrame(w.display);
    f.Top(60);
    f.Width(900);
    f.Height(3000);
    EXPECT_EQ(w.Element("AimingRect")->BoxTwips(), QRect(0, 60, 900, 3000));
    // The oval follows the height: 0.5 x 3000.
    EXPECT_EQ(w.Element("AimingOval")->BoxTwips().height(), 1500);
    EXPECT_EQ(f.Top(), 60);
    EXPECT_EQ(f.Width(), 900);
    EXPECT_EQ(f.Height(), 3000);
}

TEST(AimingFrame, RestylingReachesAllFourElements)
{
    Window w;
    AimingFrame f;
    f.CreateFrame(w.display);
    f.BorderColor(vt::Rgb(0, 200, 10));
    f.BorderStyle(3);
    f.DrawMode(7);
    EXPECT_EQ(f.BorderColor(), vt::Rgb(0, 200, 10));
    for (auto* e : w.display->findChildren<AimingElement*>()) {
        EXPECT_EQ(e->BorderColor(), vt::Rgb(0, 200, 10)) << e->objectName().toStdString();
        EXPECT_EQ(e->BorderStyle(), 3);
        EXPECT_EQ(e->DrawMode(), 7);
    }
}

TEST(AimingFrame, MembersBeforeCreateFrameReportAnError)
{
    AimingFrame f;
    const std::vector<std::function<void()>> uses = {
        [&] { f.Left(5); }, [&] { f.SetFrame(1, 2, 3, 4); }, [&] { f.MoveFrame(1, 2); },
        [&] { f.AimFactors(0.1f, 0.2f, 0.3f); }, [&] { f.Visible(false); }, [&] { f.BorderColor(0); },
        [&] { f.DrawMode(13); }, [&] { f.BorderStyle(2); }};
    for (const auto& use : uses) EXPECT_THROW(use(), vt::NumberedError);
    // The value is stored even though there was nothing to show it on.
    EXPECT_EQ(f.Left(), 1);
    EXPECT_FALSE(f.Visible());

    // A container that went away is the same as none.
    AimingFrame g;
    {
        Window w;
        g.CreateFrame(w.display);
        g.Left(10);
    }
    EXPECT_THROW(g.Left(20), vt::NumberedError);
}

// What the display shows: the frame's colour over the picture, or the picture's colours
// inverted by the XOR mix.
TEST(AimingFrame, DrawsInItsColourAndMix)
{
    ScreenScale scale(15, 15);
    Window w;
    w.display->setAutoFillBackground(true);
    QPalette pal = w.display->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    w.display->setPalette(pal);
    w.top->show();

    AimingFrame f;
    f.CreateFrame(w.display);
    f.BorderColor(vt::Rgb(255, 0, 0));
    f.DrawMode(13);
    f.SetFrame(300, 300, 1500, 1500);  // 20, 20, 100 x 100 pixels
    QImage shot = w.display->grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 60), QColor(255, 0, 0));   // left edge of the rectangle
    EXPECT_EQ(shot.pixelColor(119, 60), QColor(255, 0, 0));  // right edge
    EXPECT_EQ(shot.pixelColor(60, 21), QColor(0, 0, 255));   // inside: untouched

    f.DrawMode(7);  // pen XOR picture: red over blue gives magenta
    shot = w.display->grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 60), QColor(255, 0, 255));

    f.BorderStyle(0);  // no line at all
    shot = w.display->grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 60), QColor(0, 0, 255));
}

}  // namespace

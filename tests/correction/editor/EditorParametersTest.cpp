// The parameter boxes, their slider panel and the zoom box.

#include "PaintFixture.h"

#include <QApplication>
#include <QTest>

namespace {

// Types `text` into `box` and presses Enter.
void TypeAndEnter(QLineEdit* box, const QString& text)
{
    // Focus only takes effect in the active window, and the events are run so that the box really
    // holds it before the text is replaced and Enter arrives.
    box->window()->activateWindow();
    box->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
}

}  // namespace

// Adds nothing to PaintTest; it only gives these tests a suite name of their own.
class ParameterTest : public PaintTest {};

TEST_F(ParameterTest, EnterInABoxChecksItsNumberAndStoresItWithinRange)
{
    frmEditor& e = Open(Uniform(200, 150, qRgb(90, 90, 90)));
    struct Case {
        int tool;
        int box;  // 0 diameter, 1 intensity, 2 hardness
        const char* typed;
        const char* shown;
        // In the tool's own scale, which is not always the number shown: the blur (tool 4) keeps
        // its intensity as -100 x √percent, so 25 % becomes -100 x 5 = -500.
        int stored;
    };
    // Numbers outside the range end at the nearer limit, even one too large for a 32-bit integer;
    // text without a number ends at the lower limit, 2 for a diameter. A unit typed after the
    // number is accepted.
    const std::vector<Case> cases = {
        {5, 0, "500", "200 px", 200}, {5, 0, "abc", "2 px", 2},       {5, 0, "37 px", "37 px", 37},
        {5, 0, "12.5", "12 px", 12},  {5, 2, "0", "1%", 1},           {5, 1, "99999999999999", "100%", 100},
        {5, 1, "-7", "1%", 1},        {4, 1, "25", "25%", -500},      {2, 2, "64%", "64%", 64},
    };
    for (const Case& c : cases) {
        e.SetToolValue(c.tool);
        QLineEdit* box = c.box == 0 ? e.txtDiametr : c.box == 1 ? e.txtOpacity : e.txtHardness;
        TypeAndEnter(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown)) << c.typed;
        const auto& stored = c.box == 0 ? e.ToolDiameter : c.box == 1 ? e.ToolIntensity : e.ToolHardness;
        EXPECT_EQ(stored[std::size_t(c.tool)], c.stored) << c.typed;
        // Enter also has to move the focus out of the box.
        EXPECT_NE(QApplication::focusWidget(), box) << c.typed;
    }
    // The brush was rebuilt for the stored diameter.
    e.SetToolValue(5);
    // The brush picture is 10 pixels wider than the diameter: 30 + 10 = 40.
    TypeAndEnter(e.txtDiametr, QStringLiteral("30"));
    EXPECT_EQ(e.BrushWidth, 40);
}

TEST_F(ParameterTest, ACommitWithoutTheCheckStillStoresAValueInRange)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    e.SetToolValue(5);
    // Calling the handler directly skips the Enter key's check, so the commit has to limit the
    // value itself; 1e40 does not even fit a float.
    e.txtDiametr->setText(QStringLiteral("1e40"));
    e.txtDiametr_LostFocus();
    EXPECT_EQ(e.ToolDiameter[5], 200);
    e.txtHardness->setText(QStringLiteral("x"));
    e.txtHardness_LostFocus();
    EXPECT_EQ(e.ToolHardness[5], 1);
    // Tools that do not take a value store nothing.
    e.SetToolValue(0);
    // A copy of the values for all tools, so a store under the wrong tool would show too.
    const auto before = e.ToolDiameter;
    e.txtDiametr->setText(QStringLiteral("50"));
    e.txtDiametr_LostFocus();
    EXPECT_EQ(e.ToolDiameter, before);
}

TEST_F(ParameterTest, TheSliderStoresOnReleaseShowsWhileDraggedAndIgnoresItsOwnLoading)
{
    frmEditor& e = Open(Uniform(200, 150, qRgb(90, 90, 90)));
    Tool(e, 4, 30, -1000);
    // The blur's intensity: 25 % is stored as -500, and shown as 25 % again.
    e.btnOpacity_Click();
    EXPECT_EQ(e.lblParameter->text(), QStringLiteral("Интенсивность"));
    // The way back from the stored value: (-1000 / -100)² = 100.
    EXPECT_EQ(e.scrParameter->value(), 100);
    e.scrParameter->setValue(25);
    EXPECT_EQ(e.ToolIntensity[4], -500);
    // Choosing the tool again reloads the boxes from the stored values, so this checks the
    // conversion in both directions.
    e.SetToolValue(4);
    EXPECT_EQ(e.txtOpacity->text(), QStringLiteral("25%"));

    // Dragging the diameter: the box and the outline follow, nothing is stored until release.
    Tool(e, 5, 150, 40, 60);
    e.btnGetDiameter_Click();
    EXPECT_EQ(e.scrParameter->value(), 150);
    // With the slider marked as held, Qt reports the new position as a drag; letting go below is
    // what stores it.
    e.scrParameter->setSliderDown(true);
    e.scrParameter->setSliderPosition(80);
    EXPECT_EQ(e.txtDiametr->text(), QStringLiteral("80 px"));
    EXPECT_EQ(e.ToolDiameter[5], 150);
    // The outline shows the diameter itself, 80 scaled by the zoom, without the 10 extra pixels of
    // the brush picture.
    EXPECT_EQ(ws::Width(e.shpAim), long(80 * e.TwipsPerPixelX * e.ZoomX));
    e.scrParameter->setSliderDown(false);
    EXPECT_EQ(e.ToolDiameter[5], 80);
    EXPECT_EQ(e.BrushWidth, 90);
    // The outline sits in the middle of the picture control.
    EXPECT_EQ(ws::Left(e.shpAim), long((e.LeadMain->Width() - ws::Width(e.shpAim)) / 2));

    // Opening the intensity after a diameter of 150: the maximum 100 is set before the value,
    // and loading stores nothing.
    e.ToolDiameter[5] = 150;
    e.SetToolValue(5);
    e.btnGetDiameter_Click();
    const auto intensities = e.ToolIntensity;
    const auto diameters = e.ToolDiameter;
    // The slider still stands at 150. Lowering its maximum to 100 makes Qt clamp the value and
    // report a change, which must not be taken for an edit. The 40 is the intensity given to Tool
    // above.
    e.btnOpacity_Click();
    EXPECT_EQ(e.scrParameter->maximum(), 100);
    EXPECT_EQ(e.scrParameter->value(), 40);
    EXPECT_FALSE(e.ParameterLoading);
    EXPECT_EQ(e.ToolIntensity, intensities);
    EXPECT_EQ(e.ToolDiameter, diameters);
    e.btnCloseParameter_Click();
    EXPECT_TRUE(e.frParameter->isHidden());
}

TEST_F(ParameterTest, ThePanelOpensUnderItsButtonOrAtTheLeftMargin)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    e.SetToolValue(5);
    const long below = ws::Top(e.frToolBar) + ws::Height(e.frToolBar) + 60;
    e.btnHardness_Click();
    EXPECT_FALSE(e.frParameter->isHidden());
    // The panel is centred on the button's left edge.
    EXPECT_EQ(ws::Left(e.frParameter), ws::Left(e.btnHardness) - ws::Width(e.frParameter) / 2);
    EXPECT_EQ(ws::Top(e.frParameter), below);
    // So near the left side, centring would put the panel beyond the margin, so it stops at 100
    // twips.
    ws::SetLeft(e.btnGetDiameter, 600);
    e.btnGetDiameter_Click();
    EXPECT_EQ(ws::Left(e.frParameter), 100);
    // A press on the picture closes it.
    Click(e, 50, 40);
    EXPECT_TRUE(e.frParameter->isHidden());
}

TEST_F(ParameterTest, WithoutAPictureTheSliderChangesNothing)
{
    Load();
    frmEditor& e = LoadedEditor();
    e.SetToolValue(5);
    const auto diameters = e.ToolDiameter;
    const QString shown = e.txtDiametr->text();
    e.btnGetDiameter_Click();
    // The value must differ from the current one: Qt reports no change for an equal value, and the
    // handler would never run.
    e.scrParameter->setValue(e.scrParameter->value() == 50 ? 60 : 50);
    EXPECT_EQ(e.ToolDiameter, diameters);
    EXPECT_EQ(e.txtDiametr->text(), shown);
}

TEST_F(ParameterTest, TheZoomBoxAndTheZoomSlider)
{
    frmEditor& e = Open(Uniform(400, 300, qRgb(90, 90, 90)));
    struct Case {
        const char* typed;
        const char* shown;
        int zoom;
    };
    // The 400 between the two cases ending at 2 % makes the last one a real change of zoom.
    for (const Case& c : {Case{"2000", "1600%", 1600}, Case{"1", "2%", 2}, Case{"400 %", "400%", 400},
                          Case{"zoom", "2%", 2}}) {
        TypeAndEnter(e.txtZoom, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.txtZoom->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(e.LeadMain->Zoom(), c.zoom) << c.typed;
    }
    // The slider: position √(z x 6.25), the lowest position 1 %, below the box's limit.
    e.txtZoom->setText(QStringLiteral("100%"));
    // The text was set without Enter, so the view is still at 2 %; the slider takes its position
    // from the box: √(100 x 6.25) = 25.
    e.btnZoom_Click();
    EXPECT_EQ(e.scrParameter->value(), 25);
    EXPECT_EQ(e.scrParameter->minimum(), 2);
    EXPECT_EQ(e.scrParameter->pageStep(), 5);
    // Position 2 gives 2² / 6.25 = 0.64, which becomes 1 %; position 50 below gives 2500 / 6.25 =
    // 400.
    e.scrParameter->setValue(2);
    EXPECT_EQ(e.txtZoom->text(), QStringLiteral("1%"));
    EXPECT_EQ(e.LeadMain->Zoom(), 1);
    EXPECT_TRUE(e.LeadMain->isVisible());
    e.scrParameter->setValue(50);
    EXPECT_EQ(e.LeadMain->Zoom(), 400);
    // A 50-pixel brush shows a 100-pixel outline at 200 %.
    Tool(e, 5, 50);
    TypeAndEnter(e.txtZoom, QStringLiteral("200"));
    EXPECT_EQ(ws::Width(e.shpAim), long(100 * e.TwipsPerPixelX));
    EXPECT_EQ(ws::Height(e.shpAim), long(100 * e.TwipsPerPixelY));
}

TEST_F(ParameterTest, ABoxHoldingTheFocusWhenTheEditEndsStoresItsValueQuietly)
{
    frmEditor& e = Open(Uniform(100, 80, qRgb(90, 90, 90)));
    e.SetToolValue(5);
    e.txtDiametr->window()->activateWindow();
    e.txtDiametr->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    e.txtDiametr->setText(QStringLiteral("33"));
    // The 33 is still uncommitted text here, so closing the editor is what takes the focus from
    // the box; that must raise no message.
    e.btnOK_Click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.EditorClosed);
    EXPECT_TRUE(prompts->Log().empty());
}

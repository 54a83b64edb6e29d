// Tool selection: the tool bar, the status bar, the pointer and the outline of every tool; the
// brush each painting tool builds; the failure path.

#include "CostumeFixture.h"

#include "workspace/TrimAndRotate.h"

#include "ui/Events.h"

#include <algorithm>
#include <cmath>

namespace {

// Expected for tools 0, 2, 3, 5, 6 and 7; the remaining rows of the table below want an empty tip.
const QString kWheelTip = QStringLiteral("Для изменения масштаба отображения фотографии воспользуйтесь колесиком мышки");

// Asks for the widget's own hidden state, because isVisible() would also be false whenever a
// parent is not on the screen.
bool Shown(const QWidget* w)
{
    return !w->isHidden();
}

// The smallest and the largest level of the first channel of a brush picture.
std::pair<int, int> LevelRange(const imaging::LeadControl* c)
{
    // The bounds start crossed, so a picture without pixels yields {255, 0}. In a brush mask the
    // low value marks the strongest cover, since the mask is a negative.
    int lo = 255, hi = 0;
    const QImage& img = c->Picture().Image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            lo = std::min(lo, qRed(img.pixel(x, y)));
            hi = std::max(hi, qRed(img.pixel(x, y)));
        }
    return {lo, hi};
}

}  // namespace

TEST_F(PaintTest, EveryToolShowsItsBoxesCaptionsPointerOutlineAndTip)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    // One row is the complete look of the tool bar for a tool. The rows run in one editor, one
    // after the other, so each also checks that what the previous tool hid or changed is put
    // right, as when tool 2 brings back the boxes tool 1 does without.
    struct Row {
        int tool;
        bool diameter, intensity, hardness;
        const char* title;
        const char* captionX;  // lblDiametr
        bool captionYShown;    // lblOpacity
        int pointer;
        bool outline;
        bool wheelTip;
    };
    const std::vector<Row> rows = {
        {0, false, false, false, "Координаты:", "X: 0px", true, 0, false, true},
        {1, false, false, false, "Координаты:", "X: 0px", true, 2, false, false},
        {2, true, true, true, "Клон:", "диаметр: ", true, 2, true, true},
        {3, true, true, false, "Ластик:", "диаметр: ", true, 2, true, true},
        {4, true, true, false, "Кисть:", "диаметр: ", true, 2, true, false},
        {5, true, true, true, "Кисть:", "диаметр: ", true, 2, true, true},
        {6, true, true, false, "Кисть:", "диаметр: ", true, 2, true, true},
        {7, true, true, false, "Кисть:", "диаметр: ", true, 2, true, true},
        {8, false, false, false, "Координаты:", "X: 0px", true, 99, false, false},
        {9, false, false, false, "Координаты:", "X: 0px", true, 0, false, false},
        {10, true, false, false, "Кисть:", "диаметр: ", false, 2, true, false},
        {11, false, false, false, "Координаты:", "X: 0px", true, 0, false, false},
        {12, false, false, false, "Координаты:", "X: 0px", true, 0, false, false},
    };
    for (const Row& r : rows) {
        // The values differ by tool and by box, so a box filled from the wrong place shows: tool 6
        // must give 36 px, 46% and 66%. They are set before the selection, which is what fills the
        // boxes.
        e.ToolDiameter[std::size_t(r.tool)] = std::int16_t(30 + r.tool);
        e.ToolIntensity[std::size_t(r.tool)] = std::int16_t(r.tool == 4 ? -500 : 40 + r.tool);
        e.ToolHardness[std::size_t(r.tool)] = std::int16_t(60 + r.tool);
        // The costume tool starts a fitting: its file is chosen first.
        if (r.tool == 12) prompts->ExpectOpenFile(Write(QStringLiteral("Dress/Test.bmp"), DrawnCostume(40, 20)));
        e.SetToolValue(r.tool);
        SCOPED_TRACE(testing::Message() << "tool " << r.tool);
        EXPECT_EQ(e.CurrentTool, r.tool);
        EXPECT_EQ(Shown(e.txtDiametr), r.diameter);
        EXPECT_EQ(Shown(e.btnGetDiameter), r.diameter);
        EXPECT_EQ(Shown(e.txtOpacity), r.intensity);
        EXPECT_EQ(Shown(e.btnOpacity), r.intensity);
        EXPECT_EQ(Shown(e.txtHardness), r.hardness);
        EXPECT_EQ(Shown(e.lblHardness), r.hardness);
        EXPECT_EQ(Shown(e.btnHardness), r.hardness);
        EXPECT_TRUE(Shown(e.lblDiametr));
        // Tool 10 alone hides this caption: it has a diameter but no intensity.
        EXPECT_EQ(Shown(e.lblOpacity), r.captionYShown);
        EXPECT_EQ(e.lblBrushTitle->text(), QString::fromUtf8(r.title));
        EXPECT_EQ(e.lblDiametr->text(), QString::fromUtf8(r.captionX));
        // A tool without a diameter uses the two captions for the pointer's coordinates instead,
        // left-aligned and starting at 0px.
        const bool coordinates = !r.diameter;
        EXPECT_EQ(e.lblOpacity->text(), coordinates ? QStringLiteral("Y: 0px") : QStringLiteral("интенсивность: "));
        EXPECT_EQ(bool(e.lblDiametr->alignment() & Qt::AlignLeft), coordinates);
        // The boxes hold the tool's own values, whether shown or not.
        EXPECT_EQ(e.txtDiametr->text(), QStringLiteral("%1 px").arg(30 + r.tool));
        EXPECT_EQ(e.txtHardness->text(), QStringLiteral("%1%").arg(60 + r.tool));
        // Tool 4 shows the square of its stored value: (-500 / 1000)^2 = 0.25, hence 25%.
        EXPECT_EQ(e.txtOpacity->text(), r.tool == 4 ? QStringLiteral("25%") : QStringLiteral("%1%").arg(40 + r.tool));
        EXPECT_EQ(e.LeadMain->PointerShape(), r.pointer);
        EXPECT_EQ(e.ShowBrushOutline, r.outline);
        EXPECT_EQ(e.lblTip->text(), r.wheelTip ? kWheelTip : QString());
        // Only a fitting enables the costume controls and shows the costume's outline.
        const bool fitting = r.tool == 12;
        EXPECT_EQ(e.optTool(13)->isEnabled(), fitting);
        EXPECT_EQ(e.btnCancelSuit->isEnabled(), fitting);
        EXPECT_EQ(e.scrTilt->isEnabled(), fitting);
        EXPECT_EQ(e.shpRect->isHidden(), !fitting);
        // The region tools leave the outline's size as it was, and the fitting has the costume's
        // outline, so the brush outline is not measured for these three.
        if (r.tool != 1 && r.tool != 9 && r.tool != 12) {
            // The outline: the diameter at the zoom, both sides with the horizontal factor.
            const long side = long(std::nearbyint((30 + r.tool) * double(e.TwipsPerPixelX) * double(e.ZoomX)));
            EXPECT_EQ(ws::Width(e.shpAim), side);
            EXPECT_EQ(Shown(e.shpAim), r.outline);
            EXPECT_EQ(e.LeadMain->RegionMarking(), 0);
        }
    }
}

TEST_F(PaintTest, TheSelectionToolsMarkRegionsAndTakeTheBrushOutlineAway)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    struct Case {
        int tool, marking, frame;
    };
    // Tool 1 and tool 9 differ in the kind of marking, 1 against 4, but share the frame 2.
    for (const Case c : {Case{1, 1, 2}, {9, 4, 2}}) {
        // The brush's outline over the picture, where the pointer left it.
        Tool(e, 5);
        Move(e, 30, 20, 0);
        // An assertion and not an expectation: if the outline were not up here, finding it hidden
        // after the selection would prove nothing.
        ASSERT_TRUE(Shown(e.shpAim));
        // Kept as a copy, so it can still be compared after the selection has hidden the widget.
        const QRect outline = e.shpAim->geometry();
        e.SetToolValue(c.tool);
        EXPECT_EQ(e.LeadMain->RegionMarking(), c.marking) << c.tool;
        EXPECT_EQ(e.LeadMain->RegionFrame(), c.frame) << c.tool;
        // Gone at once, before the pointer moves again; neither moved nor resized.
        EXPECT_FALSE(Shown(e.shpAim)) << c.tool;
        EXPECT_EQ(e.shpAim->geometry(), outline) << c.tool;
    }
    // Leaving for the pointer tool ends the marking; the frame's return to 0 is checked with the
    // brush.
    e.SetToolValue(0);
    EXPECT_EQ(e.LeadMain->RegionMarking(), 0);
    e.SetToolValue(5);
    EXPECT_EQ(e.LeadMain->RegionFrame(), 0);
}

TEST_F(PaintTest, ApplyingKeepsTheTipThePointerToolWillSet)
{
    frmEditor& e = Open(Uniform(40, 30, qRgb(100, 100, 100)));
    e.SetToolValue(0);
    // The handler is called directly, as button 13 is disabled while no fitting is under way.
    e.optTool_Click(13);
    EXPECT_EQ(e.lblTip->text(), kWheelTip);
}

TEST_F(PaintTest, TheBlurShowsThePercentageItsStoredValueStandsFor)
{
    frmEditor& e = Open(Uniform(40, 30, qRgb(100, 100, 100)));
    // The shown figure is the square of stored / 1000 in percent: 0.707 squared is 0.4998 and
    // rounds to 50%, 0.1 squared gives 1%.
    for (const auto& [stored, shown] : std::vector<std::pair<int, const char*>>{
             {-1000, "100%"}, {-707, "50%"}, {-500, "25%"}, {-100, "1%"}}) {
        e.ToolIntensity[4] = std::int16_t(stored);
        e.SetToolValue(4);
        EXPECT_EQ(e.txtOpacity->text(), QString::fromLatin1(shown)) << stored;
    }
}

TEST_F(PaintTest, TheCloneSourceSurvivesReselectionButNotAnotherTool)
{
    frmEditor& e = Open(Uniform(40, 30, qRgb(100, 100, 100)));
    e.SetToolValue(2);
    // Set by hand in place of choosing a source point in the picture.
    e.CloneSourceSet = true;
    e.optTool_Click(2);  // a parameter of the clone changed
    EXPECT_TRUE(e.CloneSourceSet);
    e.SetToolValue(5);
    // The flag is read after the return to the clone tool, so the test does not fix which of the
    // two selections drops it.
    e.SetToolValue(2);
    EXPECT_FALSE(e.CloneSourceSet);
}

TEST_F(PaintTest, TheEraserIsAlwaysHardAndKeepsItsStoredHardness)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    // The numbers are diameter, intensity and hardness. The stored 30 must survive even though the
    // mask is built as if it were fully hard.
    Tool(e, 3, 20, 50, 30);
    EXPECT_EQ(e.ToolHardness[3], 30);
    // One level inside the disc, white outside it: no soft ring, no softening.
    const QImage& mask = e.LeadBrush->Picture().Image();
    // The mask is 10 pixels wider than the brush, 20 + 10 = 30, which puts the centre at (15, 15).
    ASSERT_EQ(mask.width(), 30);
    // The centre and three points 8 or 9 pixels from it, inside the radius of 10, all carry the
    // same cover: 50 % of 255, rounded to 128, stored as the negative 127.
    for (const QPoint p : {QPoint(15, 15), QPoint(6, 15), QPoint(15, 23), QPoint(24, 14)})
        EXPECT_EQ(qRed(mask.pixel(p)), 255 - 128) << p.x() << "," << p.y();
    EXPECT_EQ(qRed(mask.pixel(1, 1)), 255);
    // 13 pixels left of the centre and so outside the disc, yet still within the mask's border.
    EXPECT_EQ(qRed(mask.pixel(2, 15)), 255);
}

TEST_F(PaintTest, TheBrushPicturesHoldTheMasksNegativeAndTheColourTimesTheCoverage)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    e.PenColor = imaging::MakeColour(200, 100, 50);
    Tool(e, 5, 100, 100, 80);
    const QImage& mask = e.LeadBrush->Picture().Image();
    const QImage& colour = e.LeadBrushXOR->Picture().Image();
    ASSERT_EQ(mask.size(), QSize(110, 110));
    EXPECT_EQ(e.BrushWidth, 110);
    EXPECT_EQ(e.BrushHalfWidth, 55);
    // Every third pixel in both directions is enough to cross the centre, the soft edge and the
    // border.
    for (int y = 0; y < 110; y += 3)
        for (int x = 0; x < 110; x += 3) {
            // The mask is a negative, so its difference from 255 is the cover at this pixel.
            const int c = 255 - qRed(mask.pixel(x, y));
            // Adding 127 before dividing rounds to the nearest level. At a cover of 128 the pen
            // (200, 100, 50) becomes (100, 50, 25).
            const QRgb expected = qRgb((200 * c + 127) / 255, (100 * c + 127) / 255, (50 * c + 127) / 255);
            ASSERT_EQ(colour.pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(qRed(mask.pixel(55, 55)), 0) << "full coverage in the middle at 100 %";
    // 47 pixels above the centre, still inside the radius of 50, the cover is no longer full.
    EXPECT_GT(qRed(mask.pixel(55, 8)), 0) << "a soft edge";
    EXPECT_EQ(qRed(mask.pixel(0, 0)), 255);
    // The copies carry the disc as their region; the brush pictures themselves none.
    EXPECT_TRUE(e.LeadBrushTemp->HasRegion());
    EXPECT_TRUE(e.LeadBrushXORTemp->HasRegion());
    EXPECT_FALSE(e.LeadBrush->HasRegion());
    EXPECT_EQ(e.LeadBrushTemp->Picture().Image(), mask);
}

// Intensity is the brush's strength at its centre: a hard brush reaches it at every size, a
// harder brush is never weaker there than a softer one of the same size, and the rim stays soft.
TEST_F(PaintTest, TheBrushCentreReachesTheIntensityAndHardnessNeverWeakensIt)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    struct Peak {
        int intensity, level;
    };
    // The level is the intensity as a share of 255: 100 % gives 255, and 50 % gives 127.5, rounded
    // to 128.
    for (const Peak p : {Peak{100, 255}, {50, 128}}) {
        for (const int diameter : {2, 3, 7, 10, 20, 30, 40, 60, 100, 200}) {
            // Starts over for each diameter and carries the centre's cover from one hardness to
            // the next; the hardnesses must therefore stay in rising order.
            int softer = 0;
            for (const int hardness : {1, 50, 100}) {
                SCOPED_TRACE(testing::Message() << "diameter " << diameter << ", hardness " << hardness << ", intensity "
                                                << p.intensity);
                Tool(e, 5, diameter, p.intensity, hardness);
                const QImage& mask = e.LeadBrush->Picture().Image();
                ASSERT_EQ(mask.width(), diameter + 10);
                const int centre = 255 - qRed(mask.pixel(mask.width() / 2, mask.height() / 2));
                EXPECT_GE(centre, softer);
                softer = centre;
                // The rim is counted just for the hardest brush, and from 7 pixels up; diameters 2
                // and 3 are still held to the level by the check after this loop.
                if (hardness < 100 || diameter < 7) continue;
                EXPECT_NEAR(centre, p.level, 2);
                int between = 0;  // levels of the rim, neither the peak nor nothing
                for (int x = 0; x < mask.width(); ++x) {
                    const int c = 255 - qRed(mask.pixel(x, mask.height() / 2));
                    // Adds one for each pixel of the middle row that is partly covered. The margin
                    // of 2 matches the tolerance on the peak, so a slightly low centre does not
                    // count as rim.
                    between += c > 0 && c < p.level - 2;
                }
                EXPECT_GE(between, 2);
            }
            // The loop leaves the centre of the hardness 100 brush in softer, so this covers every
            // diameter.
            EXPECT_NEAR(softer, p.level, 2) << diameter;
        }
    }
}

TEST_F(PaintTest, LightenAndDarkenPaintAThirdOfTheIntensityWhatEverTheirHardness)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    struct Case {
        int tool, intensity, hardness;
        int peak;  // of the colour picture: white or black times the coverage
    };
    // The figures fit a third rounded to whole percent first: 1 gives 0 %, 2 gives 1 % or level 3,
    // and 100 gives 33 % or level 84, where an exact third would be 85. Tool 7 paints black, so
    // its colour peak is 0 at any cover.
    for (const Case c : {Case{6, 1, 90, 0}, {6, 2, 90, 3}, {6, 100, 10, 84}, {7, 100, 90, 0}}) {
        Tool(e, c.tool, 100, c.intensity, c.hardness);
        EXPECT_EQ(LevelRange(e.LeadBrushXOR).second, c.peak) << c.tool << " at " << c.intensity;
        EXPECT_EQ(e.ToolHardness[std::size_t(c.tool)], c.hardness);
    }
    // Lighten and darken at 100: 33 % (84 of 255) of cover in the mask's middle.
    EXPECT_EQ(LevelRange(e.LeadBrush).first, 255 - 84);
}

TEST_F(PaintTest, AHardnessBelowZeroAsksForAHardBrushAndComesBackAsAHundred)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    // A variable and not a literal, because BuildBrush writes the hardness it used back through
    // this argument.
    std::int16_t hardness = -7;
    e.BuildBrush(e.LeadMain, 20, 50, hardness, 0xffffff);
    EXPECT_EQ(hardness, 100);
    // The darkest level is the full cover for 50 %, 255 - 128 = 127, and 255 is the uncovered
    // border.
    EXPECT_EQ(LevelRange(e.LeadBrush), std::make_pair(255 - 128, 255));
}

TEST_F(PaintTest, WithoutAPictureTheBrushStaysAsItWas)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    Tool(e, 5, 20);
    const long brush = e.LeadBrush->Bitmap();
    e.LeadMain->FreeBitmap();
    // With a picture loaded, this would give a brush 70 pixels wide; the old 20 + 10 = 30 has to
    // remain.
    Tool(e, 5, 60);
    EXPECT_EQ(e.LeadBrush->Bitmap(), brush);
    EXPECT_EQ(e.BrushWidth, 30);
}

TEST_F(PaintTest, ANewPenColourRebuildsTheBrushOfTheBrushToolOnly)
{
    frmEditor& e = Open(Uniform(80, 60, qRgb(100, 100, 100)));
    e.PenColor = imaging::MakeColour(255, 0, 0);
    e.BackgroundColor = imaging::MakeColour(0, 0, 255);
    Tool(e, 5, 100, 100, 50);
    // Pixel (55, 55) is the centre of the 110-pixel brush picture, fully covered at 100 %, so it
    // shows the pure pen colour.
    EXPECT_EQ(qBlue(e.LeadBrushXOR->Picture().Image().pixel(55, 55)), 0);
    e.btnForebackColorCng_Click();
    // The swap alone rebuilt the brush; the tool was not selected again.
    EXPECT_EQ(qBlue(e.LeadBrushXOR->Picture().Image().pixel(55, 55)), 255);
    Tool(e, 6, 100, 100);
    const long lighten = e.LeadBrushXOR->Bitmap();
    e.btnForebackColorCng_Click();
    // An unchanged bitmap handle means that no new picture was made for tool 6, whose colour does
    // not come from the pen.
    EXPECT_EQ(e.LeadBrushXOR->Bitmap(), lighten);
}

TEST_F(PaintTest, ACancelledSelectionBringsThePointerToolBackSilently)
{
    frmEditor& e = Open(Uniform(40, 30, qRgb(100, 100, 100)));
    // Starts from another tool, so that the return to tool 0 is a real change.
    Tool(e, 5);
    // The error is handed straight to the failure path: number 20150 counts as a cancel and is not
    // reported.
    e.ToolSelectionFailed(vt::ErrorInfo{20150, "Cancel"});  // no message: the prompter would fail the test
    EXPECT_EQ(e.CurrentTool, 0);
    EXPECT_TRUE(e.optTool(0)->isChecked());
    EXPECT_EQ(e.lblTip->text(), kWheelTip);
}

TEST_F(PaintTest, AFailingSelectionIsShownAndStopsTheGuide)
{
    frmEditor& e = Open(Uniform(40, 30, qRgb(100, 100, 100)));
    TrimAndRotate& w = *e.Workspace;
    // Puts the workspace in the state of a running guide, which is what the failure has to stop.
    w.GuideRunning = true;
    w.GuideStopRequested = false;
    // With the border of 10 the width comes to -50 + 10 = -40, so building the brush picture fails
    // during the selection.
    e.ToolDiameter[5] = -50;  // a brush picture without size
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20011"));
    e.SetToolValue(5);
    EXPECT_TRUE(w.GuideStopRequested);
    EXPECT_FALSE(w.GuideRunning);
    EXPECT_EQ(e.CurrentTool, 5) << "what the selection changed before failing stays";
    // The pointer must be back to its default even though the selection did not finish.
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    // Without the guide only the message.
    w.GuideStopRequested = false;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20011"));
    // The diameter is still -50, so running the handler again fails in the same way.
    e.optTool_Click(5);
    EXPECT_FALSE(w.GuideStopRequested);
}

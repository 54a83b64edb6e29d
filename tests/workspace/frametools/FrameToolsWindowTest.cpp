// Quarter turns, the proportion change, the aiming-frame options, the display rulers and
// the frame shapes as the operator reaches them in the workspace window.

#include "PhotoFixture.h"

#include "workspace/FrameTools.h"

#include "core/Numbers.h"
#include "ui/Events.h"

namespace {

constexpr QRgb kWhite = 0xffffff;

// The mask drops the alpha byte, so that a pixel can be compared with kWhite whatever alpha the
// image format reports.
QRgb Pixel(const imaging::LeadControl* lead, int x, int y) { return lead->Picture().Image().pixel(x, y) & 0xffffffu; }
QRgb BottomLeft(const imaging::LeadControl* lead) { return Pixel(lead, 0, lead->Picture().Height() - 1); }
QRgb BottomRight(const imaging::LeadControl* lead)
{
    return Pixel(lead, lead->Picture().Width() - 1, lead->Picture().Height() - 1);
}

// Rounds a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Expected ruler and frame
// positions go through it before they are compared with whole twips.
long Whole(double v) { return long(vt::RoundHalfEven(v)); }

class FrameToolsWindow : public PhotoTest {
protected:
    TrimAndRotate& LoadPhoto(int width, int height)
    {
        TrimAndRotate& w = Load();
        LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(width, height)));
        return w;
    }

    // The stored frame (twips in the display).
    static QRect Stored(const TrimAndRotate& w)
    {
        return QRect(int(w.FrameLeft), int(w.FrameTop), int(w.FrameWidth), int(w.FrameHeight));
    }

    // The frame the operator sees: the display's own frame or the frame with sight.
    static QRect OnScreen(const TrimAndRotate& w)
    {
        // One of the two frames must be showing and the other not; each branch checks its
        // counterpart, so a switch that leaves both or neither visible fails here.
        if (w.LeadDispl->FrameVisible()) {
            EXPECT_FALSE(w.AimFrame->Visible());
            return QRect(int(Whole(w.LeadDispl->FrameLeft())), int(Whole(w.LeadDispl->FrameTop())),
                         int(Whole(w.LeadDispl->FrameWidth())), int(Whole(w.LeadDispl->FrameHeight())));
        }
        EXPECT_TRUE(w.AimFrame->Visible());
        return QRect(w.AimFrame->Left(), w.AimFrame->Top(), w.AimFrame->Width(), w.AimFrame->Height());
    }

    // The stored frame is the one on screen; the display's own frame sits on whole pixels.
    static void ExpectStoredIsOnScreen(const TrimAndRotate& w)
    {
        const QRect s = Stored(w), v = OnScreen(w);
        // At 15 twips a pixel, snapping to whole pixels moves an edge by up to 7.5 twips, hence 8.
        // The frame with sight is placed in twips and has to match exactly.
        const int slack = w.LeadDispl->FrameVisible() ? 8 : 0;
        EXPECT_LE(std::abs(s.left() - v.left()), slack);
        EXPECT_LE(std::abs(s.top() - v.top()), slack);
        EXPECT_LE(std::abs(s.width() - v.width()), slack);
        EXPECT_LE(std::abs(s.height() - v.height()), slack);
    }

    // A left drag inside the frame by (dx, dy) twips: hover, press, move, release.
    static void DragFrame(TrimAndRotate& w, double dx, double dy)
    {
        // Starting from the middle of the stored frame makes sure that the press lands inside it,
        // wherever earlier drags have left it.
        const double x = w.FrameLeft + w.FrameWidth / 2.0, y = w.FrameTop + w.FrameHeight / 2.0;
        w.LeadDispl_MouseMove(0, 0, x, y);
        w.LeadDispl_MouseDown(1, 0, x, y);
        w.LeadDispl_MouseMove(1, 0, x + dx, y + dy);
        w.LeadDispl_MouseUp(1, 0, x + dx, y + dy);
    }
};

// ---- Quarter turns ----

TEST_F(FrameToolsWindow, EachTurnIsAddedToTheRememberedTurns)
{
    TrimAndRotate& w = LoadPhoto(120, 160);
    // The stored count is planted before each turn, so the cases don't depend on one another
    // although the photo itself keeps turning. A 270 degree item adds three quarters: 2 + 3 = 5,
    // remembered as 1.
    struct Case {
        std::int16_t stored;
        void (TrimAndRotate::*item)();
        std::int16_t remembered;
    } cases[] = {
        {3, &TrimAndRotate::mnuImageRotate90_Click, 0},
        {2, &TrimAndRotate::mnuImageRotate270_Click, 1},
        {1, &TrimAndRotate::mnuImageRotate180_Click, 3},
        {0, &TrimAndRotate::mnuImageRotate270_Click, 3},
        {0, &TrimAndRotate::btnFixRotate_Click, 1},
    };
    for (const Case& c : cases) {
        gFixRotate = c.stored;
        (w.*c.item)();
        EXPECT_EQ(gFixRotate, c.remembered) << "stored " << c.stored;
    }
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(FrameToolsWindow, TurnSwapsTheSidesFramesAnewAndKeepsTheTilt)
{
    TrimAndRotate& w = LoadPhoto(1200, 1600);
    // With the frame memory off, the turn has to place a new frame instead of keeping the last
    // one, which is what the 60 % checks below rely on.
    w.mnuViewFrameMem->setChecked(false);
    w.RotateSlider->setValue(4);
    w.btnFixRotate->click();

    EXPECT_EQ(w.LeadSource->Picture().Width(), 1600);
    EXPECT_EQ(w.LeadSource->Picture().Height(), 1200);
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(1599, 0), qRgb(255, 0, 0));  // top-left went top-right
    EXPECT_EQ(gFixRotate, 1);
    // The tilt set before the quarter turn must survive it.
    EXPECT_EQ(w.RotateSlider->value(), 4);
    EXPECT_TRUE(w.SelRectExist);
    // A landscape picture under a 30 x 40 format: a new frame 60 % of the display high, centred.
    const double innerW = w.LeadDispl->InnerWidth(), innerH = w.LeadDispl->InnerHeight();
    EXPECT_NEAR(w.FrameHeight, 0.6 * innerH, 1);
    EXPECT_NEAR(w.FrameWidth, 0.75 * w.FrameHeight, 1);
    EXPECT_NEAR(w.FrameLeft, (innerW - w.FrameWidth) / 2, 1);
    EXPECT_NEAR(w.FrameTop, (innerH - w.FrameHeight) / 2, 1);
    EXPECT_GT(w.LeadDispl->Width(), w.LeadDispl->Height());
}

TEST_F(FrameToolsWindow, FailedTurnLeavesTheRememberedTurns)
{
    // No photo is loaded, so the turn fails with a message. The count may only change after a
    // successful turn, and the wait pointer must not stay behind on the error path.
    TrimAndRotate& w = Load();
    gFixRotate = 2;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20002"));
    w.mnuImageRotate90_Click();
    EXPECT_EQ(gFixRotate, 2);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

// ---- Proportion change ----

TEST_F(FrameToolsWindow, ProportionChangeMakesThePixelsSquare)
{
    // In the turned case the 1000 x 800 photo becomes 800 x 1000 and its resolutions swap to 100 x
    // 200. The ratio is then 0.5, so the width grows from 800 to 1600 while the height stays at
    // 1000.
    struct Case {
        int dpiX, dpiY;
        bool turnFirst;
        int w, h, res;
    } cases[] = {
        {200, 100, false, 1000, 1600, 200},
        {100, 200, false, 2000, 800, 200},
        {200, 100, true, 1600, 1000, 200},  // the turn lays the pixels on their side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpiX << "x" << c.dpiY << (c.turnFirst ? " turned" : ""));
        TrimAndRotate& w = LoadPhoto(1000, 800);
        w.LeadSource->SetResolution(c.dpiX, c.dpiY);
        // The resolution is planted on the source after loading, so the picture is transferred
        // again before the menu item's state is checked.
        w.Image_Transfer();
        if (c.turnFirst) w.mnuImageRotate90_Click();
        ASSERT_TRUE(w.mnuImageProportionBtn->isEnabled());
        w.mnuImageProportionBtn->trigger();
        EXPECT_EQ(w.LeadSource->Picture().Width(), c.w);
        EXPECT_EQ(w.LeadSource->Picture().Height(), c.h);
        EXPECT_EQ(w.LeadSource->ResolutionX(), c.res);
        EXPECT_EQ(w.LeadSource->ResolutionY(), c.res);
        // Once the pixels are square there is nothing left to change, so the item switches itself
        // off and PixelAspect reads 1.
        EXPECT_FALSE(w.mnuImageProportionBtn->isEnabled());
        EXPECT_FALSE(w.LeadDispl->isHidden());
        EXPECT_FLOAT_EQ(w.PixelAspect, 1.0f);
    }
}

TEST_F(FrameToolsWindow, ProportionPastTheLimitIsReportedAndKeepsThePhoto)
{
    TrimAndRotate& w = LoadPhoto(1000, 800);
    // Square pixels would need 800 * 600 = 480000 rows, which is refused. The operator gets a
    // message, and the photo, its resolution, the visible display and the normal pointer must all
    // come through the failure.
    w.LeadSource->SetResolution(600, 1);
    w.Image_Transfer();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20001"));
    w.mnuImageProportionBtn_Click();
    EXPECT_EQ(w.LeadSource->Picture().Width(), 1000);
    EXPECT_EQ(w.LeadSource->Picture().Height(), 800);
    EXPECT_EQ(w.LeadSource->ResolutionX(), 600);
    EXPECT_FALSE(w.LeadDispl->isHidden());
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

// ---- Aiming-frame options ----

TEST_F(FrameToolsWindow, FrameTypesSwapOnTheSameRectangle)
{
    TrimAndRotate& w = LoadPhoto(600, 800);  // the frame with sight
    // Kept for the way back: after going to the simple frame and returning, the rectangle must be
    // exactly this one, so the simple frame's snapping to pixels may not leak into the stored
    // values.
    const QRect frame = Stored(w);
    w.mnuViewFrameSimple->trigger();
    EXPECT_TRUE(w.LeadDispl->FrameVisible());
    EXPECT_FALSE(w.AimFrame->Visible());
    EXPECT_EQ(gAimingFrameType, QStringLiteral("0"));
    EXPECT_TRUE(w.mnuViewFrameSimple->isChecked());
    EXPECT_FALSE(w.mnuViewFrameOval->isChecked());
    EXPECT_FALSE(w.mnuViewFrameOvalColor->isEnabled());
    ExpectStoredIsOnScreen(w);

    w.mnuViewFrameOval->trigger();
    EXPECT_FALSE(w.LeadDispl->FrameVisible());
    EXPECT_EQ(OnScreen(w), frame);
    EXPECT_EQ(Stored(w), frame);
    EXPECT_TRUE(w.mnuViewFrameOvalColor->isEnabled());
    EXPECT_EQ(gAimingFrameType, QStringLiteral("1"));
}

TEST_F(FrameToolsWindow, TrimCutsTheFrameOnScreenBeforeAndAfterASwitch)
{
    // Both starting types are tried, with a drag before and after the switch, because each frame
    // is moved and stored in its own way and the trim must follow whichever one is visible.
    for (const bool startSimple : {true, false}) {
        SCOPED_TRACE(startSimple ? "simple first" : "sight first");
        gAimingFrameType = startSimple ? QStringLiteral("0") : QStringLiteral("1");
        TrimAndRotate& w = LoadPhoto(600, 800);
        DragFrame(w, -300, 150);
        ExpectStoredIsOnScreen(w);
        if (startSimple)
            w.mnuViewFrameOval_Click();
        else
            w.mnuViewFrameSimple_Click();
        ExpectStoredIsOnScreen(w);
        DragFrame(w, 450, -75);
        ExpectStoredIsOnScreen(w);

        // Read before the trim, since afterwards there is no frame on screen to measure.
        const QRect onScreen = OnScreen(w);
        const double tpp = ui::TwipsPerPixelX();
        w.btnCut->click();
        ASSERT_FALSE(w.SelRectExist);
        w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
        // Twips divided by twips per pixel give display pixels, and TrimScale takes those to
        // pixels of the full-size photo. The tolerance of 1.5 leaves room for rounding at the
        // edges.
        EXPECT_NEAR(w.LeadDst->Picture().Width(), onScreen.width() / tpp * w.TrimScale, 1.5);
        EXPECT_NEAR(w.LeadDst->Picture().Height(), onScreen.height() / tpp * w.TrimScale, 1.5);
    }
}

TEST_F(FrameToolsWindow, ShadingNeverDarkensTwiceAndNeverShowsOnATrimmedPhoto)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    ASSERT_TRUE(w.ShadeOutside);
    // A 3:4 photo under a 30 x 40 format gets a frame of 60 % in both directions, leaving a margin
    // of 20 % on each side. Column 2 at half height is therefore outside the frame, where the
    // shading falls.
    const int y = w.LeadDispl->Picture().Height() / 2;
    const QRgb shaded = Pixel(w.LeadDispl, 2, y);
    const QRgb unshaded = Pixel(w.LeadDisplTemp, 2, y);
    ASSERT_LT(qRed(shaded), qRed(unshaded));

    // The second round is the one that matters: shading laid over an already darkened picture
    // would come out darker than the first sample.
    for (int round = 0; round < 2; ++round) {
        w.mnuViewFrameShadow->trigger();
        EXPECT_FALSE(w.ShadeOutside);
        EXPECT_FALSE(w.mnuViewFrameShadow->isChecked());
        EXPECT_EQ(Pixel(w.LeadDispl, 2, y), unshaded);
        w.mnuViewFrameShadow->trigger();
        EXPECT_TRUE(w.ShadeOutside);
        EXPECT_EQ(Pixel(w.LeadDispl, 2, y), shaded);
    }

    w.btnCut->click();
    // Two clicks pass through both states of the option, and in neither may the trimmed photo
    // differ from its unshaded copy.
    for (int round = 0; round < 2; ++round) {
        w.mnuViewFrameShadow_Click();
        EXPECT_EQ(w.LeadDispl->Picture().Image(), w.LeadDisplTemp->Picture().Image());
    }
}

TEST_F(FrameToolsWindow, ColourChooserSetsTheFrameColourAndCancelKeepsIt)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    // An empty answer plays the operator cancelling the chooser.
    prompts->ExpectColour(std::nullopt);
    w.mnuViewFrameOvalColor->trigger();
    EXPECT_EQ(gAimingFrameColor, QStringLiteral("255"));
    EXPECT_EQ(w.AimFrame->BorderColor(), 255.0);
    // The single entry is the chooser itself.
    ASSERT_EQ(prompts->Log().size(), 1u);  // no message after the cancel

    prompts->ExpectColour(65280);
    w.mnuViewFrameOvalColor->trigger();
    // The colour lives in two places, as decimal text in the setting and as a number on the frame,
    // and both have to change together.
    EXPECT_EQ(gAimingFrameColor, QStringLiteral("65280"));
    EXPECT_EQ(w.AimFrame->BorderColor(), 65280.0);
}

// ---- Display rulers ----

TEST_F(FrameToolsWindow, HorizontalRulerOfThirtyMillimetres)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    // 2400 twips over 30 mm make 80 a millimetre, so tick 29 stands at 300 + 29 * 80 = 2620.
    w.DrawDisplayRulerH(w.LeadDispl, 300, 2400, 30.0f);
    ASSERT_EQ(w.lnDisplRulH.UBound(), 30);
    struct Tick {
        int i;
        long x, top;
        int width;
    } ticks[] = {{0, 300, 0, 2}, {1, 380, 135, 1}, {5, 700, 90, 1}, {10, 1100, 0, 1}, {29, 2620, 135, 1}, {30, 2700, 0, 2}};
    for (const Tick& t : ticks) {
        const ws::LineControl* line = w.lnDisplRulH(t.i);
        EXPECT_EQ(line->X1(), t.x) << t.i;
        EXPECT_EQ(line->X2(), t.x) << t.i;
        EXPECT_EQ(line->Y1(), t.top) << t.i;
        EXPECT_EQ(line->Y2(), 195) << t.i;
        EXPECT_EQ(line->BorderWidth(), t.width) << t.i;
    }
    ASSERT_EQ(w.lblDispRulH.UBound(), 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(w.lblDispRulH(k)->text(), QString::number(k));
        // A centimetre is 800 twips here and each number sits 15 to the right of its tick, so the
        // "1" stands at 300 + 800 + 15 = 1115.
        EXPECT_EQ(ws::Left(w.lblDispRulH(k)), 300 + 800 * k + 15);
    }
    EXPECT_EQ(ws::Left(w.lblDispRulH(0)), 315);
    EXPECT_FALSE(w.frDispRulH->isHidden());
}

TEST_F(FrameToolsWindow, VerticalRulerWritesItsNumbersDigitByDigit)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    // 4700 twips over 47 mm make 100 a millimetre. Tick 47 ends the span at 300 + 4700 = 5000 and
    // is drawn full length for that reason, though 47 is no multiple of 5.
    w.DrawDisplayRulerV(w.LeadDispl, 300, 4700, 47.0f);
    ASSERT_EQ(w.lblDispRulV.UBound(), 4);
    EXPECT_EQ(w.lblDispRulV(4)->text(), QStringLiteral("4"));
    EXPECT_EQ(ws::Top(w.lblDispRulV(4)), 300 + 4000 + 15);
    EXPECT_EQ(w.lnDisplRulV(47)->Y1(), 5000);
    EXPECT_EQ(w.lnDisplRulV(47)->X1(), 0);
    EXPECT_EQ(w.lnDisplRulV(45)->X1(), 90);

    // At 20 twips a millimetre the tenth centimetre falls at 300 + 2000 = 2300. Its number takes
    // two labels, the "0" directly beneath the "1", which makes 11 labels for 10 numbers.
    w.DrawDisplayRulerV(w.LeadDispl, 300, 2000, 100.0f);
    ASSERT_EQ(w.lblDispRulV.UBound(), 11);  // nine one-digit numbers, then "1" "0"
    EXPECT_EQ(w.lblDispRulV(10)->text(), QStringLiteral("1"));
    EXPECT_EQ(w.lblDispRulV(11)->text(), QStringLiteral("0"));
    EXPECT_EQ(ws::Top(w.lblDispRulV(10)), 2300 + 15);
    EXPECT_EQ(ws::Top(w.lblDispRulV(11)), ws::Top(w.lblDispRulV(10)) + ws::Height(w.lblDispRulV(10)));

    // A shorter ruler after a longer one leaves no ticks or labels behind.
    w.DrawDisplayRulerV(w.LeadDispl, 300, 2400, 30.0f);
    EXPECT_EQ(w.lnDisplRulV.UBound(), 30);
    EXPECT_EQ(w.lnDisplRulV.Count(), 31);
    EXPECT_EQ(w.lblDispRulV.UBound(), 3);
    EXPECT_EQ(w.lblDispRulV.Count(), 4);
}

TEST_F(FrameToolsWindow, HiddenRulersDrawNothingUntilShown)
{
    // The setting has to be stored before the window is loaded, as it decides whether the rulers
    // start out visible.
    Store("RulVis", QStringLiteral("0"));
    TrimAndRotate& w = LoadPhoto(600, 800);
    // Element 0 exists from the start, so an upper bound of 0 means that no ticks have been added.
    EXPECT_EQ(w.lnDisplRulH.UBound(), 0);
    EXPECT_TRUE(w.frDispRulH->isHidden());

    w.mnuViewRuler->trigger();
    EXPECT_TRUE(w.RulersVisible);
    EXPECT_TRUE(w.mnuViewRuler->isChecked());
    EXPECT_FALSE(w.frDispRulH->isHidden());
    EXPECT_FALSE(w.frDispRulV->isHidden());
    // The rulers lie in the window's coordinates while the frame is stored relative to the
    // display, so the display's offset is added first and the sum is rounded once.
    const long left = Whole(w.LeadDispl->Left() + w.FrameLeft), top = Whole(w.LeadDispl->Top() + w.FrameTop);
    // The 30 x 40 format gives 30 millimetre steps across and 40 down, each ruler with its zero
    // tick besides.
    ASSERT_EQ(w.lnDisplRulH.UBound(), 30);
    ASSERT_EQ(w.lnDisplRulV.UBound(), 40);
    EXPECT_EQ(w.lnDisplRulH(0)->X1(), left);
    EXPECT_EQ(w.lnDisplRulH(30)->X1(), left + w.FrameWidth);
    EXPECT_EQ(w.lnDisplRulV(0)->Y1(), top);
    EXPECT_EQ(w.lnDisplRulV(40)->Y1(), top + w.FrameHeight);

    w.mnuViewRuler->trigger();
    EXPECT_TRUE(w.frDispRulH->isHidden());
    EXPECT_TRUE(w.frDispRulV->isHidden());
}

TEST_F(FrameToolsWindow, RulersFollowTheDragAndTheTrim)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    ASSERT_TRUE(w.RulersVisible);
    w.LeadDispl_MouseDown(2, 0, 100, 100);  // pins a mark
    // Redrawing the rulers during a drag must leave the pinned mark alone; only the trim takes it
    // away.
    DragFrame(w, 150, 60);
    EXPECT_EQ(w.lnDisplRulH(0)->X1(), Whole(w.LeadDispl->Left() + w.FrameLeft));
    EXPECT_EQ(w.lnDisplRulV(0)->Y1(), Whole(w.LeadDispl->Top() + w.FrameTop));
    EXPECT_FALSE(w.lnDisplRulHMark(2)->isHidden());

    w.btnCut->click();
    // After the trim the whole display is the picture area, so the rulers span the display and no
    // longer a frame inside it.
    const long left = Whole(w.LeadDispl->Left()), width = Whole(w.LeadDispl->Width());
    EXPECT_EQ(w.lnDisplRulH(0)->X1(), left);
    EXPECT_NEAR(w.lnDisplRulH(30)->X1(), left + width, 1);
    EXPECT_EQ(w.lnDisplRulV(0)->Y1(), Whole(w.LeadDispl->Top()));
    EXPECT_TRUE(w.lnDisplRulHMark(2)->isHidden());
    EXPECT_TRUE(w.lnDisplRulVMark(2)->isHidden());
}

// ---- Frame shapes ----

TEST_F(FrameToolsWindow, ShapeFromTheMenuOnAnUntrimmedPhotoAsksFirstAndShowsAfterTheTrim)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    const QString question = QStringLiteral("Фотография не откадрирована!\rПродолжить?");
    prompts->ExpectMessage(ui::MsgResult::No, question);
    // Triggering a checkable action flips its check mark before the answer is known. After a No
    // the mark has to be taken back, along with leaving the setting and the option button alone.
    w.mnuImageShapeType[3]->trigger();
    EXPECT_EQ(gShapeType, 0);
    EXPECT_TRUE(w.optShapeType(0)->isChecked());
    EXPECT_FALSE(w.mnuImageShapeType[3]->isChecked());

    prompts->ExpectMessage(ui::MsgResult::Yes, question);
    w.mnuImageShapeType[3]->trigger();
    EXPECT_EQ(prompts->Log().back().buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Question);
    EXPECT_EQ(gShapeType, 3);
    EXPECT_TRUE(w.optShapeType(3)->isChecked());
    EXPECT_TRUE(w.mnuImageShapeType[3]->isChecked());
    EXPECT_FALSE(w.mnuImageShapeType[0]->isChecked());
    EXPECT_TRUE(w.mnuOptionsOval->isEnabled());
    // The choice is remembered at once but drawn only after the trim, when shape 3 turns both
    // bottom corners white.
    EXPECT_NE(BottomLeft(w.LeadDisplTemp), kWhite);  // an untrimmed photo shows no shape

    w.btnCut->click();
    EXPECT_EQ(BottomLeft(w.LeadDispl), kWhite);
    EXPECT_EQ(BottomRight(w.LeadDispl), kWhite);
}

TEST_F(FrameToolsWindow, ShapeWithoutAPhotoOnlySetsTheMarks)
{
    TrimAndRotate& w = Load();
    // Without a photo there is nothing to trim, so no question is asked. The choice still reaches
    // the setting, the option button and the menu, and mnuOptionsOval follows it: off for shape 4,
    // on for shape 3.
    w.mnuImageShapeType_Click(4);
    EXPECT_EQ(gShapeType, 4);
    EXPECT_TRUE(w.optShapeType(4)->isChecked());
    EXPECT_TRUE(w.mnuImageShapeType[4]->isChecked());
    EXPECT_FALSE(w.mnuOptionsOval->isEnabled());
    EXPECT_EQ(w.LeadDispl->Bitmap(), 0);
    // This time the choice comes from the option button; it must update the menu marks just as the
    // menu updates the buttons.
    w.optShapeType(3)->setChecked(true);
    EXPECT_EQ(gShapeType, 3);
    EXPECT_TRUE(w.mnuOptionsOval->isEnabled());
    EXPECT_FALSE(w.mnuImageShapeType[4]->isChecked());
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(FrameToolsWindow, ShapeOnATrimmedPhotoIsANewBlockInSinglePrinting)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    w.btnCut->click();
    // Planted as if the block had been printed and sent already, so that the shape change has
    // something to reset.
    w.BlockPrinted = true;
    w.BlockSentToBatch = true;
    w.chkMultiPrint->setChecked(true);
    w.optShapeType(1)->setChecked(true);
    EXPECT_FALSE(w.BlockPrinted);
    EXPECT_FALSE(w.BlockSentToBatch);
    EXPECT_FALSE(w.chkMultiPrint->isChecked());
    // Shape 1 whitens the right bottom corner and leaves the left one, unlike shape 3, which
    // whitens both.
    EXPECT_EQ(BottomRight(w.LeadDispl), kWhite);
    EXPECT_NE(BottomLeft(w.LeadDispl), kWhite);

    // Choosing the selected shape again redraws it too.
    w.BlockPrinted = true;
    // Goes through the menu handler because setChecked on a button that is already checked emits
    // no signal and would test nothing.
    w.mnuImageShapeType_Click(1);
    EXPECT_FALSE(w.BlockPrinted);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(FrameToolsWindow, UndoingTheTrimShowsTheSamePhotoAgain)
{
    TrimAndRotate& w = LoadPhoto(600, 800);
    w.RotateSlider->setValue(3);
    w.btnCut->click();
    // Set after the trim, so the flag describes the trimmed block, and undoing the trim has to
    // leave it standing.
    w.BlockPrinted = true;
    w.mnuUndoFraming->trigger();
    EXPECT_TRUE(w.SelRectExist);
    EXPECT_TRUE(w.BlockPrinted);  // still the block that was printed
    EXPECT_EQ(w.RotateSlider->value(), 3);
    EXPECT_TRUE(w.RotateSlider->isEnabled());
    // The controls go back to their untrimmed state together: collecting and undoing are off,
    // tilting and trimming are available again.
    EXPECT_FALSE(w.btnAccum->isEnabled());
    EXPECT_FALSE(w.mnuUndoFraming->isEnabled());
    EXPECT_TRUE(w.btnCut->isEnabled());
}

}  // namespace

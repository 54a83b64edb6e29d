/*
 * Drives the trimming window through whole user actions (choosing a profile, cutting, undoing,
 * tilting and dragging the frame) and reads the results back as pixels. The photo feeds
 * LeadSource; LeadTemp holds a display-sized work copy, LeadDispl shows that copy adjusted and
 * shaded, and LeadDst receives the full-resolution output. Frame positions are in twips on the
 * display, so tests that start from photo pixels divide by the photo-to-display scale and multiply
 * by twips per pixel. Settings and globals are shared with the window, so the fixture sets them
 * before loading it.
 */
#include "WorkspaceFixture.h"

#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"

namespace {

class WindowPipelineTest : public WorkspaceTest {
protected:
    // A 600 x 400 photo: grey with a red square around (450, 100).
    QString WritePhoto()
    {
        QImage img(600, 400, QImage::Format_RGB32);
        img.fill(qRgb(100, 100, 100));
        // Covers x 430 to 469 and y 80 to 119. The square stays clear of the photo's centre (300,
        // 200), so an untrimmed picture reads grey there and a correct cut reads red.
        for (int y = 80; y < 120; ++y)
            for (int x = 430; x < 470; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        // PNG is lossless, so the tests can compare exact colours after loading.
        const QString path = programDir + QStringLiteral("/photo.png");
        // EXPECT rather than ASSERT, because a fatal assertion returns no value and would not
        // compile in a function that returns a QString.
        EXPECT_TRUE(img.save(path));
        return path;
    }

    TrimAndRotate& LoadWithPhoto()
    {
        settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfile, kZeroAdjustment);
        // Nine values, each ended by "s". Choosing this profile yields 300 followed by eight zeros
        // in gImageAdj.
        settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, QStringLiteral("ЯРКО"),
                              QStringLiteral("300s0s0s0s0s0s0s0s0s"));
        gSelectedImParamName = kCurrentProfile;
        // These globals outlive a test, and one test leaves gDisplayAdj at -300, so both are
        // cleared before the window loads.
        gImageAdj = {};
        gDisplayAdj = {};
        TrimAndRotate& w = Load();
        std::int16_t turns = 0;
        w.GetPhoto(1, turns, true, WritePhoto());
        return w;
    }
};

QRgb Centre(const imaging::LeadControl* lead)
{
    const QImage& img = lead->Picture().Image();
    return img.pixel(img.width() / 2, img.height() / 2);
}

TEST_F(WindowPipelineTest, ChoosingAProfileRedrawsTheDisplayFromTheWorkCopy)
{
    TrimAndRotate& w = LoadWithPhoto();
    ASSERT_TRUE(w.SelRectExist);
    ASSERT_TRUE(w.LeadTemp->Bitmap() != 0);
    ASSERT_EQ(w.AdjustNameList->currentText(), kCurrentProfile);
    EXPECT_EQ(qRed(Centre(w.LeadDispl)), 100);

    // Only the selection changes here: the redraw has to come from the list's own signal. If the
    // name were not found, findText would give -1 and clear the selection.
    w.AdjustNameList->setCurrentIndex(w.AdjustNameList->findText(QStringLiteral("ЯРКО")));
    EXPECT_EQ(gImageAdj, (vt::correction::AdjustmentValues{300, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(gSelectedImParamName, QStringLiteral("ЯРКО"));
    EXPECT_EQ(qRed(Centre(w.LeadDispl)), 100 + 76);  // 300 x 255 / 1000 = 76.5, halves to even
    EXPECT_EQ(qRed(Centre(w.LeadTemp)), 100);          // the work copy stays unadjusted
}

TEST_F(WindowPipelineTest, TrimCutsTheSourceAtTheFrameAndUndoBringsItBack)
{
    TrimAndRotate& w = LoadWithPhoto();
    // Frame the red square: the display shows the photo at LeadDispl's size.
    const double scale = 600.0 / w.LeadTemp->Picture().Width();
    const double tpp = ui::TwipsPerPixelX();
    // Frames x 410 to 490 and y 60 to 140 of the photo, centred on the red square with 20 grey
    // pixels on each side. The scale is taken before the cut, because trimming changes LeadTemp's
    // width.
    w.FrameLeft = long(std::nearbyint(410 / scale * tpp));
    w.FrameTop = long(std::nearbyint(60 / scale * tpp));
    w.FrameWidth = long(std::nearbyint(80 / scale * tpp));
    w.FrameHeight = long(std::nearbyint(80 / scale * tpp));
    // Ticked so that the undo can be seen to clear it.
    w.chkMultiPrint->setChecked(true);

    w.btnCut->click();
    EXPECT_FALSE(w.SelRectExist);
    EXPECT_FALSE(w.NotFramed);
    EXPECT_NEAR(w.TrimScale, scale, 1e-9);
    EXPECT_EQ(Centre(w.LeadDispl), qRgb(255, 0, 0));
    EXPECT_FALSE(w.btnCut->isEnabled());
    EXPECT_FALSE(w.RotateSlider->isEnabled());
    EXPECT_TRUE(w.btnUndoFraming->isEnabled());
    EXPECT_TRUE(w.mnuUndoFraming->isEnabled());

    // The output is the full-resolution cut, without the monitor adjustment.
    gDisplayAdj = {-300, 0, 0, 0, 0, 0, 0, 0, 0};
    // Had the monitor values been applied, the red level would fall by about 76 and the centre
    // would no longer be pure red.
    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    EXPECT_NEAR(w.LeadDst->Picture().Width(), 80, 1);
    EXPECT_EQ(Centre(w.LeadDst), qRgb(255, 0, 0));
    EXPECT_EQ(w.LeadDst->Picture().Image().pixel(2, 2), qRgb(100, 100, 100));

    // A second double click on the trimmed photo does nothing.
    const QImage trimmed = w.LeadTemp->Picture().Image();
    w.LeadDispl_dblClick();
    EXPECT_EQ(w.LeadTemp->Picture().Image(), trimmed);

    w.mnuUndoFraming_Click();
    EXPECT_TRUE(w.SelRectExist);
    EXPECT_TRUE(w.NotFramed);
    EXPECT_EQ(w.LeadTemp->Picture().Width(), int(std::nearbyint(600 / scale)));
    EXPECT_FALSE(w.chkMultiPrint->isChecked());
    EXPECT_FALSE(w.btnUndoFraming->isEnabled());
    EXPECT_FALSE(w.mnuUndoFraming->isEnabled());
    EXPECT_TRUE(w.btnCut->isEnabled());
    // The frame used for the trim is kept.
    EXPECT_EQ(w.FrameWidth, long(std::nearbyint(80 / scale * tpp)));
}

// The square's centre moves from (450, 100) to about (465, 128). That point is grey in the
// unturned photo, whose square ends at y 119, so a red centre proves that the tilt was applied,
// and in the right direction.
TEST_F(WindowPipelineTest, TrimAtATiltCutsTheTurnedSource)
{
    TrimAndRotate& w = LoadWithPhoto();
    w.RotateSlider->setValue(10);
    w.Image_Transfer();
    // The red square's centre turned clockwise by 10 degrees about the photo's centre.
    const double a = 10 * M_PI / 180, mx = 450 - 300, my = 100 - 200;
    const double cx = 300 + mx * std::cos(a) - my * std::sin(a), cy = 200 + mx * std::sin(a) + my * std::cos(a);
    const double scale = 600.0 / w.LeadTemp->Picture().Width();
    const double tpp = ui::TwipsPerPixelX();
    w.FrameLeft = long(std::nearbyint((cx - 30) / scale * tpp));
    w.FrameTop = long(std::nearbyint((cy - 30) / scale * tpp));
    w.FrameWidth = w.FrameHeight = long(std::nearbyint(60 / scale * tpp));

    // The double click trims just as the cut button does.
    w.LeadDispl_dblClick();
    ASSERT_FALSE(w.SelRectExist);
    EXPECT_EQ(Centre(w.LeadDispl), qRgb(255, 0, 0));
    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    EXPECT_EQ(Centre(w.LeadDst), qRgb(255, 0, 0));
}

TEST_F(WindowPipelineTest, ShadingOnlyOnTheUntrimmedDisplayNeverInTheOutput)
{
    TrimAndRotate& w = LoadWithPhoto();
    w.ShadeOutside = true;
    w.FrameLeft = 0;
    w.FrameTop = 0;
    w.FrameWidth = 300;
    w.FrameHeight = 300;
    // The 300-twip frame is 20 pixels wide at 96 dpi, so pixel (5, 5) lies inside and keeps its
    // grey, while the centre lies outside and 100 - 102 stops at 0. LeadDisplTemp keeps the
    // unshaded picture.
    w.ShowAdjustedCorrectedShapedImage(w.LeadTemp, w.LeadDispl, 0, 0);
    EXPECT_EQ(qRed(w.LeadDispl->Picture().Image().pixel(5, 5)), 100);
    EXPECT_EQ(qRed(Centre(w.LeadDispl)), 0);  // 100 darkened by 102 levels
    EXPECT_EQ(qRed(Centre(w.LeadDisplTemp)), 100);

    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    EXPECT_EQ(qRed(Centre(w.LeadDst)), 100);
    EXPECT_EQ(w.LeadDst->Picture().Image().size(), QSize(600, 400));
}

}  // namespace

namespace {

TEST_F(WindowPipelineTest, DraggingResizesWithTheEyeLineHeldAndMovesTheFrame)
{
    TrimAndRotate& w = LoadWithPhoto();
    PhotoFormatRecord& f = gPhotoFormats[std::size_t(w.FormatIndex)];
    f.Width = 30;
    f.Height = 40;
    f.A = 4;
    f.B = 20;
    f.C = 10;
    // Must follow the five assignments, since the derived fields are computed from them.
    ComputeDerivedFields(f);
    // Room for the resized frame: 407 + 3467 = 3874 down and 900 + 2600 = 3500 across.
    ASSERT_GE(w.LeadDispl->Height(), 3874);
    ASSERT_GE(w.LeadDispl->Width(), 3500);
    w.FrameLeft = 1000;
    w.FrameTop = 500;
    w.FrameWidth = 2400;
    w.FrameHeight = 3200;

    // Hovering outside the frame, then a left drag from right of the centre: a resize.
    w.LeadDispl_MouseMove(0, 0, 3300, 400);
    // The move without a button picks between moving and resizing, so it has to come before the
    // press.
    EXPECT_FALSE(w.DragMovesFrame);
    w.LeadDispl_MouseDown(1, 0, 3300, 400);
    w.LeadDispl_MouseMove(1, 0, 3400, 900);
    // Too small: refused, the last drawn frame stays.
    w.LeadDispl_MouseMove(1, 0, 2100, 900);
    w.LeadDispl_MouseUp(1, 0, 2100, 900);
    EXPECT_EQ((vt::workspace::FrameRect{w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight}),
              (vt::workspace::FrameRect{900, 407, 2600, 3467}));
    EXPECT_EQ(w.AimFrame->Width(), 2600);

    // Hovering on the frame's edge, then a drag far up and left: a move that stops at 0.
    w.LeadDispl_MouseMove(0, 0, 900, 1000);
    EXPECT_TRUE(w.DragMovesFrame);
    w.LeadDispl_MouseDown(1, 0, 900, 1000);
    w.LeadDispl_MouseMove(1, 0, 100, 100);
    w.LeadDispl_MouseUp(1, 0, 100, 100);
    // The pointer moved by -800 and -900: left is 900 - 800 = 100, while top would be 407 - 900 =
    // -493 and is held at 0. The size does not change.
    EXPECT_EQ((vt::workspace::FrameRect{w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight}),
              (vt::workspace::FrameRect{100, 0, 2600, 3467}));
}

}  // namespace

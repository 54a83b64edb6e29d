// Closing and unloading the camera window, the picture it hands over, the parameter panel
// and the download progress.

#include "CameraWindowFixture.h"

namespace {

// A flat red 64 x 48 picture. It differs in size and colour from the green 120 x 80 one of
// LoadPreviousPhoto, so the width alone tells which of the two the workspace holds.
imaging::Picture DrawnShot()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(200, 40, 40));
    return imaging::Picture(img);
}

TEST_F(CameraWindowTest, OkHandsTheDownloadedPictureToTheWorkspace)
{
    TrimAndRotate& w = Load();
    LoadPreviousPhoto();
    Open([&](frmCamera& f) {
        // The picture is put straight into the download control, so the test covers the handing
        // over without taking a shot.
        f.LeadDnld->SetBitmap(DrawnShot());
        f.btnOK_Click();
        EXPECT_TRUE(f.isHidden());
        // The window gives the picture up on OK. One left here would be handed over again at the
        // next showing, because the window stays loaded.
        EXPECT_EQ(f.LeadDnld->Bitmap(), 0);
    });
    EXPECT_EQ(w.LeadSource->Picture().Width(), 64);
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(0, 0), qRgb(200, 40, 40));
    EXPECT_TRUE(w.isEnabled());
    // Shown again, the window has not received anything yet.
    Open([&](frmCamera& f) {
        EXPECT_FALSE(f.PhotoReceived);
        f.btnOK_Click();
    });
    // OK with nothing received must leave the earlier picture alone, not replace it with an empty
    // one.
    EXPECT_EQ(w.LeadSource->Picture().Width(), 64);
}

TEST_F(CameraWindowTest, CancelLeavesTheWorkspaceAsItWas)
{
    TrimAndRotate& w = Load();
    const long previous = LoadPreviousPhoto();
    Open([&](frmCamera& f) {
        f.LeadDnld->SetBitmap(DrawnShot());
        f.btnCancel_Click();
    });
    // Comparing the handle is stricter than comparing the size: the bitmap itself must not have
    // been exchanged.
    EXPECT_EQ(w.LeadSource->Bitmap(), previous);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_NE(frmCamera::LoadedInstance(), nullptr);  // hidden, still loaded and connected
}

TEST_F(CameraWindowTest, TheCloseBoxClosesAsCancelDoes)
{
    Load();
    Open([&](frmCamera& f) {
        // The camera's display output puts lcdMode to 2, so the 1 expected after closing can come
        // only from the close path.
        f.optPrwOutput(2)->setChecked(true);
        f.close();
        EXPECT_TRUE(f.isHidden());
    });
    EXPECT_EQ(cam->lcdMode, 1);
    EXPECT_NE(frmCamera::LoadedInstance(), nullptr);
}

// ---- Cameras that fail at closing ----

TEST_F(CameraWindowTest, CancelWithASecondCameraClosesQuietly)
{
    // These replace the ASPI camera for the whole test, so the effects of the window show on
    // passCam and not on cam.
    UsePassThroughCameras(2);
    Load();
    Open([&](frmCamera& f) {
        EXPECT_EQ(gCameraCount, 2);
        f.optPrwOutput(2)->setChecked(true);
        f.btnCancel_Click();
        EXPECT_TRUE(f.isHidden());
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_EQ(passCam->lcdMode, 1);
    // The second camera, never connected, was told nothing.
    EXPECT_TRUE(vt::test::Commands(*devices.cameras["/dev/sg1"]).empty());
    frmCamera::UnloadLoaded();
    EXPECT_EQ(prompts->Log().size(), 0u);
}

// One row for each button that closes the window; label becomes the end of the test's name.
struct UnpluggedCase {
    const char* label;
    bool ok;
};

class Unplugged : public CameraWindowTest, public ::testing::WithParamInterface<UnpluggedCase> {};

TEST_P(Unplugged, TheWindowClosesAfterOneMessage)
{
    TrimAndRotate& w = Load();
    const long previous = LoadPreviousPhoto();
    Open([&](frmCamera& f) {
        // The camera goes only after the window has come up and connected, so the failure strikes
        // at closing and not at opening.
        cam->gone = true;
        // Queued before the click, because the message appears while the click handler is still
        // running.
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № "));
        if (GetParam().ok)
            f.btnOK_Click();
        else
            f.btnCancel_Click();
        EXPECT_TRUE(f.isHidden());
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
    EXPECT_EQ(w.LeadSource->Bitmap(), previous);
    EXPECT_TRUE(w.isEnabled());
    // At the program's end the failing camera is reported once more, and let go.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № "));
    frmCamera::UnloadLoaded();
    // The texts add up over the test: one from closing the window and one from unloading it.
    EXPECT_EQ(prompts->MessageTexts().size(), 2);
    EXPECT_EQ(frmCamera::LoadedInstance(), nullptr);
    // A failing camera must not keep its control alive.
    EXPECT_EQ(vt::qevora::LiveControls(), 0);
}

// Gives names such as Buttons/Unplugged.TheWindowClosesAfterOneMessage/Cancel. GoogleTest accepts
// only letters, digits and underscores in the part made from label, and it must be unique.
INSTANTIATE_TEST_SUITE_P(Buttons, Unplugged, ::testing::Values(UnpluggedCase{"Cancel", false}, UnpluggedCase{"Ok", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CameraWindowTest, TheProgramsEndGivesTheCameraItsDisplayBackAndDisconnects)
{
    UsePassThroughCameras(1);
    Load();
    Open([&](frmCamera& f) {
        f.optPrwOutput(2)->setChecked(true);
        f.close();
    });
    // Closing has already set the mode back to 1. It is forced to 2 here so that the 1 expected
    // below proves unloading restores the display by itself.
    passCam->lcdMode = 2;
    frmCamera::UnloadLoaded();
    EXPECT_EQ(passCam->lcdMode, 1);
    EXPECT_EQ(vt::qevora::LiveControls(), 0);
    EXPECT_EQ(frmCamera::LoadedInstance(), nullptr);
    // The next opening loads the window afresh.
    StoreCam("CamISOInd", QStringLiteral("2"));
    Open([&](frmCamera& f) {
        // The stored index 2 stands for the entry "200". It was stored after the unloading, so it
        // is seen only if the new window reads the settings again.
        EXPECT_EQ(f.combISO->currentText(), QStringLiteral("200"));
        f.btnCancel_Click();
    });
}

// ---- Parameter panel, preview output, progress ----

TEST_F(CameraWindowTest, TheParameterPanelTakesThePlaceOfThePictures)
{
    Load();
    Open([&](frmCamera& f) {
        QTest::mouseClick(f.btnShowCamParams, Qt::LeftButton);
        EXPECT_FALSE(f.frmCamParams->isHidden());
        EXPECT_TRUE(f.imgAdvertisment1->isHidden());
        EXPECT_TRUE(f.imgAdvertisment2->isHidden());
        EXPECT_EQ(f.btnShowCamParams->text(), QStringLiteral("Скрыть параметры фотокамеры"));
        QTest::mouseClick(f.btnShowCamParams, Qt::LeftButton);
        EXPECT_TRUE(f.frmCamParams->isHidden());
        EXPECT_FALSE(f.imgAdvertisment2->isHidden());
        EXPECT_EQ(f.btnShowCamParams->text(), QStringLiteral("Показать параметры фотокамеры"));
        f.btnCancel_Click();
    });
}

TEST_F(CameraWindowTest, TheStoredPreviewOutputIsTakenUpAtEveryShowing)
{
    // Stored before the window is first opened, so the very first showing already has to apply it.
    StoreCam("cPreviewMode", QStringLiteral("2"));
    Load();
    Open([&](frmCamera& f) {
        EXPECT_TRUE(f.optPrwOutput(2)->isChecked());
        EXPECT_EQ(cam->lcdMode, 2);
        EXPECT_FALSE(f.scrIntensity->isEnabled());
        f.btnCancel_Click();
    });
    EXPECT_EQ(cam->lcdMode, 1);
    // The option stays chosen while hidden; the next showing runs it again.
    Open([&](frmCamera& f) {
        // Cancel put the mode back to 1 and the option is still checked. Checking it again would
        // emit no signal in Qt, so the showing itself has to apply the output.
        EXPECT_EQ(cam->lcdMode, 2);
        f.optPrwOutput(0)->setChecked(true);
        EXPECT_EQ(cam->lcdMode, 1);
        EXPECT_EQ(f.PrwOutput, 0);
        f.btnCancel_Click();
    });
}

TEST_F(CameraWindowTest, ProgressShowsTheShareReceived)
{
    Load();
    Open([&](frmCamera& f) {
        f.PicSize = 4000;
        struct Step {
            std::int32_t bytes;
            const char* label;
        };
        // The byte counts are totals, not increments, and the share is rounded: 1000 of 4000 gives
        // 25%, 10 gives 0.25 and 30 gives 0.75, shown as 1%. A share that rounds to zero leaves
        // the number out, so only the percent sign remains.
        for (const Step& s : {Step{0, "Выгружено: %"}, Step{1000, "Выгружено: 25%"}, Step{4000, "Выгружено: 100%"},
                              Step{10, "Выгружено: %"}, Step{30, "Выгружено: 1%"}}) {
            f.Qevora1_FileProgress(0, s.bytes);
            EXPECT_EQ(f.lblDownload->text(), QString::fromUtf8(s.label)) << s.bytes;
        }
        // Without a size the label stays.
        f.PicSize = 0;
        // A size of zero allows no share to be worked out, so the label keeps the 1% of the last
        // step.
        f.Qevora1_FileProgress(0, 100);
        EXPECT_EQ(f.lblDownload->text(), QStringLiteral("Выгружено: 1%"));
        f.btnCancel_Click();
    });
}

TEST_F(CameraWindowTest, TheControlsProgressEventsReachTheLabel)
{
    Load();
    Open([&](frmCamera& f) {
        // With 5000 bytes in blocks of 2000 the totals are 2000, 4000 and 5000, which gives the
        // 40%, 80% and 100% expected below.
        cam->blockSize = 2000;
        std::vector<QString> labels;
        // Takes the place of the control's handler, so it has to call the window's own one first;
        // only then does the label hold the text for this block.
        f.Qevora1.FileProgress = [&](std::int32_t camera, std::int32_t bytes) {
            f.Qevora1_FileProgress(camera, bytes);
            labels.push_back(f.lblDownload->text());
        };
        // The picture has to be selected before its size and data are asked for. The number counts
        // from 1, so it matches pictures[0] in the simulated camera.
        f.Qevora1.PutValue(0xD, gCameraNo, 1);  // PropCurrentPicture: the first picture
        f.PicSize = f.Qevora1.GetValue(0x1A, gCameraNo);
        ASSERT_EQ(f.PicSize, 5000);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(f.PicSize));
        f.Qevora1.ReceiveBytes(0x23, gCameraNo, f.PicSize, buffer);  // GetPicture
        EXPECT_EQ(labels, (std::vector<QString>{"Выгружено: 40%", "Выгружено: 80%", "Выгружено: 100%"}));
        EXPECT_EQ(buffer, cam->folders[0].pictures[0].data);
        f.btnCancel_Click();
    });
}

}  // namespace

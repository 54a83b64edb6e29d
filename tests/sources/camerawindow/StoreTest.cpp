// The stored camera settings: damaged values fall back to their defaults, Apply writes the
// section in its order, and OK and Cancel write nothing.

#include "CameraWindowFixture.h"

namespace {

QString CamParValue(const char* key)
{
    return settings::GetSetting(gAppName, QStringLiteral("CamPar"), QString::fromLatin1(key), QStringLiteral("<none>"));
}

struct DamagedCase {
    const char* key;
    const char* text;
    // Runs while the window is open, before Cancel is pressed.
    std::function<void(frmCamera&)> check;
};

class DamagedValue : public CameraWindowTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedValue, TakesTheDefaultWithoutAMessage)
{
    StoreCam(GetParam().key, QString::fromUtf8(GetParam().text));
    Load();
    Open([&](frmCamera& f) {
        GetParam().check(f);
        f.btnCancel_Click();
    });
    // The damaged value must not stop the window from opening, and the empty prompt log shows that
    // it is not reported either.
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(prompts->Log().size(), 0u);
}

// Text that is no number, or a number too big for a 32-bit integer such as 99999999999, gives the
// default, except that the zoom text "wide" counts as 0. The index in the test name is needed
// because CamFocusVal and CamOptZoomVal appear twice.
INSTANTIATE_TEST_SUITE_P(
    Values, DamagedValue,
    ::testing::Values(
        DamagedCase{"CamISOInd", "abc", [](frmCamera& f) { EXPECT_EQ(f.combISO->currentText(), QStringLiteral("АВТО")); }},
        DamagedCase{"CamResoInd", "99999",
                    [](frmCamera& f) { EXPECT_EQ(f.combReso->currentText(), QStringLiteral("640x480 HQ")); }},
        DamagedCase{"CamApertInd", "-1",
                    [](frmCamera& f) {
                        // An aperture index outside the list leads to the first entry, 1.8, and
                        // not to the default index 3, which is 4.0. The Stored copy is corrected
                        // too, so the -1 does not live on.
                        EXPECT_EQ(f.combApert->currentText(), QStringLiteral("1.8"));
                        EXPECT_EQ(f.Stored.CamApertInd, 0);
                    }},
        DamagedCase{"CamShSpeedInd", "40",
                    [](frmCamera& f) {
                        // Same rule from the other end: 40 is past the list, so entry 0, 1/800, is
                        // shown and not the default 1/30.
                        EXPECT_EQ(f.combShSpeed->currentText(), QStringLiteral("1/800"));
                        EXPECT_EQ(f.Stored.CamShSpeedInd, 0);
                    }},
        DamagedCase{"CamFocusVal", "near", [](frmCamera& f) { EXPECT_EQ(f.CurFocusPos, 150); }},
        DamagedCase{"CamFocusVal", "99999999999", [](frmCamera& f) { EXPECT_EQ(f.CurFocusPos, 150); }},
        DamagedCase{"CamOptZoomVal", "99999999999", [](frmCamera& f) { EXPECT_EQ(f.CurZoom, 100); }},
        // A text without a number is a zoom of 0, outside every range: the camera's position.
        DamagedCase{"CamOptZoomVal", "wide", [](frmCamera& f) { EXPECT_EQ(f.CurZoom, 210); }},
        DamagedCase{"cPreviewMode", "7",
                    [](frmCamera& f) {
                        EXPECT_EQ(f.PrwOutput, 0);
                        EXPECT_TRUE(f.optPrwOutput(0)->isChecked());
                    }},
        DamagedCase{"SaveOnDisk", "5", [](frmCamera& f) { EXPECT_FALSE(f.chkSaveOnDisk->isChecked()); }},
        DamagedCase{"RotAngle", "9", [](frmCamera& f) { EXPECT_EQ(f.RotQuarters, 0); }},
        DamagedCase{"CamFlashInd", "x", [](frmCamera& f) { EXPECT_EQ(f.combFlash->currentText(), QStringLiteral("АВТО")); }}),
    [](const auto& info) { return std::string(info.param.key) + "_" + std::to_string(info.index); });

TEST_F(CameraWindowTest, StoredValuesComeBackAsTheyWere)
{
    StoreCam("CamISOInd", QStringLiteral("2"));
    StoreCam("CamFlashInd", QStringLiteral("3"));  // a value, not a position
    StoreCam("CamFocusModeInd", QStringLiteral("1"));
    // The fraction is resolved once: CurFocusPos, the bar and the camera all get the whole number
    // 100.
    StoreCam("CamFocusVal", QStringLiteral("99.5"));
    StoreCam("SaveOnDisk", QStringLiteral("1"));
    StoreCam("DwnldFileName", QStringLiteral("/tmp/elsewhere/VantorelTmp.jpg"));
    StoreCam("RotAngle", QStringLiteral("3"));
    Load();
    Open([&](frmCamera& f) {
        EXPECT_EQ(f.combISO->currentText(), QStringLiteral("200"));
        EXPECT_EQ(f.combFlash->currentText(), QStringLiteral("АВТО + красн. глаза"));
        EXPECT_EQ(f.combFocusMode->currentText(), QStringLiteral("Ручной"));
        EXPECT_EQ(f.CurFocusPos, 100);  // halves to even
        EXPECT_EQ(f.scrFocus->value(), 100);
        // The bar is enabled because manual focus was stored; with the default automatic mode it
        // is disabled. The file button follows the save-to-disk box in the same way.
        EXPECT_TRUE(f.scrFocus->isEnabled());
        EXPECT_TRUE(f.chkSaveOnDisk->isChecked());
        EXPECT_TRUE(f.btnDwnldFileName->isEnabled());
        EXPECT_EQ(f.lblDwnldFileName->text(), QStringLiteral("/tmp/elsewhere/VantorelTmp.jpg"));
        EXPECT_EQ(f.RotQuarters, 3);
        f.btnCancel_Click();
    });
    EXPECT_EQ(cam->Value(103), 100u);
    EXPECT_EQ(prompts->Log().size(), 0u);
}

TEST_F(CameraWindowTest, SavingToDiskWithoutAFileIsRemindedAtStartUp)
{
    StoreCam("SaveOnDisk", QStringLiteral("1"));
    StoreCam("DwnldFileName", QString());
    Load();
    // Queued before Open because the reminder comes up during the opening, not on a button press.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Не забудьте выбрать путь к файлу выгрузки"));
    Open([&](frmCamera& f) { f.btnCancel_Click(); });
    EXPECT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);
}

TEST_F(CameraWindowTest, ApplyWritesTheSectionInItsOrder)
{
    Load();
    Open([&](frmCamera& f) {
        // This and the next line are the only departures from the defaults, and both must turn up
        // in the written values.
        f.combISO->setCurrentIndex(1);
        f.chkSaveOnCamera->setChecked(true);
        f.btnApply_Click();
        EXPECT_TRUE(f.isVisible());  // Apply keeps the window open
        f.btnCancel_Click();
    });
    // Keys and values are collected separately, so a wrong order and a wrong value fail in
    // different checks.
    QStringList keys, values;
    for (const auto& [key, value] : settings::GetAllSettings(gAppName, QStringLiteral("CamPar"))) {
        keys << key;
        values << value;
    }
    EXPECT_EQ(keys, (QStringList{"CamFlashInd", "CamResoInd", "CamWhBalanceInd", "CamApertInd", "CamShSpeedInd",
                                 "CamExpModeInd", "CamExpBiasInd", "CamISOInd", "CamMeterModeInd", "CamFocusModeInd",
                                 "CamFocusVal", "CamOptZoomVal", "RotAngle", "cPreviewMode", "CamIntensityVal",
                                 "CamContrastVal", "SaveOnCamera", "SaveOnDisk", "DwnldFileName"}));
    // Matches the keys by position. The eighth value, 1, is the ISO chosen above and the
    // seventeenth, 1, is SaveOnCamera; the rest are defaults, such as aperture index 3 for 4.0 and
    // shutter index 5 for 1/30.
    EXPECT_EQ(values, (QStringList{"0", "1", "0", "3", "5", "0", "6", "1", "0", "0", "150", "100", "0", "0", "0", "0",
                                   "1", "0", programDir + QStringLiteral("/Photos/VantorelTmp.jpg")}));
}

TEST_F(CameraWindowTest, OkAndCancelWriteNothingTheProgramsEndDoes)
{
    TrimAndRotate& w = Load();
    Open([&](frmCamera& f) {
        f.combISO->setCurrentIndex(3);
        f.btnOK_Click();
    });
    // A cancelled second opening must not undo the ISO index 3 accepted by OK; the last check of
    // the test relies on it.
    Open([&](frmCamera& f) { f.btnCancel_Click(); });
    // Must come before Form_Unload, which fills the section.
    EXPECT_TRUE(settings::GetAllSettings(gAppName, QStringLiteral("CamPar")).empty());
    EXPECT_TRUE(w.CameraUsed);
    // Unloading the workspace asks this question, so the answer has to be queued first.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Завершить работу?"));
    bool cancel = false;
    w.Form_Unload(cancel);
    EXPECT_EQ(CamParValue("CamISOInd"), QStringLiteral("3"));
}

TEST_F(CameraWindowTest, TheViewsTurnsBecomeTheWorkspacesOnOk)
{
    Load();
    Open([&](frmCamera& f) {
        // Sets the turns directly, in quarters, so 2 stands for a half turn; OK then copies the
        // number to gFixRotate.
        f.RotQuarters = 2;
        f.btnOK_Click();
    });
    EXPECT_EQ(gFixRotate, 2);
    Open([&](frmCamera& f) {
        // The second opening changes nothing, so the 2 that Apply writes as RotAngle was carried
        // over from the first OK.
        f.btnApply_Click();
        f.btnCancel_Click();
    });
    EXPECT_EQ(CamParValue("RotAngle"), QStringLiteral("2"));
}

}  // namespace

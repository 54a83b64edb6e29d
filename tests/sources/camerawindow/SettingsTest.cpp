// The setting controls: each pick is put into the camera and read back; the operator learns
// of a value the camera did not keep, and the list shows what it kept.

#include "CameraWindowFixture.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

using vt::test::SimReadBack;

// findChild returns null when no combo box in the window has this object name, so the names in the
// table below must match exactly.
QComboBox* ListNamed(frmCamera& f, const char* name) { return f.findChild<QComboBox*>(QString::fromLatin1(name)); }

// A text with the system's decimal point in its numbers.
QString WithSystemPoint(QString text)
{
    // A point counts only between two digits: "5.6" is matched, the full stop that ends a sentence
    // or "sec." is not.
    static const QRegularExpression number(QStringLiteral("(\\d)\\.(\\d)"));
    // The match takes in both digits, so \1 and \2 put them back around the new point: with a
    // decimal comma "0.008сек." becomes "0,008сек.".
    return text.replace(number, QStringLiteral("\\1") + QLocale::system().decimalPoint() + QStringLiteral("\\2"));
}

// ---- The put-and-read-back family ----

struct ReadBackCase {
    const char* list;
    std::uint8_t code;        // the camera's register
    // This must differ from the entry selected beforehand, since a combo box signals no change
    // when its current index is set again.
    int pick;                 // the entry the operator picks
    std::int32_t kept;        // the value the camera keeps instead
    const char* message;
    ui::MsgIcon icon;
    const char* shown;        // the entry shown afterwards
    int entries;              // the list's length afterwards
};

class ReadBack : public CameraWindowTest, public ::testing::WithParamInterface<ReadBackCase> {};

// The pick, the read-back, the message and the correction of the list all run inside
// setCurrentIndex, so the list can be checked on the next line. The correction must not raise a
// second message, which the size of the log shows.
TEST_P(ReadBack, TellsOnceAndShowsWhatTheCameraKept)
{
    const ReadBackCase& c = GetParam();
    Load();
    Open([&](frmCamera& f) {
        cam->readBack[c.code] = SimReadBack{SimReadBack::Kind::Other, c.kept};
        QComboBox* list = ListNamed(f, c.list);
        prompts->ExpectMessage(ui::MsgResult::OK);
        list->setCurrentIndex(c.pick);
        EXPECT_EQ(list->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(list->count(), c.entries);
        // A placeholder text still carries the real value: the entry "новое" holds 7 in the second
        // ISO row.
        EXPECT_EQ(frmCamera::ItemValue(list), c.kept);
        f.btnCancel_Click();
    });
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(prompts->Log()[0].icon, c.icon);
    EXPECT_EQ(prompts->Log()[0].title, QStringLiteral("Vantorel"));
}

// What is shown for the kept value depends on the list: ISO 2 selects "200", ISO 7 adds "новое",
// metering 4 shows "***" and focus mode 0 "неизвестный". Test names join the list and the kept
// value, as in combISO_2 and combISO_7, so no two rows may share both.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReadBack,
    ::testing::Values(
        ReadBackCase{"combISO", 85, 1, 2, "Значение ISO: 100 не подходит для данной фотокамеры", ui::MsgIcon::Critical,
                     "200", 4},
        ReadBackCase{"combISO", 85, 1, 7, "Значение ISO: 100 не подходит для данной фотокамеры", ui::MsgIcon::Critical,
                     "новое", 5},
        ReadBackCase{"combExpBias", 69, 9, 5, "Коррекция экспозиции = +1.0 не подходит для данной фотокамеры",
                     ui::MsgIcon::Critical, "5", 14},
        ReadBackCase{"combMeterMode", 70, 1, 4, "Режим измерения: по центру не подходит для данной фотокамеры",
                     ui::MsgIcon::None, "***", 3},
        ReadBackCase{"combWhBalance", 20, 4, 1, "Освещение: Рассеянное не подходит для данной фотокамеры",
                     ui::MsgIcon::None, "Дневное", 5},
        ReadBackCase{"combReso", 1, 2, 99,
                     "Разрешение 1024x768 SQ не подходит для данной фотокамеры\rВыберите иное значение разрешения.",
                     ui::MsgIcon::Critical, "новое", 21},
        ReadBackCase{"combFlash", 7, 1, 9, "Режим фотовспышки: Всегда не подходит для данной фотокамеры",
                     ui::MsgIcon::None, "***", 5},
        ReadBackCase{"combFocusMode", 33, 1, 0, "Режим фокусировки: Ручной не подходит для данной фотокамеры",
                     ui::MsgIcon::None, "неизвестный", 4}),
    [](const auto& info) { return std::string(info.param.list) + "_" + std::to_string(info.param.kept); });

// The list takes over the value read back, and that change sends again; without a limit this
// camera would keep the two going for ever. The pick of 100 reads 2, the correction sends 2 and
// reads 3, and there the window stops and shows 3 as "400".
TEST_F(CameraWindowTest, ACameraThatNeverAgreesGetsOneCorrectionAndOneMessage)
{
    Load();
    Open([&](frmCamera& f) {
        // A set of 2 reads 3, any other set reads 2.
        cam->readBack[85] = SimReadBack{SimReadBack::Kind::Alternate, 2, 3};
        cam->ClearTrace();
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Значение ISO: 100"));
        f.combISO->setCurrentIndex(1);
        EXPECT_EQ(Sets(*cam, 85), 2);  // the pick and one correction
        EXPECT_EQ(f.CurISO, 3);
        EXPECT_EQ(f.combISO->currentText(), QStringLiteral("400"));
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
}

// The same course as for ISO, in tenths of an f-number: the pick sends 26 and reads 80, the
// correction sends 80 and reads 56, which is accepted without another message.
TEST_F(CameraWindowTest, ACameraThatNeverAgreesOnTheApertureGetsOneCorrection)
{
    // A fixed ISO, because manual exposure with automatic ISO brings up a reminder that would
    // count as a second message.
    StoreCam("CamISOInd", QStringLiteral("1"));
    // Manual exposure, since an automatic program sends no aperture at all.
    StoreCam("CamExpModeInd", QStringLiteral("1"));
    Load();
    Open([&](frmCamera& f) {
        // A request of 8.0 gives 5.6, any other gives 8.0.
        cam->apertures.clear();
        cam->apertureReadBack = SimReadBack{SimReadBack::Kind::Alternate, 80, 56};
        cam->ClearTrace();
        prompts->ExpectMessage(ui::MsgResult::OK, WithSystemPoint(QStringLiteral("Значение диафрагмы: 2.6 ")));
        f.combApert->setCurrentIndex(1);  // "2.6"
        EXPECT_EQ(Sets(*cam, 102), 2);    // the pick and one correction
        EXPECT_EQ(f.CurAperture, 56);
        EXPECT_EQ(f.combApert->currentText(), QStringLiteral("5.6"));
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
}

// ---- Exposure ----

TEST_F(CameraWindowTest, ManualExposureWithAutomaticIsoRemindsOfIso)
{
    Load();
    Open([&](frmCamera& f) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Не забудьте выбрать фиксированное значение ISO"));
        // Nothing is stored for ISO in this test, so it is still automatic when the pick turns
        // exposure to manual, and that pair brings the reminder.
        f.combExpMode->setCurrentIndex(1);
        EXPECT_EQ(f.CurExpMode, 1);
        EXPECT_TRUE(f.combApert->isEnabled());
        EXPECT_TRUE(f.lblShSpeed->isEnabled());
        // The chosen aperture and shutter speed went with the program.
        EXPECT_EQ(Numerator(102), 1);
        // The record carries tenths of an f-number and microseconds: 40 is aperture 4.0 and 33333
        // is 1/30 second.
        EXPECT_EQ(Numerator(102, 4), 40);
        EXPECT_EQ(Numerator(102, 12), 33333);
        f.combExpMode->setCurrentIndex(0);
        EXPECT_FALSE(f.combApert->isEnabled());
        EXPECT_EQ(Numerator(102), 2);
        f.btnCancel_Click();
    });
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);
}

struct FlashCase {
    char group;
    const char* manual;   // the flash list in manual exposure
    std::int32_t always;  // the value of "Всегда" there
};

class FlashFollowsProgram : public CameraWindowTest, public ::testing::WithParamInterface<FlashCase> {};

// "Выключена" is chosen because both lists have it. The choice has to be carried over by meaning,
// not by index: it is entry 2 of the four and entry 1 of the two.
TEST_P(FlashFollowsProgram, TwoModesInManualExposureFourInAutomatic)
{
    const FlashCase& c = GetParam();
    UseModel(c.group);
    StoreCam("CamISOInd", QStringLiteral("1"));  // a fixed ISO: no reminder
    Load();
    Open([&](frmCamera& f) {
        f.combFlash->setCurrentIndex(2);  // "Выключена"
        f.combExpMode->setCurrentIndex(1);
        EXPECT_EQ(f.combFlash->count(), 2);
        EXPECT_EQ(f.combFlash->itemText(0), QStringLiteral("Всегда"));
        EXPECT_EQ(f.combFlash->itemData(0).toInt(), c.always);
        EXPECT_EQ(f.combFlash->currentText(), QStringLiteral("Выключена"));
        EXPECT_EQ(cam->Value(7), 2u);
        f.combExpMode->setCurrentIndex(0);
        EXPECT_EQ(f.combFlash->count(), 4);
        EXPECT_EQ(f.combFlash->currentText(), QStringLiteral("Выключена"));
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Groups, FlashFollowsProgram,
                         ::testing::Values(FlashCase{'A', "Всегда|Выключена", 4}, FlashCase{'B', "Всегда|Выключена", 1},
                                           FlashCase{'F', "Всегда|Выключена", 4}),
                         [](const auto& info) { return std::string(1, info.param.group); });

// For this model a flash mode picked in manual exposure is wrapped in two program changes:
// automatic (2), then the flash mode (1), then manual (1) again.
TEST_F(CameraWindowTest, ModelCTakesTheFlashModeInAutomaticExposure)
{
    UseModel('C');
    StoreCam("CamISOInd", QStringLiteral("1"));
    StoreCam("CamExpModeInd", QStringLiteral("1"));
    Load();
    Open([&](frmCamera& f) {
        cam->ClearTrace();
        f.combFlash->setCurrentIndex(1);
        // The program the camera was in at each exposure record and flash mode it got.
        std::vector<std::pair<int, std::int32_t>> sent;
        // Only exposure records (kind 5) and flash sets (kind 0) are kept, in the order sent; the
        // program is the first four bytes of a record, low byte first.
        for (const auto& c : vt::test::Commands(*cam)) {
            if (c.kind == 5 && c.code == 102) sent.push_back({102, static_cast<std::int32_t>(vt::camera::GetLe32(c.params.data()))});
            if (c.kind == 0 && c.code == 7) sent.push_back({7, static_cast<std::int32_t>(vt::camera::GetLe32(c.params.data()))});
        }
        EXPECT_EQ(sent, (std::vector<std::pair<int, std::int32_t>>{{102, 2}, {7, 1}, {102, 1}}));
        // The detour through automatic exposure must not show in the window's own state, and the
        // camera must end up in manual as well.
        EXPECT_EQ(f.CurExpMode, 1);
        EXPECT_EQ(Numerator(102), 1);
        f.btnCancel_Click();
    });
}

// There is no UseModel call here, so the fixture's default model is tested; its four flash modes
// stay, where groups A, B and F drop to two.
TEST_F(CameraWindowTest, OtherModelsKeepTheirFlashList)
{
    StoreCam("CamISOInd", QStringLiteral("1"));
    Load();
    Open([&](frmCamera& f) {
        f.combExpMode->setCurrentIndex(1);
        EXPECT_EQ(f.combFlash->count(), 4);
        f.btnCancel_Click();
    });
}

struct ApertureCase {
    const char* label;
    char group;
    std::vector<std::int32_t> cameraHas;
    const char* message;  // null: none
    const char* shown;
};

class ApertureKept : public CameraWindowTest, public ::testing::WithParamInterface<ApertureCase> {};

// The pick is 5.6, which is 56 in tenths. A camera value of 59 is 3 away: no message, and the list
// stays at "5.6". A value of 62 is 6 away: a message, and the list moves to "6.3".
TEST_P(ApertureKept, HalfAStopAwayIsCloseEnough)
{
    const ApertureCase& c = GetParam();
    UseModel(c.group);
    StoreCam("CamISOInd", QStringLiteral("1"));
    StoreCam("CamExpModeInd", QStringLiteral("1"));
    Load();
    Open([&](frmCamera& f) {
        const int pick = f.combApert->findText(QStringLiteral("5.6"));
        ASSERT_GE(pick, 0);
        // Setting the index it already has would send nothing, so the list is moved off first.
        // This comes before the camera's apertures are replaced, so that the move itself raises no
        // message.
        if (f.combApert->currentIndex() == pick) f.combApert->setCurrentIndex(0);
        cam->apertures = c.cameraHas;
        if (c.message) prompts->ExpectMessage(ui::MsgResult::OK);
        f.combApert->setCurrentIndex(pick);
        EXPECT_EQ(f.combApert->currentText(), QString::fromUtf8(c.shown));
        // Even when "5.6" stays on show, the window remembers the camera's true value, 59.
        EXPECT_EQ(f.CurAperture, c.cameraHas.front());
        f.btnCancel_Click();
    });
    if (c.message) {
        ASSERT_EQ(prompts->Log().size(), 1u);
        EXPECT_EQ(prompts->Log()[0].text, WithSystemPoint(QString::fromUtf8(c.message)));
        EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);
    } else {
        EXPECT_EQ(prompts->Log().size(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Apertures, ApertureKept,
    ::testing::Values(
        ApertureCase{"ThreeTenthsAway", 'E', {59}, nullptr, "5.6"},
        ApertureCase{"SixTenthsAway", 'E', {62}, "Значение диафрагмы: 5.6 не подходит для данной фотокамеры.", "6.3"},
        ApertureCase{"SixTenthsAwayAtThisZoom", 'A', {62},
                     "Диафрагма: 5.6 не может быть установлени на данном зуме.", "6.3"},
        ApertureCase{"NoEntryNear", 'E', {150}, "Значение диафрагмы: 5.6 не подходит для данной фотокамеры.", "15"}),
    [](const auto& info) { return std::string(info.param.label); });

// 1/125 second is 8000 microseconds, hence "0.008" in the message; the only speed the camera is
// given is 40000, hence "0.04 sec." in the list.
TEST_F(CameraWindowTest, AShutterSpeedTheCameraDoesNotHaveIsReplaced)
{
    StoreCam("CamISOInd", QStringLiteral("1"));
    StoreCam("CamExpModeInd", QStringLiteral("1"));
    Load();
    Open([&](frmCamera& f) {
        cam->shutters = {40000};
        prompts->ExpectMessage(ui::MsgResult::OK);
        f.combShSpeed->setCurrentIndex(3);  // "1/125"
        EXPECT_EQ(f.CurShutter, 40000);
        EXPECT_EQ(f.combShSpeed->currentText(), WithSystemPoint(QStringLiteral("0.04 sec.")));
        f.btnCancel_Click();
    });
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].text,
              WithSystemPoint(QStringLiteral("Значение выдержки: 0.008сек. не подходит для данной фотокамеры")));
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Critical);
}

TEST_F(CameraWindowTest, AutomaticExposureSendsNoApertureOrShutterSpeed)
{
    Load();
    Open([&](frmCamera& f) {
        cam->ClearTrace();
        // setCurrentIndex works on a disabled list too, so it is the window's code, not the
        // widget, that must hold the record back.
        f.combApert->setCurrentIndex(0);
        f.combShSpeed->setCurrentIndex(0);
        EXPECT_EQ(Sets(*cam, 102), 0);
        f.btnCancel_Click();
    });
}

// ---- Focus and zoom ----

struct FocusCase {
    int pick;
    bool barEnabled;
    // For entry 1 this is the stored CamFocusVal; entries 2 and 0 give 10 and 180 whatever is
    // stored.
    std::int32_t position;
};

class FocusMode : public CameraWindowTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusMode, SetsTheFocusBarAndPosition)
{
    const FocusCase& c = GetParam();
    StoreCam("CamFocusVal", QStringLiteral("77"));
    Load();
    Open([&](frmCamera& f) {
        f.combFocusMode->setCurrentIndex(c.pick);
        EXPECT_EQ(f.scrFocus->isEnabled(), c.barEnabled);
        EXPECT_EQ(cam->Value(103), static_cast<std::uint32_t>(c.position));
        f.btnCancel_Click();
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, FocusMode,
                         ::testing::Values(FocusCase{1, true, 77}, FocusCase{2, false, 10}, FocusCase{0, false, 180}));

TEST_F(CameraWindowTest, DraggingTheZoomSendsEveryStepOnlyWithTheCameraDisplay)
{
    Load();
    Open([&](frmCamera& f) {
        cam->ClearTrace();
        // While the slider is down, a new position counts as a drag and Qt emits sliderMoved.
        f.scrOptZoom->setSliderDown(true);
        f.scrOptZoom->setSliderPosition(120);  // dragged with the preview off
        EXPECT_EQ(Sets(*cam, 71), 0);
        f.optPrwOutput(2)->setChecked(true);
        EXPECT_EQ(cam->lcdMode, 2);
        f.scrOptZoom->setSliderPosition(130);
        // One set since ClearTrace: neither the drag to 120 nor the change of display sent any
        // zoom.
        EXPECT_EQ(Sets(*cam, 71), 1);
        EXPECT_EQ(Numerator(71), 130);
        f.scrOptZoom->setSliderDown(false);  // let go: the final position
        EXPECT_EQ(Numerator(71), 130);
        EXPECT_EQ(f.CurZoom, 130);
        EXPECT_EQ(f.lblZoom->text(), QStringLiteral("130"));
        f.btnCancel_Click();
    });
    EXPECT_EQ(cam->lcdMode, 1);
}

TEST_F(CameraWindowTest, SendSettingsToCameraSendsWhatWasReadBack)
{
    Load();
    Open([&](frmCamera& f) {
        // Picked before ClearTrace, so that this pick's own commands stay out of the sequence
        // compared below.
        f.combISO->setCurrentIndex(3);
        cam->ClearTrace();
        // The whole sequence is compared, so each setting must go out once and no other command
        // may come in between.
        f.SendSettingsToCamera();
        std::vector<int> codes;
        for (const auto& command : vt::test::Commands(*cam)) codes.push_back(command.code);
        // Automatic exposure: the program before flash and white balance.
        EXPECT_EQ(codes, (std::vector<int>{1, 102, 7, 20, 33, 69, 70, 85}));
        EXPECT_EQ(cam->Value(85), 3u);
        f.btnCancel_Click();
    });
}

}  // namespace

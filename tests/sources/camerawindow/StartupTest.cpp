// Opening the camera window: what fails before it can be shown, what it shows the first
// time, per model group and on a second opening, and how it closes.

#include "CameraWindowFixture.h"

namespace {

// Checks frmCamera's opening from both sides: what the operator sees, and what a simulated camera
// was told. Load makes the workspace, then Open shows the window and runs the given callback
// against it, and the callback ends by pressing Cancel or OK. Widget state is therefore checked
// inside the callback, while the camera's trace, the prompts and shownCount are checked after Open
// returns. These belong to the fixture and are shared by all the steps of one test. Tests that
// pick a model or store values for the first opening do so before Load, and the failure tests
// spoil the camera between Load and Open.
QString ComboTexts(const QComboBox* c)
{
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t.join(QLatin1Char('|'));
}

// ---- Start-up failures ----

struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* label;
    // Takes the base fixture because StartUpFailure is declared only after this struct; cases that
    // need its helpers cast down to it.
    std::function<void(CameraWindowTest&)> arrange;
    const char* message;  // the one message shown
    bool reached;         // the simulated camera was asked anything
};

class StartUpFailure : public CameraWindowTest, public ::testing::WithParamInterface<FailureCase> {
public:
    void DetachCamera() { fake.attach(0, 0, nullptr); }
    void LayerNotReady() { fake.configure(1, 0, FAKE_ASPI_SYNC); }
};

TEST_P(StartUpFailure, OneMessageNothingShownNothingLoadedControlReleased)
{
    TrimAndRotate& w = Load();
    // A photo is already in the workspace, so the later comparison with previous shows that a
    // failed opening leaves the operator's picture alone.
    const long previous = LoadPreviousPhoto();
    // Runs after Load, so the workspace itself comes up normally and only the opening of the
    // camera window meets the fault.
    GetParam().arrange(*this);
    prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(GetParam().message));

    // The callback runs only if the window is shown, so reaching it is itself the failure.
    Open([](frmCamera&) { ADD_FAILURE() << "the window was shown"; });

    // Nothing pending means the expected message did appear; the count of one on the next line
    // rules out a second message for the same fault.
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
    EXPECT_EQ(shownCount, 0);
    EXPECT_EQ(w.LeadSource->Bitmap(), previous);
    EXPECT_FALSE(w.CameraUsed);
    EXPECT_TRUE(w.isEnabled());
    // Neither the form nor its camera control may outlive a failed opening, or the next attempt
    // would meet a half-built window.
    EXPECT_EQ(frmCamera::LoadedInstance(), nullptr);
    EXPECT_EQ(vt::qevora::LiveControls(), 0);
    EXPECT_TRUE(cam->violations.empty());
    // Separates faults met before the camera is asked anything from those met while it is being
    // set up; of the cases below only CameraFailsDuringSetUp expects a trace.
    EXPECT_EQ(!cam->Trace().empty(), GetParam().reached);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailure,
    ::testing::Values(
        FailureCase{"NoCamera", [](CameraWindowTest& t) { static_cast<StartUpFailure&>(t).DetachCamera(); },
                    "Не обнаружено ни одной подключенной фотокамеры", false},
        FailureCase{"LayerNotReady", [](CameraWindowTest& t) { static_cast<StartUpFailure&>(t).LayerNotReady(); },
                    "Ошибка инициализации драйвера фотокамеры", false},
        // No control can be made without its SCSI layer.
        FailureCase{"LayerMissing",
                    [](CameraWindowTest&) { ::setenv("VT_QEVORA_ASPI_MODULE", "/nonexistent/libwnaspi32.so", 1); },
                    "Ошибка инициализации драйвера фотокамеры", false},
        // A relative module path is not taken: the system's own path has no camera (or no
        // device this user may open).
        FailureCase{"RelativeModuleIgnored",
                    [](CameraWindowTest&) { ::setenv("VT_QEVORA_ASPI_MODULE", "libvt_fake_aspi.so", 1); },
                    "Ошибка № 2060", false},
        FailureCase{"CameraFailsDuringSetUp",
                    [](CameraWindowTest& t) {
                        // Each raw request gets an empty optional in place of a response, so the
                        // camera is found and spoken to, and only then fails.
                        static_cast<StartUpFailure&>(t).cam->rawResponses = [] {
                            return std::optional<std::pair<std::uint32_t, vt::test::Bytes>>{};
                        };
                    },
                    "Ошибка № ", true}),
    [](const auto& info) { return std::string(info.param.label); });

// Devices that open for the start-up's probe and for discovery, and then refuse.
class RefusingDevices final : public vt::qevora::DeviceSource {
public:
    explicit RefusingDevices(vt::test::FakeDevices& d) : inner_(d) {}
    std::vector<std::string> DrivePaths() override { return inner_.DrivePaths(); }
    std::shared_ptr<vt::scsi::Device> Open(const std::string& path, int* error) override
    {
        // The count belongs to one instance and covers every path. Opens 1 and 2, the probe and
        // discovery, go through to inner_; open 3, the connection, and later ones get EIO and a
        // null device. A start-up that opened devices once more beforehand would move the refusal
        // into discovery, and the test would then check another failure.
        if (++opens_ > 2) {
            *error = EIO;
            return nullptr;
        }
        return inner_.Open(path, error);
    }
    std::optional<int> DriverDeviceCount() override { return std::nullopt; }
    std::string DriverDevicePath(int) override { return {}; }

private:
    vt::test::FakeDeviceSource inner_;
    int opens_ = 0;
};

TEST_F(CameraWindowTest, ARefusedConnectionIsReportedOnce)
{
    TrimAndRotate& w = Load();
    UsePassThroughCameras(1);
    // Set after UsePassThroughCameras and before Open, so that the manager made for this opening
    // gets the refusing devices. The lambda holds this, so it must not be called once the fixture
    // is gone.
    vt::qevora::SetManagerFactory([this] {
        return std::make_unique<vt::qevora::ScsiCameraManager>(std::make_unique<vt::camera::ScsiTransport>(7),
                                                               std::make_unique<RefusingDevices>(devices));
    });
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка подключения к фотокамере"));

    Open([](frmCamera&) { ADD_FAILURE() << "the window was shown"; });

    EXPECT_EQ(prompts->MessageTexts().size(), 1);
    EXPECT_FALSE(w.CameraUsed);
    EXPECT_EQ(frmCamera::LoadedInstance(), nullptr);
    // The camera that was never connected was told nothing.
    EXPECT_EQ(vt::test::Commands(*passCam).size(), 0u);
}

// ---- First opening ----

TEST_F(CameraWindowTest, AnEmptySectionGivesTheDefaultsAndTheCameraGetsThem)
{
    TrimAndRotate& w = Load();
    Open([&](frmCamera& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Фотокамера"));
        const std::pair<QComboBox*, const char*> shown[] = {
            {f.combReso, "640x480 HQ"}, {f.combApert, "4.0"},   {f.combShSpeed, "1/30"},
            {f.combExpBias, "0"},       {f.combExpMode, "АВТО"}, {f.combISO, "АВТО"},
            {f.combFocusMode, "АВТО"},  {f.combWhBalance, "АВТО"}, {f.combMeterMode, "весь кадр"},
            {f.combFlash, "АВТО"}};
        // The box's object name goes into the failure text, since several boxes share the same
        // caption.
        for (const auto& [combo, caption] : shown)
            EXPECT_EQ(combo->currentText(), QString::fromUtf8(caption)) << combo->objectName().toStdString();
        EXPECT_EQ(f.CurZoom, 100);
        EXPECT_EQ(f.scrOptZoom->value(), 100);
        EXPECT_EQ(f.lblZoom->text(), QStringLiteral("100"));
        EXPECT_EQ(f.CurFocusPos, 150);
        EXPECT_TRUE(f.optPrwOutput(0)->isChecked());
        EXPECT_FALSE(f.chkSaveOnDisk->isChecked());
        EXPECT_FALSE(f.chkSaveOnCamera->isChecked());
        EXPECT_FALSE(f.btnDwnldFileName->isEnabled());
        EXPECT_EQ(f.lblDwnldFileName->text(), programDir + QStringLiteral("/Photos/VantorelTmp.jpg"));
        EXPECT_TRUE(QDir(programDir + QStringLiteral("/Photos")).exists());
        // The parameter panel starts hidden behind its two pictures.
        EXPECT_TRUE(f.frmCamParams->isHidden());
        EXPECT_FALSE(f.imgAdvertisment1->isHidden());
        EXPECT_EQ(f.btnShowCamParams->text(), QStringLiteral("Показать параметры фотокамеры"));
        // With automatic exposure and automatic focus, the aperture box and the focus bar have
        // nothing to set and stay disabled.
        EXPECT_FALSE(f.combApert->isEnabled());
        EXPECT_FALSE(f.scrFocus->isEnabled());
        f.btnCancel_Click();
    });
    // What the camera was given: every setting, once.
    for (std::uint8_t code : {1, 7, 20, 70, 85, 33, 103, 69, 71})
        EXPECT_EQ(Sets(*cam, code), 1) << int(code);
    // The camera gets its own values, not list positions: the default resolution has index 1 and
    // is sent as 4, metering index 0 is sent as 5, and focus mode index 0 as 2.
    EXPECT_EQ(cam->Value(1), 4u);     // resolution
    EXPECT_EQ(cam->Value(7), 0u);     // flash
    EXPECT_EQ(cam->Value(20), 0u);    // white balance
    EXPECT_EQ(cam->Value(70), 5u);    // metering
    EXPECT_EQ(cam->Value(85), 0u);    // ISO
    EXPECT_EQ(cam->Value(33), 2u);    // focus mode: automatic...
    // In automatic focus the position sent is 180, although CurFocusPos stays at 150. With manual
    // focus the camera is sent the position shown on the bar.
    EXPECT_EQ(cam->Value(103), 180u); // ...at its position
    EXPECT_EQ(Numerator(69), 0);      // exposure bias
    EXPECT_EQ(Numerator(71), 100);    // optical zoom
    EXPECT_EQ(Numerator(102), 2);     // automatic exposure
    EXPECT_EQ(cam->lcdMode, 1);
    // The text after the macro is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(cam->violations.empty()) << cam->violations.front();
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_EQ(shownCount, 1);
    EXPECT_TRUE(w.CameraUsed);
    EXPECT_EQ(w.LeadSource->Bitmap(), 0);
    EXPECT_TRUE(w.isEnabled());
}

struct GroupCase {
    char group;
    // The ends expected on the zoom bar, both inclusive.
    std::int32_t zoomMin, zoomMax;
    const char* apertures;  // the aperture list, captions joined by '|'
    int resolutions;
    const char* metering;
    // Nothing is stored in this test, so index 3 is the default. In group A's list it is the
    // fourth caption, 6.3; group B has only two captions, so index 0, 3.6, is shown.
    const char* aperture;   // the aperture shown with the stored index 3
};

class ModelGroup : public CameraWindowTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ModelGroup, SetsTheZoomRangeAndTheModelsLists)
{
    const GroupCase& c = GetParam();
    UseModel(c.group);
    Load();
    Open([&](frmCamera& f) {
        EXPECT_EQ(f.scrOptZoom->minimum(), c.zoomMin);
        EXPECT_EQ(f.scrOptZoom->maximum(), c.zoomMax);
        EXPECT_EQ(ComboTexts(f.combApert), QString::fromUtf8(c.apertures));
        EXPECT_EQ(f.combReso->count(), c.resolutions);
        EXPECT_EQ(ComboTexts(f.combMeterMode), QString::fromUtf8(c.metering));
        EXPECT_EQ(f.combApert->currentText(), QString::fromUtf8(c.aperture));
        // An index beyond the model's shorter list is taken as its first entry.
        EXPECT_EQ(f.Stored.CamApertInd, f.combApert->currentIndex());
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

// Expected for groups D and E and for a model of no group.
const char* kDesignerApertures = "1.8|2.6|3.6|4.0|5.6|6.3|7.0|8.0|9.0|10.0|11.0";
const char* kApertA = "2.8|4.0|5.6|6.3|8.0";
const char* kMeteringA = "Весь кадр|ESP|В точке фокусировки";
const char* kMetering = "весь кадр|по центру";

// The name generator turns '-' into None, because GoogleTest does not accept a dash in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Groups, ModelGroup,
    ::testing::Values(GroupCase{'A', 79, 395, kApertA, 20, kMeteringA, "6.3"},
                      GroupCase{'B', 63, 189, "3.6|6.0", 4, kMetering, "3.6"},
                      GroupCase{'C', 63, 630, kApertA, 20, kMetering, "6.3"},
                      GroupCase{'D', 66, 191, kDesignerApertures, 20, kMetering, "4.0"},
                      GroupCase{'E', 73, 210, kDesignerApertures, 20, kMetering, "4.0"},
                      // The group's second model has three apertures more.
                      GroupCase{'F', 57, 229, "2.8|3.5|4.5|5.6|6.3|7.1|8.0|9.0|10.0|11.0", 20, kMeteringA, "5.6"},
                      GroupCase{'G', 58, 174, "3.0", 4, kMetering, "3.0"},
                      // A model of no group: the range the camera makes of the two ends.
                      GroupCase{'-', 35, 350, kDesignerApertures, 20, kMetering, "4.0"}),
    [](const auto& info) { return info.param.group == '-' ? std::string("None") : std::string(1, info.param.group); });

TEST_F(CameraWindowTest, ModelBInManualExposureOffersTwoFlashModes)
{
    UseModel('B');
    StoreCam("CamExpModeInd", QStringLiteral("1"));
    // The 2 is a flash value, not a list position: the list has only positions 0 and 1, yet the
    // second caption is shown and the camera is sent 2.
    StoreCam("CamFlashInd", QStringLiteral("2"));
    Load();
    Open([&](frmCamera& f) {
        EXPECT_EQ(ComboTexts(f.combFlash), QStringLiteral("Всегда|Выключена"));
        EXPECT_EQ(f.combFlash->currentText(), QStringLiteral("Выключена"));
        EXPECT_EQ(f.CurExpMode, 1);
        f.btnCancel_Click();
    });
    EXPECT_EQ(cam->Value(7), 2u);
}

// ---- Zoom position ----

struct ZoomCase {
    const char* label;
    const char* stored;      // "CamOptZoomVal", or null for none
    std::int32_t camera;     // the camera's present position
    std::int32_t expected;
};

class ZoomTarget : public CameraWindowTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomTarget, TheCameraGetsOnePosition)
{
    const ZoomCase& c = GetParam();
    // Two little-endian 32-bit numbers, numerator then denominator. The next line overwrites the
    // first four bytes, so a position of 90 with the denominator 10 becomes 5A 00 00 00 0A 00 00
    // 00. The eight bytes must exist before PutLe32 writes into them.
    cam->blobs[71] = vt::test::Bytes{0, 0, 0, 0, 10, 0, 0, 0};
    vt::camera::PutLe32(cam->blobs[71].data(), static_cast<std::uint32_t>(c.camera));
    if (c.stored) StoreCam("CamOptZoomVal", QString::fromUtf8(c.stored));
    Load();
    Open([&](frmCamera& f) {
        EXPECT_EQ(f.CurZoom, c.expected);
        EXPECT_EQ(f.scrOptZoom->value(), c.expected);
        EXPECT_EQ(f.lblZoom->text(), QString::number(c.expected));
        f.btnCancel_Click();
    });
    // The choice between the stored, the camera's and the largest position is made before anything
    // is sent, so the lens is not moved twice.
    EXPECT_EQ(Sets(*cam, 71), 1);
    EXPECT_EQ(Numerator(71), c.expected);
}

// The bar runs from 73 to 210 here. A stored 500 is outside, so the camera's 150 is taken; with
// the camera at 30, also outside, the maximum of 210 is used. With nothing stored the default of
// 100 applies, and the camera's 30 is not considered.
INSTANTIATE_TEST_SUITE_P(
    Targets, ZoomTarget,
    ::testing::Values(ZoomCase{"Stored", "120", 90, 120},
                      ZoomCase{"StoredIsTheBarsFirstValue", "73", 90, 73},
                      ZoomCase{"StoredOutsideTakesTheCameras", "500", 150, 150},
                      ZoomCase{"BothOutsideTakeTheMaximum", "500", 30, 210},
                      ZoomCase{"StoredTextRounded", "75.6", 90, 76},
                      ZoomCase{"NoStoredValue", nullptr, 30, 100}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Second opening ----

TEST_F(CameraWindowTest, ASecondOpeningKeepsTheLastOkAndProbesNoMore)
{
    // A model of no group has its zoom ends probed on the camera, so a repeated probe would show
    // up as extra zoom sets.
    UseModel('-');
    Load();
    Open([&](frmCamera& f) {
        f.combISO->setCurrentIndex(2);  // "200"
        f.btnOK_Click();
    });
    // What is stored now is not read again while the window is loaded.
    StoreCam("CamISOInd", QStringLiteral("3"));
    // Must be counted before ClearTrace, which drops the first opening's commands.
    const int zoomSets = Sets(*cam, 71);
    cam->ClearTrace();
    Open([&](frmCamera& f) {
        EXPECT_EQ(f.combISO->currentText(), QStringLiteral("200"));
        // The range found by the first opening is still on the bar, though the ends were not
        // probed again.
        EXPECT_EQ(f.scrOptZoom->minimum(), 35);
        EXPECT_EQ(f.scrOptZoom->maximum(), 350);
        f.btnCancel_Click();
    });
    EXPECT_EQ(zoomSets, 3);       // two ends probed, then the position
    EXPECT_EQ(Sets(*cam, 71), 1); // only the position
    EXPECT_EQ(shownCount, 2);
    // OK and Cancel wrote nothing.
    EXPECT_EQ(settings::GetSetting(gAppName, QStringLiteral("CamPar"), QStringLiteral("CamResoInd"), QStringLiteral("-")),
              QStringLiteral("-"));
}

}  // namespace

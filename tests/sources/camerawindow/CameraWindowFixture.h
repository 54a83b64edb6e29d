#pragma once
// The workspace opens the real camera window through GetPhoto source 2; the window drives
// the real camera library (created by its ProgID from the test's registry) through the fake
// ASPI module to a simulated camera. A refused connection or a second camera come from
// simulated devices of the pass-through path instead.

// The camera library's headers first: Qt's keyword macros ("slots") must not reach them.
#include "FakeDevices.h"
#include "control/QevoraControl.h"

#include "WorkspaceFixture.h"

#include "sources/frmCamera.h"
#include "workspace/SubsystemCalls.h"

#include "FakeAspiModule.h"
#include "SimCamera.h"
#include "SimJpeg.h"
#include "camera/transport/ScsiTransport.h"
#include "com/Server.h"
#include "registry/Registry.h"
#include "ui/Events.h"
#include "ui/Windows.h"

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <functional>
#include <memory>

class CameraWindowTest : public WorkspaceTest {
public:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        ASSERT_NE(fake.handle, nullptr) << ::dlerror();
        vt::reg::SetMachineFolder(programDir.toStdString());
        ASSERT_EQ(com::RegisterServer(std::getenv("VT_QEVORA_MODULE")), com::S_OK);
        SetSupportedCameras();
        ::setenv("VT_QEVORA_ASPI_MODULE", VT_FAKE_ASPI, 1);
        fake.configure(1, 1, FAKE_ASPI_SYNC);
        UseModel('E');
        fake.attach(0, 0, cam.get());
    }

    void TearDown() override
    {
        frmCamera::UnloadLoaded();
        fake.attach(0, 0, nullptr);
        fake.attach(0, 1, nullptr);
        fake.configure(1, 1, FAKE_ASPI_SYNC);
        ::unsetenv("VT_QEVORA_ASPI_MODULE");
        vt::qevora::SetManagerFactory({});
        WorkspaceTest::TearDown();
    }

    // The camera becomes a model of group `group` ('-' for none).
    void UseModel(char group) { vt::test::BecomeModel(*cam, vt::test::SimModelOfGroup(group)); }

    // Cameras of the pass-through path in place of the ASPI one: `count` supported ones,
    // the first of which is `cam`.
    void UsePassThroughCameras(int count)
    {
        passCam = std::make_shared<vt::test::SimCamera>(true, cam->productId);
        passCam->zoomRange = cam->zoomRange;
        passCam->apertures = cam->apertures;
        passCam->shutters = cam->shutters;
        for (int i = 0; i < count; ++i) {
            const std::string path = "/dev/sg" + std::to_string(i);
            devices.paths.push_back(path);
            devices.cameras[path] = i == 0 ? passCam : std::make_shared<vt::test::SimCamera>(true, cam->productId);
        }
        vt::qevora::SetManagerFactory([this] {
            return std::make_unique<vt::qevora::ScsiCameraManager>(std::make_unique<vt::camera::ScsiTransport>(7),
                                                                   std::make_unique<vt::test::FakeDeviceSource>(devices));
        });
    }

    void StoreCam(const char* key, const QString& value)
    {
        settings::SaveSetting(gAppName, QStringLiteral("CamPar"), QString::fromLatin1(key), value);
    }

    // Opens the camera as File > "Сфотографировать" does; `act` runs on the shown window
    // after it has come up (its activation included) and should close it.
    void Open(const std::function<void(frmCamera&)>& act)
    {
        ui::ModalDriverScope driver([&](QWidget* shown) {
            ++shownCount;
            ui::DoEvents();
            act(*dynamic_cast<frmCamera*>(shown));
        });
        std::int16_t turns = 0;
        window->GetPhoto(2, turns, true, QString());
    }

    // A photo already in the workspace; returns its handle.
    long LoadPreviousPhoto()
    {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(qRgb(10, 200, 30));
        const QString path = programDir + QStringLiteral("/previous.png");
        EXPECT_TRUE(img.save(path));
        std::int16_t turns = 0;
        window->GetPhoto(1, turns, true, path);
        return window->LeadSource->Bitmap();
    }

    // The first number of a data object the camera keeps (a fraction's numerator, the
    // exposure record's program mode).
    std::int32_t Numerator(std::uint8_t code, std::size_t offset = 0)
    {
        const vt::test::Bytes& b = cam->blobs[code];
        return b.size() >= offset + 4 ? static_cast<std::int32_t>(vt::camera::GetLe32(b.data() + offset)) : -1;
    }

    // How often the camera was given a value (kind 0) or data object (kind 5) of `code`.
    int Sets(const vt::test::SimCamera& c, std::uint8_t code)
    {
        int n = 0;
        for (const auto& command : vt::test::Commands(c))
            n += (command.kind == 0 || command.kind == 5) && command.code == code;
        return n;
    }

    FakeAspiModule fake;
    std::shared_ptr<vt::test::SimCamera> cam = std::make_shared<vt::test::SimCamera>(false);
    std::shared_ptr<vt::test::SimCamera> passCam;
    vt::test::FakeDevices devices;
    int shownCount = 0;
};

// A preview frame of one colour.
inline vt::test::Bytes FlatFrame(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return vt::test::EncodeJpeg(64, 48, [=](int, int) { return vt::test::Rgb{r, g, b}; });
}

// The mean level of what the view shows (the frames are flat: one level per colour).
inline int ShownLevel(QWidget* view)
{
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb c = shown.pixel(shown.width() / 2, shown.height() / 2);
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

// Where the thumb of a scroll bar is, in the bar's own pixels.
inline QPoint ThumbCentre(QScrollBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
}

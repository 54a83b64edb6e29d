/*
 * Drives the control through IDispatch while its manager looks for cameras on a fake ASPI layer
 * instead of a list of device paths. The fixture puts a disk and a camera behind different
 * adapters, installs the manager factory and then creates the control by ProgID. The tests call
 * 0x1 first and read the camera count from 0x2 afterwards.
 */
#include "ControlFixture.h"

#include "FakeAspiModule.h"

using namespace vt::test;
using com::Variant;

namespace {

class AspiDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vt::reg::SetMachineFolder(MakeTempDir("program"));
        ASSERT_EQ(com::RegisterServer(ControlTest::Module()), com::S_OK);
        // The model list sits in the current user's hive here, while ControlTest writes it to the
        // machine hive. SIMCAM-1 occurs in "SIMCAM-1 ZOOM" but not in "DISK DRIVE", so one camera
        // is counted.
        vt::reg::SetString(vt::reg::Hive::CurrentUser, "Software\\Korvell\\Qev\\SupportedCamera", "Type_S", "SIMCAM-1");
        fake.configure(2, 1, FAKE_ASPI_SYNC);
        fake.attach(0, 0, disk.get());
        fake.attach(1, 3, cam.get());
        // Must be installed before the control is created, because creation already builds the
        // manager and its transport.
        vt::qevora::SetManagerFactory([] {
            return std::make_unique<vt::qevora::ScsiCameraManager>(
                std::make_unique<vt::camera::ScsiTransport>(3, vt::camera::TransportOptions{VT_FAKE_ASPI}),
                vt::qevora::MakeSystemDeviceSource());
        });
        ASSERT_EQ(com::CreateInstanceByProgId("Qevora.QevoraControl.1", com::IID_IDispatch, control.PutVoid()), com::S_OK);
    }
    void TearDown() override
    {
        control.Reset();
        fake.attach(0, 0, nullptr);
        fake.attach(1, 3, nullptr);
        fake.configure(1, 1, FAKE_ASPI_SYNC);
        vt::qevora::SetManagerFactory({});
    }
    com::CallResult Call(com::DISPID id, std::uint16_t flags, std::vector<Variant> args = {})
    {
        return com::Invoke(control.Get(), id, flags, std::move(args));
    }

    FakeAspiModule fake;
    std::shared_ptr<SimCamera> disk = std::make_shared<SimCamera>(false, "DISK DRIVE");
    std::shared_ptr<SimCamera> cam = std::make_shared<SimCamera>(false, "SIMCAM-1 ZOOM");
    com::ComPtr<com::IDispatch> control;
};

}  // namespace

TEST_F(AspiDiscoveryTest, FindsCamerasBehindAdaptersAndTargetsConnectedAtOnce)
{
    EXPECT_EQ(Call(0x1, com::DISPATCH_METHOD).value.lVal, 0);
    EXPECT_EQ(Call(0x2, com::DISPATCH_PROPERTYGET).value.lVal, 1);
    EXPECT_EQ(com::Utf8FromBstr(Call(0x3, com::DISPATCH_PROPERTYGET, {Variant::I4(0)}).value.bstrVal), "SIMCAM-1");
    // On this path a found camera counts as connected.
    EXPECT_EQ(Call(0x5, com::DISPATCH_PROPERTYGET, {Variant::I4(0)}).value.lVal, 3);
    EXPECT_EQ(Call(0x20, com::DISPATCH_METHOD, {Variant::I4(0)}).value.lVal, 0);
    EXPECT_EQ(Call(0x21, com::DISPATCH_METHOD, {Variant::I4(0)}).hr, com::S_OK);
    // Disconnecting does not close this path: 0x5 still answers instead of failing.
    EXPECT_EQ(Call(0x5, com::DISPATCH_PROPERTYGET, {Variant::I4(0)}).value.lVal, 3);
    EXPECT_TRUE(cam->violations.empty()) << cam->violations.front();
}

TEST_F(AspiDiscoveryTest, ALayerThatIsNotReadyGives28AndNoCameras)
{
    // Reconfigured after the control exists, so 28 shows that 0x1 looks at the layer when it is
    // called.
    fake.configure(2, 0, FAKE_ASPI_SYNC);
    EXPECT_EQ(Call(0x1, com::DISPATCH_METHOD).value.lVal, 28);
    EXPECT_EQ(Call(0x2, com::DISPATCH_PROPERTYGET).value.lVal, 0);
}

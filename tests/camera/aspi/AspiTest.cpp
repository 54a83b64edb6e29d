/*
 * Runs the ASPI transport and device against a fake ASPI layer that passes commands to a simulated
 * camera. The fixture attaches the simulator at adapter 0, target 2 and builds a camera entry for
 * that address, so a transport call goes through the entry's device into the layer and on to the
 * simulator. Each test first picks how the layer completes requests, then checks the returned
 * data, the error code, the last request or the abort count. The fake's settings reach the module
 * the transport loaded, so they are set before the call they should affect.
 */
#include "FakeAspiModule.h"
#include "SimCamera.h"
#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace vt;
using namespace vt::camera;
using vt::test::SimCamera;

namespace {

// Turns the outcome of a call into one number: 0 when nothing is thrown, the code itself for a
// library error, the negated code for another kind. A non-library error with code 32 gives -32 and
// so cannot pass for library error 32. Exceptions other than CameraError pass through to the test
// framework.
int ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CameraError& e) {
        return e.kind() == CameraError::Kind::Library ? e.code() : -e.code();
    }
    return 0;
}

struct AspiTest : ::testing::Test {
    FakeAspiModule fake;
    std::shared_ptr<SimCamera> sim = std::make_shared<SimCamera>(false);
    ScsiTransport transport{sysver::Win98SE, TransportOptions{VT_FAKE_ASPI}};
    CameraEntry entry;

    AspiTest()
    {
        fake.configure(1, 1, FAKE_ASPI_SYNC);
        fake.attach(0, 2, sim.get());
        entry.device = std::make_shared<scsi::AspiDevice>(transport.aspiModule(), 0, 2);
        // Holds the same address as the device above, adapter 0 and target 2: 0 + 256 * 2 = 512.
        entry.deviceHandle = 0 + 256 * 2;
    }
    ~AspiTest() override
    {
        // The layer was given a plain pointer to the simulator, so it is detached here, before the
        // members are destroyed.
        fake.attach(0, 2, nullptr);
        fake.configure(1, 1, FAKE_ASPI_SYNC);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    void TearDown() override { EXPECT_TRUE(sim->violations.empty()) << sim->violations.front(); }
};

}  // namespace

TEST(AspiModule, MissingModuleOrExportRefusesTheTransport)
{
    // The first path cannot be loaded at all; the second is a real library without the ASPI
    // exports.
    for (const char* path : {"/nonexistent/libwnaspi32.so", "libm.so.6"}) {
        EXPECT_EQ(ErrorOf([&] { ScsiTransport t(sysver::WinME, TransportOptions{path}); }), lib::AspiMissing) << path;
    }
    ScsiTransport t(sysver::WinME, TransportOptions{VT_FAKE_ASPI});
    EXPECT_FALSE(t.passThrough());
    FakeAspiModule fake;
    fake.configure(3, 1, FAKE_ASPI_SYNC);
    EXPECT_EQ(t.aspiModule()->SupportInfo(), 0x0103u);  // ready, three host adapters
    fake.configure(1, 1, FAKE_ASPI_SYNC);
}

TEST_F(AspiTest, ExchangesRunThroughTheLayer)
{
    for (int mode : {FAKE_ASPI_SYNC, FAKE_ASPI_THREAD}) {
        fake.configure(1, 1, mode);
        transport.SetValue(0, entry, 35, 7);
        EXPECT_EQ(transport.GetValue(0, entry, 35), 7u) << mode;
        transport.DoAction(0, entry, 2, 0);
        std::uint8_t text[32]{};
        transport.ReceiveData(0, entry, 22, text, false);
        EXPECT_STREQ(reinterpret_cast<char*>(text), "SIM-ID") << mode;
    }
    // Still in the threaded mode the loop ended with.
    EXPECT_EQ(transport.GetValue(0, entry, 10), 5u);

    // BeginTransfer: data out, event notification, 14 sense bytes.
    transport.BeginTransfer(entry);
    scsi::SRB_ExecSCSICmd last;
    fake.lastRequest(&last);
    EXPECT_EQ(last.SRB_Cmd, 2);
    // 0x10 for data out plus 0x40 for event notification; the status read below has 0x08 for data
    // in, giving 0x48.
    EXPECT_EQ(last.SRB_Flags, 0x50);
    EXPECT_EQ(last.SRB_HaId, 0);
    EXPECT_EQ(last.SRB_Target, 2);
    EXPECT_EQ(last.SRB_BufLen, 16u);
    EXPECT_EQ(last.SRB_SenseLen, 14);
    EXPECT_EQ(last.SRB_CDBLen, 12);
    EXPECT_EQ(last.CDBByte[0], 0xC0);
    // The command block states the same 16 bytes as the request's buffer length.
    EXPECT_EQ(last.CDBByte[9], 16);
    EXPECT_NE(last.SRB_PostProc, nullptr);
    transport.ReadStatus(entry);
    fake.lastRequest(&last);
    EXPECT_EQ(last.SRB_Flags, 0x48);
    EXPECT_EQ(last.SRB_BufLen, 14u);
}

TEST_F(AspiTest, FailedRequestsAre32AndAFailedReadIsNoResponse)
{
    fake.configure(1, 1, FAKE_ASPI_ERROR);
    EXPECT_EQ(ErrorOf([&] { transport.BeginTransfer(entry); }), lib::AspiCommandFailed);
    EXPECT_EQ(ErrorOf([&] { transport.ReadStatus(entry); }), lib::AspiCommandFailed);
    // Here the failure comes back as an empty result instead of an exception.
    EXPECT_FALSE(transport.ReadResponse(entry, 100).has_value());
    // A device the layer does not know fails the same way.
    fake.configure(1, 1, FAKE_ASPI_SYNC);
    fake.attach(0, 2, nullptr);
    EXPECT_EQ(ErrorOf([&] { transport.GetValue(0, entry, 10); }), lib::AspiCommandFailed);
}

TEST_F(AspiTest, TimedOutRequestIsAbortedAndItsBuffersOutliveTheLayer)
{
    scsi::AspiDevice device(transport.aspiModule(), 0, 2, std::chrono::milliseconds(1));
    // The layer drops the request when asked to abort it.
    fake.configure(1, 1, FAKE_ASPI_HOLD);
    std::uint8_t buffer[16];
    // The fill differs from the 0xEE of the late answer below, so a stray write into this buffer
    // would show.
    std::memset(buffer, 0x11, sizeof buffer);
    int abortsBefore = fake.aborts();
    auto result = device.Execute(scsi::MakeRequest({0xC4, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, scsi::DataDirection::FromDevice, buffer, 16));
    EXPECT_EQ(result.outcome, scsi::Outcome::NotCompleted);
    EXPECT_EQ(fake.aborts(), abortsBefore + 1);
    EXPECT_FALSE(fake.held());

    // The layer ignores the abort and answers late: it writes into the request's own data
    // area, never into the caller's buffer, and nothing it touches has been freed.
    fake.configure(1, 1, FAKE_ASPI_HOLD_DEAF);
    result = device.Execute(scsi::MakeRequest({0xC4, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, scsi::DataDirection::FromDevice, buffer, 16));
    EXPECT_EQ(result.outcome, scsi::Outcome::NotCompleted);
    EXPECT_TRUE(fake.held());
    fake.completeHeld(0xEE);
    for (auto b : buffer) EXPECT_EQ(b, 0x11);
    // Through the transport a timeout gives the same error as a failed request. A separate entry
    // is needed because the fixture's device has the default wait, not one millisecond.
    EXPECT_EQ(ErrorOf([&] {
                  CameraEntry e;
                  e.device = std::make_shared<scsi::AspiDevice>(transport.aspiModule(), 0, 2, std::chrono::milliseconds(1));
                  fake.configure(1, 1, FAKE_ASPI_HOLD);
                  transport.ReadStatus(e);
              }),
              lib::AspiCommandFailed);
}

TEST_F(AspiTest, ARequestCompletedWithoutASignalIsNotWaitedFor)
{
    fake.configure(1, 1, FAKE_ASPI_SILENT);
    // A wait would end only with this limit, and fail the request.
    scsi::AspiDevice device(transport.aspiModule(), 0, 2, std::chrono::seconds(30));
    std::uint8_t reply[16] = {};
    auto result = device.Execute(scsi::MakeRequest({0xC4, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0},
                                                   scsi::DataDirection::FromDevice, reply, sizeof reply));
    EXPECT_EQ(result.outcome, scsi::Outcome::Completed);
    EXPECT_EQ(result.transferred, 16u);

    // Whole exchanges and discovery's INQUIRY through devices with the default wait.
    transport.SetValue(0, entry, 35, 9);
    EXPECT_EQ(transport.GetValue(0, entry, 35), 9u);
    std::uint8_t text[32]{};
    transport.ReceiveData(0, entry, 22, text, false);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "SIM-ID");
    scsi::AspiDevice probe(transport.aspiModule(), 0, 2);
    const auto inquiry = ScsiTransport::Inquiry(probe);
    // Bytes 16 to 23 of the INQUIRY data, the start of the product name field; the end position is
    // exclusive.
    EXPECT_EQ(std::string(inquiry.begin() + 16, inquiry.begin() + 24), "SIMCAM-1");
}

TEST_F(AspiTest, APendingRequestWaitsNoLongerThanItsOwnTimeout)
{
    fake.configure(1, 1, FAKE_ASPI_HOLD);
    scsi::AspiDevice device(transport.aspiModule(), 0, 2);
    std::uint8_t reply[16] = {};
    auto request = scsi::MakeRequest({0xC4, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, scsi::DataDirection::FromDevice, reply,
                                     sizeof reply);
    // The device keeps its default wait, so this one second is the limit under test.
    request.timeoutSeconds = 1;
    const int abortsBefore = fake.aborts();
    EXPECT_EQ(device.Execute(request).outcome, scsi::Outcome::NotCompleted);
    EXPECT_EQ(fake.aborts(), abortsBefore + 1);
}

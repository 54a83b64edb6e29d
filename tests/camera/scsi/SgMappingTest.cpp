/*
 * Checks how SgDevice turns a Request into an SG_IO header and turns the kernel's answer back into
 * a Result. A scripted port stands in for the ioctl: a test fills in the answer, gives the port to
 * the device, calls Execute, and then compares the Result or what the port recorded. The last test
 * alone goes through SgDevice::Open to the file system.
 */
#include "scsi/SgDevice.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <scsi/sg.h>

using namespace vt::scsi;

namespace {

// Answers SG_IO with a prepared outcome and keeps what it was asked.
class ScriptedPort : public SgPort {
public:
    // A nonzero errno value makes Io fail like the ioctl itself: the request is still recorded,
    // but no data, sense or status is written back.
    int error = 0;
    sg_io_hdr answer{};
    std::vector<std::uint8_t> deviceData;
    std::vector<std::uint8_t> senseData;
    sg_io_hdr asked{};
    std::vector<std::uint8_t> cdb;
    std::vector<std::uint8_t> sent;

    int Io(sg_io_hdr& h) override
    {
        // Copying the header copies only its pointers, which refer to the caller's memory. The
        // command and the outgoing data are therefore copied separately, so tests can examine them
        // after Execute has returned.
        asked = h;
        cdb.assign(h.cmdp, h.cmdp + h.cmd_len);
        if (h.dxfer_direction == SG_DXFER_TO_DEV) {
            auto* p = static_cast<std::uint8_t*>(h.dxferp);
            sent.assign(p, p + h.dxfer_len);
        }
        if (error) return error;
        if (h.dxfer_direction == SG_DXFER_FROM_DEV && !deviceData.empty()) {
            // The smaller of the two sizes is copied, so a script longer than the request can't
            // overrun the caller's buffer.
            std::memcpy(h.dxferp, deviceData.data(), std::min<std::size_t>(deviceData.size(), h.dxfer_len));
        }
        // The sense bytes are copied whole, so a script must fit the caller's sense buffer, which
        // the first test expects to be 32 bytes. Their count goes back in sb_len_wr.
        if (!senseData.empty()) std::memcpy(h.sbp, senseData.data(), senseData.size());
        h.status = answer.status;
        h.host_status = answer.host_status;
        h.driver_status = answer.driver_status;
        h.info = answer.info;
        h.resid = answer.resid;
        h.sb_len_wr = static_cast<unsigned char>(senseData.size());
        return 0;
    }
};

}  // namespace

TEST(SgPassThrough, FillsTheHeaderFromTheRequest)
{
    auto port = std::make_unique<ScriptedPort>();
    // Ownership of the port moves into the device, so this raw pointer is the only way left to
    // read the recording. It is valid only while the device lives.
    auto* p = port.get();
    SgDevice device(std::move(port));
    std::uint8_t payload[3] = {7, 8, 9};
    Request r = MakeRequest({0xC1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0}, DataDirection::ToDevice, payload, 3);
    r.timeoutSeconds = 45;
    EXPECT_EQ(device.Execute(r).outcome, Outcome::Completed);
    EXPECT_EQ(p->asked.interface_id, 'S');
    EXPECT_EQ(p->asked.dxfer_direction, SG_DXFER_TO_DEV);
    // SG_IO counts its timeout in milliseconds, so 45 seconds become 45000.
    EXPECT_EQ(p->asked.timeout, 45000u);
    EXPECT_EQ(p->asked.mx_sb_len, 32);
    EXPECT_EQ(p->cdb, (std::vector<std::uint8_t>{0xC1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0}));
    EXPECT_EQ(p->sent, (std::vector<std::uint8_t>{7, 8, 9}));
}

TEST(SgPassThrough, MapsEveryKindOfOutcome)
{
    struct Case {
        const char* what;
        int error;
        unsigned char status, host, driver;
        unsigned info;
        std::vector<std::uint8_t> sense;
        Outcome outcome;
        int systemError;
    };
    // An errno for a missing device and a host status for an unreachable target both become
    // DeviceGone, with no system error kept; other errno values are passed on unchanged. A host
    // timeout is a failed command and not a lost device. In the last case each status is zero and
    // the info word says OK, so the sense data alone has to mark the command as failed.
    const Case cases[] = {
        {"good", 0, 0, 0, 0, SG_INFO_OK, {}, Outcome::Completed, 0},
        {"device unplugged", ENODEV, 0, 0, 0, 0, {}, Outcome::DeviceGone, 0},
        {"node vanished", ENXIO, 0, 0, 0, 0, {}, Outcome::DeviceGone, 0},
        {"host cannot reach target", 0, 0, 0x01, 0, SG_INFO_CHECK, {}, Outcome::DeviceGone, 0},
        {"bad target", 0, 0, 0x04, 0, SG_INFO_CHECK, {}, Outcome::DeviceGone, 0},
        {"permission", EACCES, 0, 0, 0, 0, {}, Outcome::SystemError, EACCES},
        {"io error", EIO, 0, 0, 0, 0, {}, Outcome::SystemError, EIO},
        {"check condition", 0, 0x02, 0, 0x08, SG_INFO_CHECK, {0x70, 0, 0x05}, Outcome::CommandFailed, 0},
        {"host timeout", 0, 0, 0x03, 0, SG_INFO_CHECK, {}, Outcome::CommandFailed, 0},
        {"driver error", 0, 0, 0, 0x06, SG_INFO_CHECK, {}, Outcome::CommandFailed, 0},
        {"sense without status", 0, 0, 0, 0, SG_INFO_OK, {0x70, 0, 0x06}, Outcome::CommandFailed, 0},
    };
    for (const Case& c : cases) {
        auto port = std::make_unique<ScriptedPort>();
        port->error = c.error;
        port->answer.status = c.status;
        port->answer.host_status = c.host;
        port->answer.driver_status = c.driver;
        port->answer.info = c.info;
        port->senseData = c.sense;
        SgDevice device(std::move(port));
        std::uint8_t buffer[16]{};
        Result r = device.Execute(MakeRequest({0xC4}, DataDirection::FromDevice, buffer, 16));
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.systemError, c.systemError) << c.what;
        if (!c.sense.empty()) {
            // In this sense format byte 2 holds the sense key, which tells the caller why the
            // command failed.
            EXPECT_EQ(r.sense[2], c.sense[2]) << c.what;
        }
    }
}

TEST(SgPassThrough, ReportsAShortTransferFromTheResidue)
{
    auto port = std::make_unique<ScriptedPort>();
    port->answer.info = SG_INFO_OK;
    // The residue is the part of the request that was not transferred: 16 - 6 = 10 bytes, matching
    // the ten the port delivers.
    port->answer.resid = 6;
    port->deviceData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SgDevice device(std::move(port));
    std::uint8_t buffer[16]{};
    Result r = device.Execute(MakeRequest({0xC2}, DataDirection::FromDevice, buffer, 16));
    EXPECT_EQ(r.transferred, 10u);
    EXPECT_EQ(buffer[9], 10);
}

TEST(SgPassThrough, OpeningAMissingNodeGivesItsError)
{
    int error = 0;
    // A failed open yields a null pointer instead of an exception, and the reason comes back
    // through the second argument.
    EXPECT_EQ(SgDevice::Open("/nonexistent/sg99", &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

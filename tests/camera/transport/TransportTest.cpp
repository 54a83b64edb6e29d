/*
 * Checks how system versions map to codes, which of those codes the SCSI transport accepts, and
 * what it sends to and takes from a device. The fixture puts a recording device into a camera
 * entry; a transport call on that entry turns into a request that reaches Execute, which logs it
 * and answers from two queues. Tests fill the queues before the call and read the log or the
 * returned value after it. Device failures come back as CameraError, except a failed command and a
 * failed inquiry, which leave zeros.
 */
#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>

using namespace vt;
using namespace vt::camera;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every request and answers from a script of outcomes and device bytes.
class RecordingDevice : public scsi::Device {
public:
    // Holds copies of the command and of the sent bytes, since the request only points at buffers
    // that may be gone when the test looks.
    struct Seen {
        Bytes cdb;
        scsi::DataDirection direction;
        std::size_t length;
        Bytes sent;
        unsigned timeout;
    };
    std::vector<Seen> seen;
    // Taken one per command in either direction. With the queue empty, a command gets a default
    // result with its full length transferred.
    std::deque<scsi::Result> outcomes;
    // Used up only by commands that read from the device, so a test need not queue anything for
    // the writes that come before a read.
    std::deque<Bytes> replies;

    scsi::Result Execute(const scsi::Request& r) override
    {
        // Only cdbLength bytes are kept, so a 6-byte command compares equal to a 6-byte list and
        // not to the whole array.
        Seen s{Bytes(r.cdb.begin(), r.cdb.begin() + r.cdbLength), r.direction, r.length, {}, r.timeoutSeconds};
        if (r.direction == scsi::DataDirection::ToDevice) s.sent.assign(r.data, r.data + r.length);
        seen.push_back(s);
        // The reply is copied before the outcome is looked up, so a command scripted to fail can
        // still have put bytes in the caller's buffer. The failure tests below depend on this.
        if (r.direction == scsi::DataDirection::FromDevice && !replies.empty()) {
            Bytes b = replies.front();
            replies.pop_front();
            // A reply shorter than the request leaves the rest of the buffer as the transport
            // prepared it; a longer one is cut.
            std::memcpy(r.data, b.data(), std::min(b.size(), r.length));
        }
        scsi::Result out;
        out.transferred = r.length;
        if (outcomes.empty()) return out;
        // Replaces the whole result, so a scripted outcome carries its own transferred count and
        // not the request's length.
        out = outcomes.front();
        outcomes.pop_front();
        return out;
    }
};

scsi::Result OutcomeOf(scsi::Outcome o, int systemError = 0)
{
    scsi::Result r;
    r.outcome = o;
    r.systemError = systemError;
    return r;
}

struct Fixture : ::testing::Test {
    // Shared with the entry, so the log stays readable even after a test drops the entry's
    // pointer.
    std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
    CameraEntry entry;
    Fixture()
    {
        entry.device = device;
        entry.deviceHandle = 3;
    }
};

using Transport = Fixture;

}  // namespace

TEST(SystemVersion, CodesFromTheVersionQuery)
{
    struct Case { int platform, major, minor; const char* sp; int code; };
    // Minor numbers must match exactly: 4.3 on platform 1 is Unknown, not the nearest system. The
    // two 4.10 rows differ only in the text, " C" against " A", and give different codes.
    const Case cases[] = {
        {1, 4, 0, "", sysver::Win95},     {1, 4, 10, " C", sysver::Win98}, {1, 4, 10, " A", sysver::Win98SE},
        {1, 4, 90, "", sysver::WinME},    {1, 4, 3, "", sysver::Unknown},  {2, 3, 51, "", sysver::WinNT4},
        {2, 4, 0, "", sysver::WinNT4},    {2, 5, 0, "", sysver::Win2000},  {2, 5, 1, "", sysver::WinXP},
        {2, 5, 2, "", sysver::Unknown},   {2, 6, 0, "", sysver::Unknown},  {3, 5, 1, "", sysver::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemVersionCode(c.platform, c.major, c.minor, c.sp), c.code) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(SystemVersion, SystemsWithoutACameraPathRefuseTheTransport)
{
    // The constructor itself refuses, so no transport object ever exists for these codes.
    // ADD_FAILURE is reached only when it does not throw.
    for (int code : {sysver::Unknown, sysver::Win95, sysver::Win98, sysver::WinNT4, 8}) {
        try {
            ScsiTransport t(code);
            ADD_FAILURE() << code;
        } catch (const CameraError& e) {
            EXPECT_TRUE(e.IsLibrary(lib::SystemNotSupported)) << code;
        }
    }
    EXPECT_TRUE(ScsiTransport(sysver::Win2000).passThrough());
    EXPECT_TRUE(ScsiTransport(sysver::WinXP).passThrough());
}

TEST(SystemVersion, AspiSystemWithoutTheModuleRefusesWith28)
{
    for (int code : {sysver::Win98SE, sysver::WinME}) {
        try {
            // These two systems are accepted in themselves; the path names no existing module, so
            // the error differs from the one for an unsupported system.
            ScsiTransport t(code, TransportOptions{"/nonexistent/libwnaspi32.so"});
            ADD_FAILURE() << code;
        } catch (const CameraError& e) {
            EXPECT_TRUE(e.IsLibrary(lib::AspiMissing)) << code;
        }
    }
}

TEST_F(Transport, CommandsCarryTheirCdbDirectionAndLength)
{
    ScsiTransport t(sysver::WinXP);
    Bytes packet(73, 0xAB);
    // Goes to QueryResponseLength, the first command here that reads. ReadResponse and ReadStatus
    // then find the queue empty.
    device->replies = {Bytes(16, 0)};
    t.BeginTransfer(entry);
    t.SendPacket(entry, packet);
    (void)t.QueryResponseLength(entry);
    (void)t.ReadResponse(entry, 1000);
    t.ReadStatus(entry);
    using D = scsi::DataDirection;
    struct Expect { Bytes cdb; D dir; std::size_t length; };
    // Bytes 6 to 9 of the 12-byte command hold the transfer length with the high byte first: 1000
    // is 0x03E8, so byte 8 is 0x03 and byte 9 is 0xE8.
    const Expect expected[] = {
        {{0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, D::ToDevice, 16},
        {{0xC1, 0, 0, 0, 0, 0, 0, 0, 0, 73, 0, 0}, D::ToDevice, 73},
        {{0xC4, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, D::FromDevice, 16},
        {{0xC2, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0, 0}, D::FromDevice, 1000},
        {{0xC3, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0}, D::FromDevice, 14},
    };
    // Fatal, because the loop indexes the log by the expected count.
    ASSERT_EQ(device->seen.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(device->seen[i].cdb, expected[i].cdb) << i;
        EXPECT_EQ(device->seen[i].direction, expected[i].dir) << i;
        EXPECT_EQ(device->seen[i].length, expected[i].length) << i;
        EXPECT_EQ(device->seen[i].timeout, 45u) << i;
    }
    EXPECT_EQ(device->seen[1].sent, packet);
    // The lengths above never reach bytes 6 and 7; four different length bytes show that all four
    // places are filled in order.
    EXPECT_EQ(VendorCdb(0xC2, 0x01020304)[6], 1);
    EXPECT_EQ(VendorCdb(0xC2, 0x01020304)[9], 4);
}

TEST_F(Transport, BeginTransferPayloadDependsOnThePath)
{
    ScsiTransport t(sysver::Win2000);
    t.BeginTransfer(entry);
    EXPECT_EQ(device->seen.at(0).sent, (Bytes{0x0C, 0, 0, 0, 0x01, 0, 0xFF, 0x9F, 0, 0, 0, 0, 0, 0, 0, 0}));
    // False selects the payload of the ASPI path, sixteen zeros, where the pass-through path sends
    // a block that is not all zero.
    auto aspi = BeginTransferPayload(false);
    EXPECT_EQ(Bytes(aspi.begin(), aspi.end()), Bytes(16, 0));
}

TEST_F(Transport, QueryResponseLengthReadsBytesTwelveToFifteen)
{
    ScsiTransport t(sysver::WinXP);
    // The length comes low byte first, unlike in the command: 34 12 00 00 is 0x1234. The nines
    // would show up if any earlier byte were read.
    device->replies = {Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0x34, 0x12, 0, 0}};
    EXPECT_EQ(t.QueryResponseLength(entry), 0x1234u);
}

TEST_F(Transport, OutcomesMapToLibraryAndSystemErrors)
{
    ScsiTransport t(sysver::WinXP);
    // A failed command counts as done, and the data it should have read stays zero.
    device->replies = {Bytes(16, 0xEE)};
    device->outcomes = {OutcomeOf(scsi::Outcome::CommandFailed)};
    // The device did write 0xEE into the buffer, so zero shows that those bytes are dropped; read
    // as a length they would give 0xEEEEEEEE.
    EXPECT_EQ(t.QueryResponseLength(entry), 0u);

    device->outcomes = {OutcomeOf(scsi::Outcome::DeviceGone)};
    try {
        t.ReadStatus(entry);
        ADD_FAILURE();
    } catch (const CameraError& e) {
        EXPECT_TRUE(e.IsLibrary(lib::NotConnected));
    }
    // The system's error number must arrive unchanged as the exception's code, with the kind
    // telling it apart from a library error.
    device->outcomes = {OutcomeOf(scsi::Outcome::SystemError, EACCES)};
    try {
        t.BeginTransfer(entry);
        ADD_FAILURE();
    } catch (const CameraError& e) {
        EXPECT_EQ(e.kind(), CameraError::Kind::System);
        EXPECT_EQ(e.code(), EACCES);
    }
    // An entry without a device gives the same error as a device that has gone, before any request
    // is made.
    entry.device.reset();
    try {
        t.BeginTransfer(entry);
        ADD_FAILURE();
    } catch (const CameraError& e) {
        EXPECT_TRUE(e.IsLibrary(lib::NotConnected));
    }
}

TEST_F(Transport, InquiryIgnoresFailuresAndLeavesZeros)
{
    device->replies = {Bytes(36, 'X'), Bytes(36, 'Y')};
    device->outcomes = {OutcomeOf(scsi::Outcome::Completed), OutcomeOf(scsi::Outcome::DeviceGone)};
    auto good = ScsiTransport::Inquiry(*device);
    EXPECT_EQ(good[35], 'X');
    // Byte 4 of the 6-byte INQUIRY command is the allocation length, 36, which is also the size of
    // the returned block.
    EXPECT_EQ(device->seen[0].cdb, (Bytes{0x12, 0, 0, 0, 36, 0}));
    // The 'Y' bytes do reach the buffer, but the failed outcome makes the result all zeros, and
    // nothing is thrown.
    auto failed = ScsiTransport::Inquiry(*device);
    EXPECT_EQ(Bytes(failed.begin(), failed.end()), Bytes(36, 0));
}

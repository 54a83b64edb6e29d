/*
 * Runs the packet builders, the response checks and ScsiTransport against a simulated camera,
 * comparing bytes on the wire, opcode order, retries, stored values and error codes. The fixture
 * hands one SimCamera to the transport through a CameraEntry; a test scripts faults into it, runs
 * an exchange, then reads back its trace, sent packets and violations. Table-driven tests put a
 * fresh camera into both the fixture and the entry for each case, so faults and traces don't leak
 * from one case into the next. Transfer counters and the cancel flag live in the entry, which
 * outlasts those cameras.
 */
#include "SimCamera.h"
#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vt;
using namespace vt::camera;
using vt::test::SimCamera;
using vt::test::SimFault;

namespace {

// Drops the 64-byte header, so expectations can list the body alone. The packet must have at least
// 64 bytes, since the iterator arithmetic isn't checked.
Bytes Body(const Bytes& packet) { return Bytes(packet.begin() + 64, packet.end()); }

// Folds the outcome of a call into one number: 0 for no CameraError, the code itself for a Library
// error, the negated code for the other kinds. A system error therefore can't pass for a library
// code of the same number. Exceptions of other types go through to the test framework.
int ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CameraError& e) {
        return e.kind() == CameraError::Kind::Library ? e.code() : -e.code();
    }
    return 0;
}

struct ProtocolTest : ::testing::Test {
    std::shared_ptr<SimCamera> sim = std::make_shared<SimCamera>();
    CameraEntry entry;
    ScsiTransport transport{sysver::WinXP};

    ProtocolTest()
    {
        // The transport reaches the camera through the entry, not through sim. A test that
        // replaces sim must set entry.device again, or commands still go to the old camera.
        entry.device = sim;
        entry.deviceHandle = 1;
    }
    // The simulator notes breaches of the protocol instead of throwing, so they surface here even
    // when a test's own checks pass. front() is evaluated only if the expectation fails, when the
    // list has an element. Only the camera held at the end is examined; loops that replace it have
    // to check or clear violations themselves.
    void TearDown() override { EXPECT_TRUE(sim->violations.empty()) << sim->violations.front(); }

    // Picks out command packets of one kind, which lets retries be counted without the ACK packets
    // and further blocks sent in between. The kind sits at body offset 4, thus packet offset 68;
    // the size test comes first so that a 65-byte control packet isn't read past its end.
    std::vector<Bytes> PacketsOfKind(std::uint8_t k)
    {
        std::vector<Bytes> out;
        for (auto& p : sim->SentPackets()) {
            if (p.size() > 68 && p[64] == ctl::ESC && p[68] == k) out.push_back(p);
        }
        return out;
    }
};

}  // namespace

TEST(Packets, CommandBodiesAreByteExact)
{
    const std::uint8_t value[4] = {0x04, 0x03, 0x02, 0x01};
    const std::uint8_t one = 1;
    struct Case { Bytes packet; Bytes body; };
    // A command body is ESC, 0x43, a 16-bit length, kind, id, payload and a 16-bit sum, low byte
    // first. The length counts kind, id and payload, and the sum runs over those same bytes: for
    // the first case the length is 1 + 1 + 4 = 6 and the sum 0 + 2 + 4 + 3 + 2 + 1 = 0x0C. A
    // control packet has neither length nor sum, just its code.
    const Case cases[] = {
        {BuildCommandPacket(kind::SetValue, 2, value), {0x1B, 0x43, 0x06, 0x00, 0x00, 0x02, 0x04, 0x03, 0x02, 0x01, 0x0C, 0x00}},
        {BuildCommandPacket(kind::GetValue, 10, {}), {0x1B, 0x43, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0x00}},
        {BuildCommandPacket(kind::ReceiveData, 14, {}), {0x1B, 0x43, 0x02, 0x00, 0x06, 0x0E, 0x14, 0x00}},
        {BuildCommandPacket(kind::Action, 9, std::span(&one, 1)), {0x1B, 0x43, 0x03, 0x00, 0x02, 0x09, 0x01, 0x0C, 0x00}},
        {BuildControlPacket(ctl::ACK), {0x06}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.packet.size(), 64 + c.body.size());
        EXPECT_EQ(Body(c.packet), c.body);
        // The header opens with the size of the whole packet, header included, so a one-byte ACK
        // announces 65. The word at offset 6 differs between one-byte bodies and longer ones, and
        // the rest of the header has to be zero.
        EXPECT_EQ(GetLe32(c.packet.data()), c.packet.size());
        EXPECT_EQ(GetLe16(c.packet.data() + 4), 2);
        EXPECT_EQ(GetLe16(c.packet.data() + 6), c.body.size() == 1 ? 0x09FF : 0x9FFF);
        EXPECT_EQ(Bytes(c.packet.begin() + 8, c.packet.begin() + 64), Bytes(56, 0));
    }
    // In a further block the sum covers the data alone, not the code, index or length: 1 + 2 +
    // 0xFF = 0x102, stored as 02 01. The flag selects ETX for the last block and STX for one with
    // more to follow; an empty block still carries its zero length and zero sum.
    EXPECT_EQ(Body(BuildFurtherBlock(true, 3, Bytes{1, 2, 0xFF})), (Bytes{0x03, 0x03, 0x03, 0x00, 1, 2, 0xFF, 0x02, 0x01}));
    EXPECT_EQ(Body(BuildFurtherBlock(false, 0, {})), (Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(Packets, DataResponseChecks)
{
    const Bytes data{0x10, 0x20, 0x30};
    struct Case { const char* what; Bytes response; bool ok; };
    Bytes pastEnd = BuildDataResponse(true, data);
    // Offset 66 is the block's length field. Claiming 200 bytes where 3 exist must be rejected
    // before the sum is computed, as the sum would otherwise run beyond the response.
    PutLe16(pastEnd.data() + 66, 200);
    const Bytes full = BuildDataResponse(true, data);
    Bytes badWord = BuildDataResponse(true, data);
    PutLe16(badWord.data() + 4, 3);
    // The true sum of the data is 0x60. A sum field of 0xFFFF means the block isn't summed and is
    // accepted with whatever data it has, while an empty block has to match its real sum of 0. The
    // last case keeps 67 bytes, one short of the 64-byte header plus code, index and length.
    const Case cases[] = {
        {"matching sum", BuildDataResponse(true, data), true},
        {"wrong sum", BuildDataResponse(true, data, 0x1234), false},
        {"unchecked sum", BuildDataResponse(true, data, 0xFFFF), true},
        {"empty with zero", BuildDataResponse(true, {}, 0), true},
        {"empty with nonzero", BuildDataResponse(true, {}, 1), false},
        {"length past the end", pastEnd, false},
        {"bad header word", badWord, false},
        {"shorter than the data header", Bytes(full.begin(), full.begin() + 67), false},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckDataResponse(c.response), c.ok) << c.what;
    EXPECT_TRUE(CheckValueResponse(BuildValueResponse(0xA1B2C3D4)));
    Bytes bad = BuildValueResponse(5);
    // A single flipped bit must be enough to fail the check of a value response.
    bad[73] ^= 1;
    EXPECT_FALSE(CheckValueResponse(bad));
}

TEST_F(ProtocolTest, SetValueRunsTheSequenceAndStoresTheValue)
{
    transport.SetValue(0, entry, 2, 0x01020304);
    // C1 carries a packet to the camera, C4 asks how long the answer is and C2 reads it. Each such
    // step is framed by C0 and C3, so this trace is one send followed by one receive.
    EXPECT_EQ(sim->Opcodes(), "C0 C1 C3 C0 C4 C2 C3");
    ASSERT_EQ(sim->SentPackets().size(), 1u);
    EXPECT_EQ(Body(sim->SentPackets()[0]), (Bytes{0x1B, 0x43, 0x06, 0x00, 0x00, 0x02, 0x04, 0x03, 0x02, 0x01, 0x0C, 0x00}));
    EXPECT_EQ(sim->Value(2), 0x01020304u);
}

TEST_F(ProtocolTest, SetValueRetriesUpToThreeTimes)
{
    struct Case { std::vector<std::uint8_t> answers; int error; std::size_t commands; };
    // The limit is three sends in total, not three retries after the first. Whatever the refusals
    // before it, the answer to the last send picks the error: NAK, DC1, DC1 ends as Dc1, whereas
    // DC1, DC1, NAK ends as Nak. An answer that is neither an ACK nor one of these two refusals
    // also uses up an attempt and ends as BadResponse.
    const Case cases[] = {
        {{ctl::NAK, ctl::NAK, ctl::NAK}, lib::Nak, 3},
        {{ctl::NAK, ctl::NAK, ctl::ACK}, 0, 3},
        {{ctl::DC1, ctl::ACK}, 0, 2},
        {{ctl::NAK, ctl::DC1, ctl::DC1}, lib::Dc1, 3},
        {{ctl::DC1, ctl::DC1, ctl::NAK}, lib::Nak, 3},
        {{ctl::ENQ, ctl::ENQ, ctl::CAN}, lib::BadResponse, 3},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        entry.device = sim;
        for (auto a : c.answers) sim->InjectCode(a);
        EXPECT_EQ(ErrorOf([&] { transport.SetValue(0, entry, 24, 7); }), c.error);
        EXPECT_EQ(PacketsOfKind(kind::SetValue).size(), c.commands);
    }
}

TEST_F(ProtocolTest, GetValueReturnsTheValueAndAcknowledges)
{
    sim->values[35] = 0xCAFE1234;
    EXPECT_EQ(transport.GetValue(0, entry, 35), 0xCAFE1234u);
    // The last three opcodes are a second send: the host acknowledges the value, and no answer to
    // that ACK is read.
    EXPECT_EQ(sim->Opcodes(), "C0 C1 C3 C0 C4 C2 C3 C0 C1 C3");
    EXPECT_EQ(Body(sim->SentPackets().back()), Bytes{ctl::ACK});
    EXPECT_EQ(Body(sim->SentPackets().front()), (Bytes{0x1B, 0x43, 0x02, 0x00, 0x01, 35, 36, 0x00}));
}

TEST_F(ProtocolTest, DoActionWaitsForAckThenEnq)
{
    transport.DoAction(0, entry, 9, 1);
    // An action takes one send and two reads, the first for the ACK and the second for the ENQ
    // that follows it.
    EXPECT_EQ(sim->Opcodes(), "C0 C1 C3 C0 C4 C2 C3 C0 C4 C2 C3");
    EXPECT_EQ(Body(sim->SentPackets()[0]), (Bytes{0x1B, 0x43, 0x03, 0x00, 0x02, 0x09, 0x01, 0x0C, 0x00}));
    // Two refusals before the ACK are read past without resending the command.
    sim->ClearTrace();
    sim->Inject({SimFault::Kind::Insert, ctl::NAK});
    sim->Inject({SimFault::Kind::Insert, ctl::DC1});
    transport.DoAction(0, entry, 8, 2);
    EXPECT_EQ(sim->SentPackets().size(), 1u);
    EXPECT_EQ(sim->lcdMode, 2);
}

TEST_F(ProtocolTest, DoActionFailures)
{
    struct Case { std::vector<SimFault> faults; int error; const char* opcodes; };
    // Inserted faults add answers ahead of the camera's own, while a Code fault replaces one; its
    // last number is how many answers to let through first. Three refusals exhaust the reads
    // allowed for the ACK, which the first trace shows as one send and three receives. Once the
    // ACK has come there is no such tolerance: a NAK in place of the ENQ gives BadResponse, not
    // Nak.
    const Case cases[] = {
        {{{SimFault::Kind::Insert, ctl::NAK}, {SimFault::Kind::Insert, ctl::NAK}, {SimFault::Kind::Insert, ctl::NAK}},
         lib::Nak, "C0 C1 C3 C0 C4 C2 C3 C0 C4 C2 C3 C0 C4 C2 C3"},
        {{{SimFault::Kind::Insert, ctl::NAK}, {SimFault::Kind::Insert, ctl::DC1}, {SimFault::Kind::Insert, ctl::DC1}},
         lib::Dc1, nullptr},
        {{{SimFault::Kind::Insert, ctl::CAN}, {SimFault::Kind::Insert, ctl::CAN}, {SimFault::Kind::Insert, ctl::CAN}},
         lib::BadResponse, nullptr},
        {{{SimFault::Kind::Code, ctl::ACK, 1}}, lib::BadResponse, nullptr},  // no ENQ after the ACK
        {{{SimFault::Kind::Code, ctl::NAK, 1}}, lib::BadResponse, nullptr},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        entry.device = sim;
        for (auto f : c.faults) sim->Inject(f);
        EXPECT_EQ(ErrorOf([&] { transport.DoAction(0, entry, 2, 0); }), c.error);
        if (c.opcodes) {
            EXPECT_EQ(sim->Opcodes(), c.opcodes);
        }
        // Unlike a set, an action is never sent twice here, since a repeat could make the camera
        // carry it out again.
        EXPECT_EQ(PacketsOfKind(kind::Action).size(), 1u);
    }
}

TEST_F(ProtocolTest, SendDataSplitsIntoBlocks)
{
    struct Case { std::size_t length; std::vector<std::size_t> packetSizes; };
    // The command packet adds 72 bytes to its data (64 header, 6 before the data, 2 for the sum),
    // a further block 70. Full blocks hold 32767 bytes, but the final one takes at most 32765. So
    // 32766 bytes go out whole and an empty ETX block closes the transfer, and 65533 splits into
    // 32767, 32766 and 0.
    const Case cases[] = {
        {0, {72}},
        {8, {80}},
        {32765, {72 + 32765}},
        {32766, {72 + 32766, 70}},
        {40000, {72 + 32767, 70 + 7233}},
        {65533, {72 + 32767, 70 + 32766, 70}},
        {70000, {72 + 32767, 70 + 32767, 70 + 4466}},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        entry.device = sim;
        Bytes data = vt::test::SimPattern(c.length, 3);
        transport.SendData(0, entry, 124, data);
        std::vector<std::size_t> sizes;
        for (auto& p : sim->SentPackets()) sizes.push_back(p.size());
        EXPECT_EQ(sizes, c.packetSizes) << c.length;
        EXPECT_EQ(sim->blobs[124], data) << c.length;
        if (sizes.size() > 1) {
            EXPECT_EQ(sim->SentPackets().back()[64], ctl::ETX);
            // Block numbers start at 0 with the first further block, the command packet not being
            // counted. With three packets the closing block is therefore number 1.
            EXPECT_EQ(sim->SentPackets().back()[65], sizes.size() - 2);
        }
        EXPECT_TRUE(sim->violations.empty()) << c.length;
    }
}

TEST_F(ProtocolTest, SendDataStopsAtTheCamerasRefusal)
{
    struct Case { std::uint8_t code; int skip; int error; std::size_t packets; };
    // The 70000 bytes would need three packets, so the packet counts show that sending stops at
    // the refused block and nothing is resent. A skip of 1 lets the first block be accepted and
    // refuses the second.
    const Case cases[] = {
        {ctl::CAN, 0, lib::Cancelled, 1}, {ctl::NAK, 1, lib::Nak, 2}, {ctl::DC1, 0, lib::Dc1, 1}, {ctl::ENQ, 1, lib::BadResponse, 2},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        entry.device = sim;
        sim->InjectCode(c.code, c.skip);
        EXPECT_EQ(ErrorOf([&] { transport.SendData(0, entry, 124, Bytes(70000, 1)); }), c.error);
        EXPECT_EQ(sim->SentPackets().size(), c.packets);
        // Breaking off in the middle of a transfer is intended here, so the simulator's notes
        // about it are dropped before TearDown looks at them.
        sim->violations.clear();
    }
}

TEST_F(ProtocolTest, ReceiveDataCollectsEveryBlockWithProgress)
{
    sim->blockSize = 1000;
    Bytes expected = sim->folders[0].pictures[1].data;  // 10,000 bytes
    // Value 4 selects the picture by a number starting at 1, so 2 means pictures[1]. Clearing the
    // trace afterwards makes the receive command the first sent packet.
    transport.SetValue(0, entry, 4, 2);
    sim->ClearTrace();
    struct Seen { std::int32_t total, last; };
    // Only a lambda without captures converts to a plain function pointer, so the callback can
    // reach the list only because it is static. That also makes it outlive the test, hence the
    // clear.
    static std::vector<Seen> seen;
    seen.clear();
    transport.SetCallback(1, reinterpret_cast<void*>(+[](int, CameraEntry* e, void*) {
                              seen.push_back({e->transferredTotal.load(), e->lastBlockSize.load()});
                          }),
                          nullptr);
    Bytes buffer(20000, 0xEE);
    EXPECT_EQ(transport.ReceiveData(0, entry, 14, buffer, true), 10000u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10000), expected);
    // The fill value shows that nothing was written beyond the 10000 bytes reported.
    EXPECT_EQ(buffer[10000], 0xEE);
    ASSERT_EQ(seen.size(), 10u);
    // The counters are already updated when the callback runs: the total includes the current
    // block. Both return to 0 once the transfer is over, so a client has to read them from inside
    // the callback.
    EXPECT_EQ(seen[0].total, 1000);
    EXPECT_EQ(seen[9].total, 10000);
    EXPECT_EQ(seen[9].last, 1000);
    EXPECT_EQ(entry.transferredTotal, 0);
    EXPECT_EQ(entry.lastBlockSize, 0);
    EXPECT_EQ(Body(sim->SentPackets()[0]), (Bytes{0x1B, 0x43, 0x02, 0x00, 0x06, 0x0E, 0x14, 0x00}));
    // The 44 characters are the first 15 opcodes: the command, the first block, its ACK and the
    // start of the next read. A block is acknowledged before another is asked for.
    EXPECT_EQ(sim->Opcodes().substr(0, 44), "C0 C1 C3 C0 C4 C2 C3 C0 C1 C3 C0 C4 C2 C3 C0");
}

TEST_F(ProtocolTest, ReceiveWithoutProgressLeavesCountersAlone)
{
    static int calls = 0;
    transport.SetCallback(1, reinterpret_cast<void*>(+[](int, CameraEntry*, void*) { ++calls; }), nullptr);
    // The zero fill guarantees a terminator for the string comparison, whether or not the camera
    // sends one.
    std::uint8_t text[32]{};
    transport.ReceiveData(0, entry, 22, text, false);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "SIM-ID");
    EXPECT_EQ(calls, 0);
}

TEST_F(ProtocolTest, CancelEndsTheReceiveAfterTheFirstBlock)
{
    sim->blockSize = 1000;
    // The flag is set before the transfer starts, yet one block still arrives and is stored,
    // because cancelling is looked at after a block and not before it. The call returns the bytes
    // stored so far and raises no error.
    entry.cancel = 1;
    Bytes buffer(20000);
    EXPECT_EQ(transport.ReceiveData(0, entry, 14, buffer, true), 1000u);
    EXPECT_EQ(entry.cancel, 1);  // stays set until the client clears it
}

TEST_F(ProtocolTest, ReceiveIntoASmallDestinationDrainsTheRestAndStaysInStep)
{
    // The picture has 5000 bytes and so comes in eight blocks. The first two fill 1400 bytes, the
    // third supplies the missing 100, and the other five are read and acknowledged but not stored.
    // Five is within kSpareBlocks, so the receive still ends normally.
    sim->blockSize = 700;
    Bytes buffer(1500, 0);
    EXPECT_EQ(transport.ReceiveData(0, entry, 14, buffer, false), 1500u);
    EXPECT_EQ(buffer, Bytes(sim->folders[0].pictures[0].data.begin(), sim->folders[0].pictures[0].data.begin() + 1500));
    // Every block was acknowledged: the camera answers the next command normally.
    EXPECT_EQ(transport.GetValue(0, entry, 10), 3u);
    // An empty destination is allowed: the data is read away and 0 is returned.
    std::span<std::uint8_t> none;
    EXPECT_EQ(transport.ReceiveData(0, entry, 79, none, false), 0u);
}

TEST_F(ProtocolTest, ReceiveAcceptsUncheckedAndEmptyBlocks)
{
    sim->uncheckedSums = true;
    sim->blockSize = 900;
    Bytes buffer(8000, 0);
    EXPECT_EQ(transport.ReceiveData(0, entry, 14, buffer, false), 5000u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5000), sim->folders[0].pictures[0].data);
    sim->uncheckedSums = false;
    sim->blobs[120] = {};
    buffer.assign(16, 0xAA);
    EXPECT_EQ(transport.ReceiveData(0, entry, 120, buffer, false), 0u);  // one ETX block with L = 0
    EXPECT_EQ(buffer, Bytes(16, 0xAA));
    const auto trace = sim->Trace();
    const auto& lastBlock = trace[trace.size() - 5].in;  // the response read before the final ACK
    // 70 bytes is the smallest data block: header, code, index, length and sum with no data
    // between.
    EXPECT_EQ(lastBlock.size(), 70u);
    EXPECT_EQ(lastBlock[64], ctl::ETX);
}

TEST_F(ProtocolTest, MalformedResponsesFailWithTheirError)
{
    using K = SimFault::Kind;
    enum Exchange { Get, Set, Action, Receive };
    struct Case { const char* what; Exchange exchange; SimFault fault; int error; };
    // A fault hits one answer only. That a single NAK fails a get, and a single truncated answer
    // fails a set, shows that neither is tried again; a set repeats only after a well-formed
    // refusal. ClaimLength changes the answer to the length query, not the data, so both a length
    // of 0 and one beyond the transfer area have to be caught there.
    const Case cases[] = {
        {"empty response", Get, {K::Truncate, 0}, lib::BadHeaderOrChecksum},
        {"shorter than the header", Set, {K::Truncate, 40}, lib::BadHeaderOrChecksum},
        {"header without code", Action, {K::Truncate, 64}, lib::BadHeaderOrChecksum},
        {"value cut short", Get, {K::Truncate, 70}, lib::BadHeaderOrChecksum},
        {"longer than the transfer area", Receive, {K::ClaimLength, 40000}, lib::BadHeaderOrChecksum},
        {"length query says zero", Receive, {K::ClaimLength, 0}, lib::BadHeaderOrChecksum},
        {"claimed longer than delivered", Get, {K::ClaimLength, 200}, lib::BadHeaderOrChecksum},
        {"bad header word", Get, {K::BadHeader}, lib::BadHeaderOrChecksum},
        {"bad value checksum", Get, {K::BadChecksum}, lib::BadHeaderOrChecksum},
        {"NAK to a get", Get, {K::Code, ctl::NAK}, lib::Nak},
        {"DC1 to a get", Get, {K::Code, ctl::DC1}, lib::Dc1},
        {"bad data checksum", Receive, {K::BadChecksum}, lib::BadHeaderOrChecksum},
        {"data length past the end", Receive, {K::DataLength, 60000}, lib::BadHeaderOrChecksum},
        {"data cut short", Receive, {K::Truncate, 69}, lib::BadHeaderOrChecksum},
        {"NAK in a receive", Receive, {K::Code, ctl::NAK}, lib::Nak},
        {"DC1 in a receive", Receive, {K::Code, ctl::DC1}, lib::Dc1},
        {"CAN in a receive", Receive, {K::Code, ctl::CAN}, lib::Cancelled},
        {"ACK in a receive", Receive, {K::Code, ctl::ACK}, lib::BadResponse},
        {"NAK on the second block", Receive, {K::Code, ctl::NAK, 1}, lib::Nak},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        // Blocks of 2000 split the 5000-byte picture into three, so the case that skips one answer
        // has a second block to refuse.
        sim->blockSize = 2000;
        entry.device = sim;
        sim->Inject(c.fault);
        Bytes buffer(64 * 1024);
        int error = ErrorOf([&] {
            switch (c.exchange) {
            case Get: transport.GetValue(0, entry, 10); break;
            case Set: transport.SetValue(0, entry, 7, 1); break;
            case Action: transport.DoAction(0, entry, 8, 1); break;
            case Receive: transport.ReceiveData(0, entry, 14, buffer, false); break;
            }
        });
        EXPECT_EQ(error, c.error) << c.what;
        sim->violations.clear();
    }
}

TEST_F(ProtocolTest, VanishedDeviceIsNotConnected)
{
    sim->gone = true;
    EXPECT_EQ(ErrorOf([&] { transport.GetValue(0, entry, 10); }), lib::NotConnected);
}

TEST_F(ProtocolTest, EndlessBlocksStopWhenTheClientCancels)
{
    sim->endlessBlocks = true;
    static int blocks = 0;
    blocks = 0;
    transport.SetCallback(1, reinterpret_cast<void*>(+[](int, CameraEntry* e, void*) {
                              // Cancelling from inside the callback takes effect on that same
                              // block: the flag is examined after the callback, so the 50th block
                              // is the last and 50 * 512 = 25600 bytes are returned. The buffer is
                              // larger than that, so the end can't come from a full destination.
                              if (++blocks == 50) e->cancel = 1;
                          }),
                          nullptr);
    Bytes buffer(64 * 1024);
    EXPECT_EQ(transport.ReceiveData(0, entry, 14, buffer, true), 50u * 512);
    EXPECT_EQ(blocks, 50);
}

TEST_F(ProtocolTest, ACameraThatNeverEndsItsDataIsNotFollowedPastTheDestination)
{
    struct Case {
        const char* what;
        std::size_t blockSize;    // of every block the camera sends (0 = empty blocks)
        std::size_t destination;  // bytes the receive can store
        bool progress;
        std::size_t blocksRead;   // data responses read before the exchange gives up
    };
    // Blocks that store nothing count as spare. The 2000-byte case needs four blocks to fill
    // (three give 1536), and the spare ones start after that. Empty blocks never fill anything, so
    // there the count starts with the very first block; without this limit they would keep the
    // receive going forever.
    const Case cases[] = {
        // 32 bytes fit into the first block; then eight blocks are let pass, the ninth ends it.
        {"text", 512, 32, false, 1 + kSpareBlocks + 1},
        {"record", 512, 88, false, 1 + kSpareBlocks + 1},
        {"picture with progress", 512, 2000, true, 4 + kSpareBlocks + 1},
        {"empty blocks", 0, 64 * 1024, true, kSpareBlocks + 1},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        entry.device = sim;
        sim->endlessBlocks = true;
        sim->blockSize = c.blockSize;
        static int events = 0;
        events = 0;
        transport.SetCallback(1, reinterpret_cast<void*>(+[](int, CameraEntry*, void*) { ++events; }), nullptr);
        Bytes buffer(c.destination, 0);
        EXPECT_EQ(ErrorOf([&] { transport.ReceiveData(0, entry, 14, buffer, c.progress); }), lib::BadHeaderOrChecksum)
            << c.what;
        std::size_t reads = 0, acks = 0;
        for (const auto& t : sim->Trace()) {
            if (t.cdb[0] == 0xC2) ++reads;
        }
        for (const auto& p : sim->SentPackets()) {
            // A packet of 65 bytes is a header plus one code, which in a receive can only be the
            // host's ACK.
            if (p.size() == 65) ++acks;
        }
        EXPECT_EQ(reads, c.blocksRead) << c.what;
        EXPECT_EQ(acks, c.blocksRead - 1) << c.what;  // the block that ended it is not acknowledged
        // Progress is reported for the spare blocks too, though they store nothing, but not for
        // the block that ends the exchange.
        EXPECT_EQ(events, c.progress ? static_cast<int>(c.blocksRead - 1) : 0) << c.what;
        EXPECT_EQ(entry.transferredTotal, 0) << c.what;
        // The camera answers the next command.
        sim->endlessBlocks = false;
        // Giving up without an ACK must leave the camera able to take a new command at once.
        EXPECT_EQ(transport.GetValue(0, entry, 10), 3u) << c.what;
        EXPECT_TRUE(sim->violations.empty()) << c.what;
    }
}

TEST_F(ProtocolTest, CancelEndsAReceiveWithoutProgressToo)
{
    sim->endlessBlocks = true;
    entry.cancel = 1;
    std::uint8_t text[32]{};
    // One 512-byte block is read and its first 32 bytes kept. Without the cancel flag the receive
    // would go on into the spare blocks and end in an error.
    EXPECT_EQ(transport.ReceiveData(0, entry, 22, text, false), 32u);
    const auto trace = sim->Trace();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const auto& t) { return t.cdb[0] == 0xC2; }), 1);
}

TEST_F(ProtocolTest, TransferCountersStartFromZeroAfterAFailedTransfer)
{
    sim->blockSize = 1000;
    transport.SetValue(0, entry, 4, 2);  // the picture of 10,000 bytes
    static std::vector<std::int32_t> totals;
    totals.clear();
    transport.SetCallback(1, reinterpret_cast<void*>(+[](int, CameraEntry* e, void*) {
                              totals.push_back(e->transferredTotal.load());
                          }),
                          nullptr);
    Bytes buffer(20000);
    // Two blocks pass and the third answer becomes a NAK, so the callback sees 1000 and 2000. The
    // next transfer has to begin at 1000 again; counters left over from the failure would make it
    // begin at 3000.
    sim->InjectCode(ctl::NAK, 2);  // the third block is refused
    EXPECT_EQ(ErrorOf([&] { transport.ReceiveData(0, entry, 14, buffer, true); }), lib::Nak);
    EXPECT_EQ(totals, (std::vector<std::int32_t>{1000, 2000}));
    EXPECT_EQ(entry.transferredTotal, 0);
    EXPECT_EQ(entry.lastBlockSize, 0);
    totals.clear();
    EXPECT_EQ(transport.ReceiveData(0, entry, 14, buffer, true), 10000u);
    ASSERT_EQ(totals.size(), 10u);
    EXPECT_EQ(totals.front(), 1000);
    EXPECT_EQ(totals.back(), 10000);
    // A failure of the device itself ends the transfer the same way.
    totals.clear();
    // Cuts the second answer to 10 bytes, so this transfer breaks off after one good block.
    sim->Inject({SimFault::Kind::Truncate, 10, 1});
    EXPECT_EQ(ErrorOf([&] { transport.ReceiveData(0, entry, 14, buffer, true); }), lib::BadHeaderOrChecksum);
    EXPECT_EQ(entry.transferredTotal, 0);
    EXPECT_EQ(entry.lastBlockSize, 0);
}

TEST_F(ProtocolTest, TheResponseCodeDecidesWhereNoHeaderCheckIsAsked)
{
    enum Exchange { Set, Action, Send, Get, Receive };
    struct Case { const char* what; Exchange exchange; int skip; int error; };
    // Exchanges that expect only a code ignore a bad header word and go by the code; those that
    // carry a value or data reject it. The skip moves the fault to the second answer: the ENQ of
    // an action, or the ACK to the closing block of a send, as 40000 bytes take two packets.
    const Case cases[] = {
        {"ACK to a set", Set, 0, 0},
        {"ACK to an action", Action, 0, 0},
        {"ENQ after an action", Action, 1, 0},
        {"ACK to the first block of a send", Send, 0, 0},
        {"ACK to the last block of a send", Send, 1, 0},
        {"value response", Get, 0, lib::BadHeaderOrChecksum},
        {"data response", Receive, 0, lib::BadHeaderOrChecksum},
    };
    for (const Case& c : cases) {
        sim = std::make_shared<SimCamera>();
        entry.device = sim;
        sim->Inject({SimFault::Kind::BadHeader, 0, c.skip});
        Bytes buffer(64);
        const int error = ErrorOf([&] {
            switch (c.exchange) {
            case Set: transport.SetValue(0, entry, 35, 4); break;
            case Action: transport.DoAction(0, entry, 8, 1); break;
            case Send: transport.SendData(0, entry, 124, Bytes(40000, 7)); break;
            case Get: transport.GetValue(0, entry, 10); break;
            case Receive: transport.ReceiveData(0, entry, 22, buffer, false); break;
            }
        });
        EXPECT_EQ(error, c.error) << c.what;
        if (c.exchange == Set) {
            EXPECT_EQ(PacketsOfKind(kind::SetValue).size(), 1u) << c.what;  // no retry either
        }
        sim->violations.clear();
    }
}

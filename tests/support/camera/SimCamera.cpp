/*
 * Simulates a camera at the SCSI command level, so that host code can be run and checked without
 * hardware. Execute takes each request, copies its outgoing bytes into a trace entry and passes it
 * to Handle, which sends packets on to OnPacket and from there commands to OnCommand. Answers are
 * queued in responses_; a 0xC4 length query moves the next one into current_, and a 0xC2 read
 * delivers it, so the query has to come first. Broken protocol rules are noted in violations,
 * often without stopping the command. mutex_ guards the command state, while a separate lock
 * handles actions held back by a test.
 */
#include "SimCamera.h"

#include "SimJpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vt::test {

using namespace vt::camera;

// The sum is cut to its low byte. The i * 7 part repeats after 256 bytes, so i >> 8 shifts each
// further run by one: with seed 1, byte 0 is 1, byte 1 is 8 and byte 256 is 2. Misplaced blocks
// therefore show up in a comparison.
Bytes SimPattern(std::size_t size, std::uint8_t seed)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

std::int32_t SimReadBack::Apply(std::int32_t requested) const
{
    switch (kind) {
    case Kind::Keep: return requested;
    case Kind::Other: return a;
    // With a = 5 and b = 7, a request for 5 gives 7 and a request for 7 gives 5, so as long as a
    // and b differ the result never equals the request.
    case Kind::Alternate: return requested == a ? b : a;
    }
    return requested;
}

namespace {

// The value of `have` nearest to v; the lower one of two as near. v itself without values.
std::int32_t Nearest(const std::vector<std::int32_t>& have, std::int32_t v)
{
    std::optional<std::int32_t> best;
    for (std::int32_t h : have) {
        // Subtracting as long long keeps the distance between two far apart 32-bit values from
        // overflowing.
        const auto distance = [v](std::int32_t x) { return std::llabs(static_cast<long long>(x) - v); };
        // The tie rule makes the result independent of the list's order: 48 lies 8 from both 40
        // and 56 and becomes 40.
        if (!best || distance(h) < distance(*best) || (distance(h) == distance(*best) && h < *best)) best = h;
    }
    return best.value_or(v);
}

const std::vector<std::int32_t> kShutters = {1250,   2000,   4000,    8000,    16666,   33333,   66666,   125000,
                                             250000, 500000, 1000000, 2000000, 4000000, 8000000, 16000000};
const std::vector<std::int32_t> kApertures = {18, 26, 36, 40, 56, 63, 70, 80, 90, 100, 110};

}  // namespace

// The fields are given in the order product, zoom range, apertures, shutters. A letter without a
// case of its own, '-' included, gets the default model.
SimModel SimModelOfGroup(char group)
{
    switch (group) {
    case 'A': return {"KQ-4000,KQ-5700", {79, 395}, {28, 40, 56, 63, 80}, kShutters};
    case 'B': return {"KQV-M1/M2", {63, 189}, {28, 70}, kShutters};
    case 'C': return {"KQ-2000UX", {63, 630}, {28, 40, 56, 63, 80}, kShutters};
    case 'D': return {"KQV-Z3/Z4", {66, 191}, kApertures, kShutters};
    case 'E': return {"KQ-3000EX", {73, 210}, kApertures, kShutters};
    case 'F': return {"KQV-P505(S)", {57, 229}, {28, 35, 45, 56, 63, 71, 80, 90, 100, 110}, kShutters};
    // With a single aperture in the list, an exposure record of full length reads back with 31
    // whatever aperture was sent.
    case 'G': return {"KQ-R3,KQ-R4,R40", {58, 174}, {31}, kShutters};
    default: return {"KQ-100", {35, 350}, kApertures, kShutters};
    }
}

// Replaces four settings without taking the lock, so call it while no command runs. Registers and
// blobs stay as they are: a zoom stored earlier is not moved into the new range until it is set
// again.
void BecomeModel(SimCamera& camera, const SimModel& model)
{
    camera.productId = model.productId;
    camera.zoomRange = model.zoomRange;
    camera.apertures = model.apertures;
    camera.shutters = model.shutters;
}

SimCamera::SimCamera(bool passThrough, std::string product) : productId(std::move(product)), passThrough_(passThrough)
{
    // openFolder starts as {0}, so this folder is the open one from the beginning.
    folders.push_back({"100SIMCM", {}});
    for (int i = 1; i <= 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PICT%04d.JPG", i);
        // The three pictures have 5000, 10000 and 15000 bytes with seeds 1 to 3, and their
        // thumbnails 160 bytes with seeds 101 to 103, so size and content both tell them apart.
        folders[0].pictures.push_back({name, SimPattern(5000 * i, static_cast<std::uint8_t>(i)),
                                       SimPattern(160, static_cast<std::uint8_t>(100 + i)), 0});
    }
    folders.push_back({"101SIMCM", {}});
    blobs[22] = Bytes{'S', 'I', 'M', '-', 'I', 'D', 0};
    // Two little-endian 32-bit numbers, 30 and 10. StoreData treats the first one as the setting.
    blobs[71] = Bytes{30, 0, 0, 0, 10, 0, 0, 0};
    blobs[69] = Bytes{0, 0, 0, 0, 10, 0, 0, 0};
}

// Faults wait in a queue and only the front one is looked at, so a fault's skip count starts
// running once the faults before it are used up.
void SimCamera::Inject(SimFault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

// Arms a hold for one action. Clearing both flags keeps an earlier hold from satisfying the new
// waits. Call it before the command is sent from another thread.
void SimCamera::HoldAction(std::uint8_t code)
{
    std::lock_guard lock(holdMutex_);
    heldCode_ = code;
    holding_ = false;
    released_ = false;
}

void SimCamera::WaitUntilHeld()
{
    std::unique_lock lock(holdMutex_);
    // The predicate also covers an action that arrived before this call, whose notification would
    // otherwise be missed.
    holdChanged_.wait(lock, [&] { return holding_; });
}

void SimCamera::ReleaseAction()
{
    std::lock_guard lock(holdMutex_);
    released_ = true;
    holdChanged_.notify_all();
}

// Returns a copy made under the lock, so the caller can go through it while further commands add
// entries.
std::vector<TraceEntry> SimCamera::Trace() const
{
    std::lock_guard lock(mutex_);
    return trace_;
}

void SimCamera::ClearTrace()
{
    std::lock_guard lock(mutex_);
    trace_.clear();
}

std::vector<Bytes> SimCamera::SentPackets() const
{
    std::vector<Bytes> out;
    // Trace() does the locking. Taking mutex_ here as well would lock it twice on one thread,
    // which a std::mutex does not allow.
    for (const auto& t : Trace()) {
        if (!t.cdb.empty() && t.cdb[0] == 0xC1) out.push_back(t.out);
    }
    return out;
}

std::string SimCamera::Opcodes() const
{
    std::string s;
    for (const auto& t : Trace()) {
        // Room for two hex digits and the closing zero.
        char b[4];
        std::snprintf(b, sizeof b, "%02X", t.cdb.empty() ? 0 : t.cdb[0]);
        if (!s.empty()) s += ' ';
        s += b;
    }
    return s;
}

// ---- The folder tree ----

SimFolder* SimCamera::CurrentFolder() { return FolderAt(openFolder); }

// Each number picks a folder one level deeper: {0, 2} is the third sub-folder of the first root
// folder. An empty path gives null because the root is a plain list and not a SimFolder; a
// position past the end gives null too. The pointer refers into a vector, so adding or removing
// folders can invalidate it.
SimFolder* SimCamera::FolderAt(const std::vector<std::size_t>& path)
{
    SimFolder* folder = nullptr;
    std::vector<SimFolder>* level = &folders;
    for (std::size_t i : path) {
        if (i >= level->size()) return nullptr;
        folder = &(*level)[i];
        level = &folder->folders;
    }
    return folder;
}

// Unlike CurrentFolder, this has an answer at the root. Null means that openFolder leads to a
// folder that does not exist.
std::vector<SimFolder>* SimCamera::SubFolders()
{
    if (openFolder.empty()) return &folders;
    SimFolder* folder = CurrentFolder();
    return folder ? &folder->folders : nullptr;
}

std::string SimCamera::OpenFolderName()
{
    if (openFolder.empty()) return "\\";
    SimFolder* folder = CurrentFolder();
    return folder ? folder->name : std::string();
}

void SimCamera::OpenFolder(const std::string& name)
{
    if (name == "\\") {
        openFolder.clear();
        currentFolder = 1;
        return;
    }
    std::vector<SimFolder>* sub = SubFolders();
    if (!sub) return;
    for (std::size_t i = 0; i < sub->size(); ++i) {
        if ((*sub)[i].name == name) {
            // The path keeps positions and not names, so the order of the folders must not change
            // while one of them is open.
            openFolder.push_back(i);
            currentFolder = 1;
            currentPicture = 1;
            return;
        }
    }
}

// Every picture on the card that is not protected, in every folder.
void SimCamera::EraseCard(std::vector<SimFolder>& level)
{
    for (auto& f : level) {
        // Only pictures go. The folders stay, even when emptied, which keeps the positions in
        // openFolder and lastTaken_ valid.
        std::erase_if(f.pictures, [](const SimPicture& p) { return !p.protect; });
        EraseCard(f.folders);
    }
}

// ----

SimPicture* SimCamera::CurrentPicture()
{
    SimFolder* f = CurrentFolder();
    // Number 0 stands for the preview frame and is no stored picture. Checking it here also keeps
    // the subtraction below from wrapping.
    if (!f || currentPicture == 0 || currentPicture > f->pictures.size()) return nullptr;
    return &f->pictures[currentPicture - 1];
}

// Looks at the stored register only. Answers that GetFor works out or takes from forcedValues,
// such as the picture count, do not appear here, and a register never set gives 0.
std::uint32_t SimCamera::Value(std::uint8_t code) const
{
    std::lock_guard lock(mutex_);
    auto it = values.find(code);
    return it == values.end() ? 0 : it->second;
}

// Takes no lock, because the command handlers call it while Execute holds mutex_. It only records
// the text; whether the command goes on is up to the caller.
void SimCamera::Violation(std::string text) { violations.push_back(std::move(text)); }

bool SimCamera::IsHeldAction(const scsi::Request& r) const
{
    // An action packet has 73 bytes: a 64-byte header, then ESC, 'C', a 2-byte length, kind, code,
    // one parameter and a 2-byte checksum. That puts the kind at 68 and the code at 69, and the
    // length test comes first so that these reads stay inside the data.
    if (r.cdb[0] != 0xC1 || r.direction != scsi::DataDirection::ToDevice || r.length != 73) return false;
    return r.data[64] == ctl::ESC && r.data[68] == kind::Action && heldCode_ && r.data[69] == *heldCode_;
}

scsi::Result SimCamera::Execute(const scsi::Request& request)
{
    {
        // The wait happens before mutex_ is taken, so a test can still call Trace, Inject or Value
        // while the action is held. The wait itself gives up holdMutex_, which lets ReleaseAction
        // in.
        std::unique_lock hold(holdMutex_);
        if (IsHeldAction(request)) {
            holding_ = true;
            holdChanged_.notify_all();
            holdChanged_.wait(hold, [&] { return released_; });
            // A hold works once; the next action with this code runs straight through.
            heldCode_.reset();
        }
    }
    std::lock_guard lock(mutex_);
    TraceEntry t;
    t.cdb.assign(request.cdb.begin(), request.cdb.begin() + request.cdbLength);
    if (request.direction == scsi::DataDirection::ToDevice && request.length > 0) {
        t.out.assign(request.data, request.data + request.length);
    }
    scsi::Result r = Handle(request, t);
    // Added after Handle so that the entry also has the returned bytes. Requests to a device that
    // has gone are traced as well.
    if (tracing) trace_.push_back(std::move(t));
    return r;
}

scsi::Result SimCamera::Handle(const scsi::Request& request, TraceEntry& t)
{
    scsi::Result result;
    if (gone) {
        result.outcome = scsi::Outcome::DeviceGone;
        return result;
    }
    const std::uint8_t opcode = request.cdb[0];
    auto give = [&](const Bytes& bytes) {
        if (request.direction != scsi::DataDirection::FromDevice) {
            Violation("data read without a from-device phase");
            return;
        }
        // Delivers no more than the host asked for. A shorter answer leaves the rest of the buffer
        // untouched and shows in transferred.
        std::size_t n = std::min(bytes.size(), request.length);
        if (n) std::memcpy(request.data, bytes.data(), n);
        if (tracing) t.in.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        result.transferred = n;
    };
    if (opcode != 0x12) {
        if (request.cdbLength != 12) Violation("vendor command without a 12-byte CDB");
        // The CDB holds the length high byte first, unlike the little-endian packet fields: 32000
        // is 00 00 7D 00 in bytes 6 to 9.
        std::uint32_t length = (std::uint32_t(request.cdb[6]) << 24) | (std::uint32_t(request.cdb[7]) << 16) |
                               (std::uint32_t(request.cdb[8]) << 8) | request.cdb[9];
        if (length != request.length) Violation("CDB length differs from the data phase");
        if (request.timeoutSeconds != 45) Violation("timeout is not 45 seconds");
    }
    switch (opcode) {
    case 0x12: {
        if (request.cdbLength != 6 || request.cdb[4] != 36) Violation("bad INQUIRY CDB");
        // Filling with blanks pads a short product name; one longer than its 16-byte field is cut.
        Bytes inquiry(36, ' ');
        inquiry[0] = 0;
        std::memcpy(inquiry.data() + 8, "SIMULATE", 8);
        std::memcpy(inquiry.data() + 16, productId.data(), std::min<std::size_t>(productId.size(), 16));
        std::memcpy(inquiry.data() + 32, "1.00", 4);
        give(inquiry);
        break;
    }
    case 0xC0: {
        if (request.length != 16 || request.direction != scsi::DataDirection::ToDevice) {
            Violation("BeginTransfer without 16 bytes to the camera");
            break;
        }
        Bytes expected(16, 0);
        if (passThrough_) expected = {0x0C, 0, 0, 0, 0x01, 0, 0xFF, 0x9F, 0, 0, 0, 0, 0, 0, 0, 0};
        if (t.out != expected) Violation("BeginTransfer payload");
        break;
    }
    case 0xC1:
        if (request.direction != scsi::DataDirection::ToDevice) {
            Violation("packet without data");
            break;
        }
        OnPacket(t.out);
        break;
    // Takes the next response off the queue and reports its size in the last four bytes of the
    // reply. A response queried earlier but not yet read is dropped, and 0 is reported when
    // nothing is waiting.
    case 0xC4: {
        if (request.length != 16) Violation("length query not 16 bytes");
        std::uint32_t claimed = 0;
        if (rawResponses) {
            // This source bypasses both the queue and the injected faults, and its claimed length
            // need not match its bytes.
            auto raw = rawResponses();
            if (!raw) {
                gone = true;
                result.outcome = scsi::Outcome::DeviceGone;
                return result;
            }
            claimed = raw->first;
            current_ = std::move(raw->second);
        } else if (!responses_.empty() || (!faults_.empty() && faults_.front().kind == SimFault::Kind::Insert)) {
            bool inserted = false;
            // The extra response goes in front, so the real one stays queued for the next query.
            // The inserted flag keeps the fault behind this one from hitting the extra response.
            if (!faults_.empty() && faults_.front().kind == SimFault::Kind::Insert && faults_.front().skip == 0) {
                responses_.push_front(BuildCodeResponse(static_cast<std::uint8_t>(faults_.front().arg)));
                faults_.pop_front();
                inserted = true;
            }
            current_ = std::move(responses_.front());
            responses_.pop_front();
            claimed = static_cast<std::uint32_t>(current_->size());
            if (inserted) {
            } else if (!faults_.empty() && faults_.front().skip > 0) {
                // Each response that passes uses up one skip: with skip 2, two go through
                // unchanged and the third is hit.
                --faults_.front().skip;
            } else if (!faults_.empty()) {
                SimFault f = faults_.front();
                faults_.pop_front();
                Bytes& b = *current_;
                switch (f.kind) {
                case SimFault::Kind::Code:
                    if (b.size() > kResponseCode) b[kResponseCode] = static_cast<std::uint8_t>(f.arg);
                    break;
                case SimFault::Kind::BadHeader:
                    if (b.size() >= 8) PutLe16(b.data() + 6, 0x1234);
                    break;
                case SimFault::Kind::BadChecksum:
                    if (b.size() >= 2) b[b.size() - 1] ^= 0x5A;
                    break;
                case SimFault::Kind::Truncate:
                    // The claimed length shrinks along with the bytes, so the host sees a
                    // consistent but short response. ClaimLength below changes the number alone.
                    b.resize(std::min<std::size_t>(b.size(), f.arg));
                    claimed = static_cast<std::uint32_t>(b.size());
                    break;
                case SimFault::Kind::ClaimLength: claimed = f.arg; break;
                case SimFault::Kind::Insert: break;
                case SimFault::Kind::DataLength:
                    if (b.size() >= kResponseDataLength + 2) PutLe16(b.data() + kResponseDataLength, static_cast<std::uint16_t>(f.arg));
                    break;
                }
            }
        } else {
            current_.reset();
        }
        Bytes reply(16, 0);
        PutLe32(reply.data() + 12, claimed);
        give(reply);
        break;
    }
    case 0xC2: {
        if (!current_) {
            Violation("response read without a pending response");
            give(Bytes{});
            break;
        }
        give(*current_);
        // A response can be read once; a second read without a new length query is a violation.
        current_.reset();
        break;
    }
    case 0xC3:
        if (request.length != 14) Violation("status read not 14 bytes");
        give(Bytes(14, 0));
        break;
    default: Violation("unknown opcode"); break;
    }
    return result;
}

// Takes a packet apart by its body: one byte is a control packet, ESC starts a command, and STX or
// ETX carries a block of a send in progress. Header faults are only noted, while a body whose
// lengths do not add up is answered with NAK.
void SimCamera::OnPacket(const Bytes& p)
{
    if (p.size() < kHeaderSize + 1) {
        Violation("packet shorter than its header");
        responses_.push_back(BuildCodeResponse(ctl::NAK));
        return;
    }
    const std::uint16_t mark = GetLe16(p.data() + 6);
    if (GetLe32(p.data()) != p.size() || GetLe16(p.data() + 4) != kHeaderTag) Violation("packet header");
    for (std::size_t i = 8; i < kHeaderSize; ++i) {
        if (p[i] != 0) {
            Violation("packet header reserved bytes");
            break;
        }
    }
    const std::uint8_t* body = p.data() + kHeaderSize;
    const std::size_t bodySize = p.size() - kHeaderSize;
    if (bodySize == 1) {
        if (mark != kControlMark) Violation("control packet mark");
        if (body[0] != ctl::ACK) Violation("control byte other than ACK");
        // The host's ACK drives a receive: it queues the next block, or ends the receive after the
        // last one. Outside a receive an ACK gets no response.
        if (receiving_ && !lastBlockSent_) QueueNextBlock();
        else if (receiving_) receiving_ = false;
        return;
    }
    if (mark != kDataMark) Violation("command packet mark");
    if (body[0] == ctl::ESC) {
        if (bodySize < 8 || body[1] != 'C') {
            Violation("malformed command");
            responses_.push_back(BuildCodeResponse(ctl::NAK));
            return;
        }
        const std::size_t payload = GetLe16(body + 2);
        // The length field counts kind, code and parameters, but not the four bytes before them or
        // the checksum: a SetValue with 4 parameter bytes has payload 6 and a body of 12. Since
        // the body has at least 8 bytes, payload is at least 2 and the parameter range below
        // cannot run backwards.
        if (payload + 6 != bodySize) {
            Violation("command payload length");
            responses_.push_back(BuildCodeResponse(ctl::NAK));
            return;
        }
        // A new command ends a receive the library gave up: its unread blocks are dropped.
        if (receiving_) {
            receiving_ = false;
            responses_.clear();
        }
        const std::uint8_t k = body[4], code = body[5];
        Bytes parameters(body + 6, body + 4 + payload);
        // The sum covers the kind, the code and the parameters and wraps at 16 bits.
        const std::uint16_t sum = static_cast<std::uint16_t>(k + code + Sum16(parameters));
        if (GetLe16(body + 4 + payload) != sum) {
            Violation("command checksum");
            responses_.push_back(BuildCodeResponse(ctl::NAK));
            return;
        }
        OnCommand(k, code, parameters);
        return;
    }
    if (body[0] == ctl::STX || body[0] == ctl::ETX) {
        if (!collecting_) Violation("data block outside a send");
        // The length field is read only when the body is long enough to hold it.
        const std::size_t n = bodySize >= 6 ? GetLe16(body + 2) : 0;
        if (bodySize < 6 || n + 6 != bodySize) {
            Violation("data block length");
            responses_.push_back(BuildCodeResponse(ctl::NAK));
            return;
        }
        Bytes data(body + 4, body + 4 + n);
        if (GetLe16(body + 4 + n) != Sum16(data)) Violation("data block checksum");
        if (body[1] != nextSequence_) Violation("data block sequence");
        // Counts from 0 for the first block after the SendData command and wraps from 255 to 0. A
        // wrong number is noted, but the block's data is still kept.
        ++nextSequence_;
        collected_.insert(collected_.end(), data.begin(), data.end());
        // ETX marks the last block; only now does the whole object take effect.
        if (body[0] == ctl::ETX) {
            collecting_ = false;
            StoreData(collectCode_, collected_);
        }
        responses_.push_back(BuildCodeResponse(ctl::ACK));
        return;
    }
    Violation("unknown packet body");
    responses_.push_back(BuildCodeResponse(ctl::NAK));
}

void SimCamera::OnCommand(std::uint8_t k, std::uint8_t code, const Bytes& parameters)
{
    // Queues the NAK itself, so a caller only has to return when this gives false.
    auto expectParameters = [&](std::size_t n) {
        if (parameters.size() == n) return true;
        Violation("command " + std::to_string(code) + " of kind " + std::to_string(k) + " with a wrong parameter count");
        responses_.push_back(BuildCodeResponse(ctl::NAK));
        return false;
    };
    switch (k) {
    case kind::SetValue:
        if (!expectParameters(4)) return;
        SetFor(code, GetLe32(parameters.data()));
        responses_.push_back(BuildCodeResponse(ctl::ACK));
        break;
    case kind::GetValue:
        if (!expectParameters(0)) return;
        responses_.push_back(BuildValueResponse(GetFor(code)));
        break;
    case kind::Action:
        if (!expectParameters(1)) return;
        // A botched action is accepted with ACK and then fails with NAK. Once its count reaches 0,
        // the action is performed normally again.
        if (auto botched = botchedActions.find(code); botched != botchedActions.end() && botched->second > 0) {
            --botched->second;
            responses_.push_back(BuildCodeResponse(ctl::ACK));
            responses_.push_back(BuildCodeResponse(ctl::NAK));
            break;
        }
        PerformAction(code, parameters[0]);
        // An action has two responses, ACK for the command and ENQ for its completion, and the
        // host must query and read each.
        responses_.push_back(BuildCodeResponse(ctl::ACK));
        responses_.push_back(BuildCodeResponse(ctl::ENQ));
        break;
    case kind::SendData:
        collected_ = parameters;
        collectCode_ = code;
        nextSequence_ = 0;
        // A first part smaller than kBlockDivisor is the whole object and is stored at once. A
        // larger one must have one of two exact sizes and is followed by STX and ETX blocks.
        if (parameters.size() >= kBlockDivisor) {
            if (parameters.size() != kMaxBlockData && parameters.size() != kBlockDivisor) Violation("first block size");
            collecting_ = true;
        } else {
            StoreData(code, collected_);
        }
        responses_.push_back(BuildCodeResponse(ctl::ACK));
        break;
    case kind::ReceiveData:
        if (!expectParameters(0)) return;
        // Works on a copy, so the blocks still to come are not affected by changes to the picture
        // or register. There is no ACK: the first data block is the answer.
        outgoing_ = DataFor(code);
        outgoingOffset_ = 0;
        receiving_ = true;
        lastBlockSent_ = false;
        QueueNextBlock();
        break;
    default: Violation("unknown command kind"); responses_.push_back(BuildCodeResponse(ctl::NAK));
    }
}

void SimCamera::QueueNextBlock()
{
    if (endlessBlocks) {
        // Neither the offset nor lastBlockSent_ moves, so each ACK brings another block.
        responses_.push_back(BuildDataResponse(false, SimPattern(std::min<std::size_t>(blockSize, 512), 9)));
        return;
    }
    std::size_t n = std::min(blockSize, outgoing_.size() - outgoingOffset_);
    // 70000 bytes go out as 32000, 32000 and 6000, the third marked last. With 64000 the second
    // block is already the last, and empty data still gives one empty last block.
    bool last = outgoingOffset_ + n >= outgoing_.size();
    std::optional<std::uint16_t> sum;
    if (uncheckedSums) sum = 0xFFFF;
    responses_.push_back(BuildDataResponse(last, std::span(outgoing_).subspan(outgoingOffset_, n), sum));
    outgoingOffset_ += n;
    lastBlockSent_ = last;
}

std::uint32_t SimCamera::GetFor(std::uint8_t code)
{
    if (auto forced = forcedValues.find(code); forced != forcedValues.end()) return forced->second;
    SimFolder* folder = CurrentFolder();
    SimPicture* picture = CurrentPicture();
    switch (code) {
    case 10: return folder ? static_cast<std::uint32_t>(folder->pictures.size()) : 0;
    case 11: {
        std::size_t used = 0;
        for (auto& f : folders) used += f.pictures.size();
        // Comparing first keeps the unsigned subtraction from wrapping. With capacity 100 and the
        // three pictures from the constructor, 97 remain.
        return used >= capacity ? 0 : static_cast<std::uint32_t>(capacity - used);
    }
    case 12:
        // Picture 0 is the frame the last Preview took.
        if (currentPicture == 0) return static_cast<std::uint32_t>(previewFrame.size());
        return picture ? static_cast<std::uint32_t>(picture->data.size()) : 0;
    case 13: return picture ? static_cast<std::uint32_t>(picture->thumbnail.size()) : 0;
    case 39: return picture ? static_cast<std::uint32_t>(picture->protect) : 0;
    case 83: {
        std::vector<SimFolder>* sub = SubFolders();
        return sub ? static_cast<std::uint32_t>(sub->size()) : 0;
    }
    default: {
        auto it = values.find(code);
        return it == values.end() ? 0 : it->second;
    }
    }
}

void SimCamera::SetFor(std::uint8_t code, std::uint32_t value)
{
    if (valueMismatch) {
        // Flips the lowest bit, so 6 becomes 7 and 7 becomes 6. This happens before the code is
        // looked at, so picture and folder numbers are affected too.
        value ^= 1;
        valueMismatch = false;
    }
    switch (code) {
    case 4: currentPicture = value; break;
    case 83: currentFolder = value; break;
    default: {
        auto rule = readBack.find(code);
        // The read-back rule is applied when the value is stored, so a rule added later does not
        // change what a register already holds.
        values[code] = rule == readBack.end() ? value : static_cast<std::uint32_t>(rule->second.Apply(static_cast<std::int32_t>(value)));
        break;
    }
    }
}

Bytes SimCamera::DataFor(std::uint8_t code)
{
    SimPicture* picture = CurrentPicture();
    switch (code) {
    case 14:
        // The first read after a Preview delivers the frame even if a stored picture is selected;
        // later reads go by the picture number again.
        if (previewPending_ || currentPicture == 0) {
            previewPending_ = false;
            return previewFrame;
        }
        return picture ? picture->data : Bytes{};
    case 15: return picture ? picture->thumbnail : Bytes{};
    case 79: {
        if (!picture) return Bytes{0};
        Bytes b(picture->name.begin(), picture->name.end());
        b.push_back(0);
        return b;
    }
    case 84: {
        std::vector<SimFolder>* sub = SubFolders();
        // currentFolder counts from 1. A number outside the list gives the open folder's own name.
        const std::string name = sub && currentFolder >= 1 && currentFolder <= sub->size() ? (*sub)[currentFolder - 1].name
                                                                                           : OpenFolderName();
        Bytes b(name.begin(), name.end());
        b.push_back(0);
        return b;
    }
    case 91: {
        Bytes b(16, 0);
        const std::string name = OpenFolderName();
        // The name field has 8 bytes and no room for a closing zero after a full name such as
        // 100SIMCM.
        std::memcpy(b.data(), name.data(), std::min<std::size_t>(name.size(), 8));
        PutLe32(b.data() + 8, 0x10);
        PutLe32(b.data() + 12, 1000000000);
        return b;
    }
    case 46: {
        Bytes b(32, 0);
        PutLe32(b.data(), values.count(1) ? values[1] : 1);
        PutLe32(b.data() + 4, values[7]);
        // Going through GetFor makes the record agree with the single queries, forced values
        // included.
        PutLe32(b.data() + 8, GetFor(10));
        PutLe32(b.data() + 12, GetFor(11));
        PutLe16(b.data() + 16, 3);
        return b;
    }
    case 47: {
        Bytes b(32, 0);
        if (picture) {
            PutLe32(b.data(), static_cast<std::uint32_t>(picture->data.size()));
            PutLe32(b.data() + 4, static_cast<std::uint32_t>(picture->thumbnail.size()));
            PutLe32(b.data() + 16, static_cast<std::uint32_t>(picture->protect));
        }
        PutLe32(b.data() + 24, GetFor(10));
        return b;
    }
    default: {
        auto it = blobs.find(code);
        return it == blobs.end() ? Bytes{} : it->second;
    }
    }
}

void SimCamera::StoreData(std::uint8_t code, const Bytes& data)
{
    if (code == 84 && data.empty()) Violation("empty folder name");
    // The bytes are compared as they came, so a closing zero sent with the name would keep it from
    // matching any folder named without one.
    if (code == 84) OpenFolder(std::string(data.begin(), data.end()));
    Bytes stored = data;
    auto rule = readBack.find(code);
    // The first number of a fraction or of the exposure record is the setting itself.
    if ((code == 69 || code == 71 || code == 102) && stored.size() >= 4) {
        auto v = static_cast<std::int32_t>(GetLe32(stored.data()));
        if (rule != readBack.end()) v = rule->second.Apply(v);
        // Clamped after the read-back rule, so even a rule's value ends up in range: with 79 to
        // 395, a zoom of 30 is stored as 79.
        if (code == 71 && zoomRange) v = std::clamp(v, zoomRange->first, zoomRange->second);
        PutLe32(stored.data(), static_cast<std::uint32_t>(v));
    }
    if (code == 102 && stored.size() >= 16) {
        // The aperture is at offset 4 and the exposure time at 12, hence the 16-byte minimum; a
        // shorter record keeps both as sent. With apertures 28, 40 and 56, a request for 50 is
        // stored as 56.
        const std::int32_t aperture = apertureReadBack.Apply(static_cast<std::int32_t>(GetLe32(stored.data() + 4)));
        PutLe32(stored.data() + 4, static_cast<std::uint32_t>(Nearest(apertures, aperture)));
        PutLe32(stored.data() + 12, static_cast<std::uint32_t>(Nearest(shutters, static_cast<std::int32_t>(GetLe32(stored.data() + 12)))));
    }
    blobs[code] = std::move(stored);
}

// Gives no result: an unknown code or an action with nothing to act on changes nothing, and
// OnCommand still reports completion.
void SimCamera::PerformAction(std::uint8_t code, std::uint8_t parameter)
{
    SimFolder* folder = CurrentFolder();
    switch (code) {
    case 2: Capture(); break;
    case 5: TakePreviewFrame(); break;
    case 7:
        if (folder && CurrentPicture() && !CurrentPicture()->protect) {
            // CurrentPicture was not null, so the number is at least 1 and within the list. The
            // number itself stays and now means the picture that followed.
            folder->pictures.erase(folder->pictures.begin() + (currentPicture - 1));
        }
        break;
    case 1: EraseCard(folders); break;
    case 0: EraseLastTaken(); break;
    case 8: lcdMode = parameter; break;
    case 9:
        if (SimPicture* p = CurrentPicture()) p->protect = parameter;
        break;
    default: break;
    }
}

void SimCamera::Capture()
{
    // Turns the 1-based folder number into a position. For 0 the subtraction wraps, which is why
    // the next line rejects 0 before the path is used.
    const std::vector<std::size_t> path = recordingFolder ? std::vector<std::size_t>{*recordingFolder - std::size_t{1}} : openFolder;
    SimFolder* folder = recordingFolder && *recordingFolder == 0 ? nullptr : FolderAt(path);
    if (!folder) return;
    char name[16];
    std::snprintf(name, sizeof name, "PICT%04zu.JPG", folder->pictures.size() + 1);
    const std::vector<Bytes>& shots = shotPictures.empty() ? BuiltInShots() : shotPictures;
    // The index picture the camera makes of the shot.
    const std::vector<Bytes>& thumbnails = shotThumbnails.empty() ? BuiltInShotThumbnails() : shotThumbnails;
    // One counter picks from both lists, each by its own length: with 3 shots and 2 thumbnails,
    // the fourth capture takes shot 0 and thumbnail 1.
    const std::size_t shot = shots_++;
    Bytes data = shots[shot % shots.size()];
    folder->pictures.push_back({name, std::move(data), thumbnails[shot % thumbnails.size()], 0});
    // Path and name are kept instead of a pointer, which would not survive the vector growing.
    lastTaken_ = {path, name};
}

void SimCamera::TakePreviewFrame()
{
    const std::vector<Bytes>& frames = previewFrames.empty() ? BuiltInPreviewFrames() : previewFrames;
    // The frame is copied, so it stays readable as picture 0 until the next Preview replaces it.
    previewFrame = frames[previews_++ % frames.size()];
    previewPending_ = true;
}

void SimCamera::EraseLastTaken()
{
    // The picture taken last, wherever it went; before any shot, the current folder's last.
    if (!lastTaken_) {
        SimFolder* folder = CurrentFolder();
        if (folder && !folder->pictures.empty() && !folder->pictures.back().protect) folder->pictures.pop_back();
        return;
    }
    // The shot is forgotten here even if it turns out to be protected or gone, so a second call
    // falls back to the current folder's last picture.
    const auto taken = *std::exchange(lastTaken_, std::nullopt);
    SimFolder* folder = FolderAt(taken.first);
    if (!folder) return;
    std::erase_if(folder->pictures, [&taken](const SimPicture& p) { return p.name == taken.second && !p.protect; });
}

}  // namespace vt::test

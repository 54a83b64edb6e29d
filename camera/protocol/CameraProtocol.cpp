/*
 * Carries out the camera's command exchanges as sequences of packets and answers. Send puts out
 * one packet and reads its status; ReadOneResponse fetches an answer whose length is queried
 * first, and the status read that follows it completes the step. SetValue, GetValue, DoAction,
 * SendData and ReceiveData combine these and turn a refusal or malformed answer into a
 * CameraError. They take no lock on the entry, so the caller must hold its busy flag.
 */
#include "camera/protocol/CameraProtocol.h"

#include "camera/protocol/CameraError.h"

#include <algorithm>
#include <cstring>

namespace vt::camera {

void CameraProtocol::SetCallback(int which, void* function, void* user)
{
    // Function and user pointer change together under the lock, so a reader cannot pair one
    // registration's function with another's pointer. A value of which other than 0 or 1 is
    // ignored.
    std::lock_guard lock(callbacksMutex_);
    if (which == 0)
        done_ = {reinterpret_cast<DoneCallback>(function), user};
    else if (which == 1)
        progress_ = {reinterpret_cast<ProgressCallback>(function), user};
}

// Returns a copy, so the callback runs without the lock and may itself call SetCallback.
DoneHook CameraProtocol::done() const
{
    std::lock_guard lock(callbacksMutex_);
    return done_;
}

ProgressHook CameraProtocol::progress() const
{
    std::lock_guard lock(callbacksMutex_);
    return progress_;
}

void CameraProtocol::SendControlByte(CameraEntry& entry, std::uint8_t code)
{
    SendPacket(entry, BuildControlPacket(code));
}

void CameraProtocol::SendCommand(CameraEntry& entry, std::uint8_t kind, std::uint8_t code,
                                 std::span<const std::uint8_t> parameters)
{
    SendPacket(entry, BuildCommandPacket(kind, code, parameters));
}

void CameraProtocol::SendDataBlock(CameraEntry& entry, std::span<const std::uint8_t> packet)
{
    SendPacket(entry, packet);
}

void CameraProtocol::Send(CameraEntry& entry, std::span<const std::uint8_t> packet)
{
    BeginTransfer(entry);
    SendPacket(entry, packet);
    ReadStatus(entry);
}

// Leaves ReadStatus to the caller, which may first check the answer and must read the status
// before it sends the next packet.
Bytes CameraProtocol::ReadOneResponse(CameraEntry& entry)
{
    BeginTransfer(entry);
    std::uint32_t length = QueryResponseLength(entry);
    // A response must hold at least its header and a code, and fit the transfer area.
    if (length <= kResponseCode || length > kTransferArea) RaiseLibraryError(lib::BadHeaderOrChecksum);
    // An empty result raises 13; a response whose size differs from the announced length raises
    // 16.
    std::optional<Bytes> response = ReadResponse(entry, length);
    if (!response) RaiseLibraryError(lib::BadResponse);
    if (response->size() != length) RaiseLibraryError(lib::BadHeaderOrChecksum);
    return std::move(*response);
}

std::uint8_t CameraProtocol::ReadResponseCode(CameraEntry& entry)
{
    Bytes response = ReadOneResponse(entry);
    // In range, because ReadOneResponse rejects a length that does not reach past this index.
    std::uint8_t code = response[kResponseCode];
    ReadStatus(entry);
    return code;
}

namespace {
[[noreturn]] void RaiseForCode(std::uint8_t code)
{
    // The raise functions do not return, so no case falls through to the next.
    switch (code) {
    case ctl::DC1: RaiseLibraryError(lib::Dc1);
    case ctl::NAK: RaiseLibraryError(lib::Nak);
    default: RaiseLibraryError(lib::BadResponse);
    }
}
}  // namespace

void CameraProtocol::SetValue(int, CameraEntry& entry, std::uint8_t code, std::uint32_t value)
{
    std::uint8_t parameters[4];
    PutLe32(parameters, value);
    Bytes packet = BuildCommandPacket(kind::SetValue, code, parameters);
    std::uint8_t answer = 0;
    // Any answer but ACK sends the same packet again, three times at most, and the last answer
    // picks the error: NAK, NAK, DC1 ends with 15. An exception from the transfer itself is not
    // retried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Send(entry, packet);
        answer = ReadResponseCode(entry);
        if (answer == ctl::ACK) return;
    }
    RaiseForCode(answer);
}

std::uint32_t CameraProtocol::GetValue(int, CameraEntry& entry, std::uint8_t code)
{
    Send(entry, BuildCommandPacket(kind::GetValue, code, {}));
    Bytes response = ReadOneResponse(entry);
    if (!HeaderOk(response)) RaiseLibraryError(lib::BadHeaderOrChecksum);
    std::uint8_t answer = response[kResponseCode];
    // The refusals are tested before the value check, so that they are reported as 14 or 15 and
    // not as a malformed answer.
    if (answer == ctl::NAK) RaiseLibraryError(lib::Nak);
    if (answer == ctl::DC1) RaiseLibraryError(lib::Dc1);
    if (!CheckValueResponse(response)) RaiseLibraryError(lib::BadHeaderOrChecksum);
    std::uint32_t value = GetLe32(response.data() + kResponseValue);
    ReadStatus(entry);
    // Acknowledged only after the value has passed its checks and the status has been read.
    Send(entry, BuildControlPacket(ctl::ACK));
    return value;
}

void CameraProtocol::DoAction(int, CameraEntry& entry, std::uint8_t code, std::uint8_t parameter)
{
    // Sent once, unlike in SetValue: the loop below only reads further answers, so a late ACK does
    // not request the action twice.
    Send(entry, BuildCommandPacket(kind::Action, code, std::span(&parameter, 1)));
    std::uint8_t answer = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        answer = ReadResponseCode(entry);
        if (answer == ctl::ACK) break;
    }
    if (answer != ctl::ACK) RaiseForCode(answer);
    // An accepted action is answered twice, first with ACK and then with ENQ; the call returns
    // only after the second.
    if (ReadResponseCode(entry) != ctl::ENQ) RaiseLibraryError(lib::BadResponse);
}

void CameraProtocol::SendData(int, CameraEntry& entry, std::uint8_t code, std::span<const std::uint8_t> data)
{
    // The added 1 gives empty data one block, so the command itself still goes out.
    const std::size_t blocks = data.size() / kBlockDivisor + 1;
    std::size_t offset = 0;
    for (std::size_t block = 1; block <= blocks; ++block) {
        std::size_t n = std::min(data.size() - offset, kMaxBlockData);
        auto part = data.subspan(offset, n);
        offset += n;
        // The first block travels inside the command. Further ones are numbered from 0 in one
        // byte: block 2 gets 0, block 257 gets 255 and block 258 gets 0 again.
        Bytes packet = block == 1 ? BuildCommandPacket(kind::SendData, code, part)
                                  : BuildFurtherBlock(block == blocks, static_cast<std::uint8_t>(block - 2), part);
        Send(entry, packet);
        // Each block needs its own ACK before the next is sent; any other answer ends the transfer
        // without a retry.
        std::uint8_t answer = ReadResponseCode(entry);
        switch (answer) {
        case ctl::ACK: break;
        case ctl::DC1: RaiseLibraryError(lib::Dc1);
        case ctl::NAK: RaiseLibraryError(lib::Nak);
        case ctl::CAN: RaiseLibraryError(lib::Cancelled);
        default: RaiseLibraryError(lib::BadResponse);
        }
    }
}

namespace {
// Keeps the entry's transfer counters at 0 outside a transfer, whichever way it ends.
struct TransferCounters {
    CameraEntry& entry;
    explicit TransferCounters(CameraEntry& e) : entry(e) { Reset(); }
    ~TransferCounters() { Reset(); }
    void Reset()
    {
        entry.transferredTotal = 0;
        entry.lastBlockSize = 0;
    }
};
}  // namespace

std::size_t CameraProtocol::ReceiveData(int camera, CameraEntry& entry, std::uint8_t code,
                                        std::span<std::uint8_t> destination, bool reportProgress)
{
    TransferCounters counters(entry);
    Send(entry, BuildCommandPacket(kind::ReceiveData, code, {}));
    std::size_t stored = 0;
    int spare = 0;
    for (;;) {
        Bytes response = ReadOneResponse(entry);
        if (!HeaderOk(response)) RaiseLibraryError(lib::BadHeaderOrChecksum);
        std::uint8_t answer = response[kResponseCode];
        switch (answer) {
        case ctl::STX:
        case ctl::ETX: break;
        case ctl::NAK: RaiseLibraryError(lib::Nak);
        case ctl::DC1: RaiseLibraryError(lib::Dc1);
        case ctl::CAN: RaiseLibraryError(lib::Cancelled);
        default: RaiseLibraryError(lib::BadResponse);
        }
        if (!CheckDataResponse(response)) RaiseLibraryError(lib::BadHeaderOrChecksum);
        const bool last = answer == ctl::ETX;
        const std::size_t length = GetLe16(response.data() + kResponseDataLength);
        const std::size_t room = destination.size() - stored;
        // Bytes beyond the destination are dropped. With room for 100 and two blocks of 60, the
        // first stores 60 and the second 40, and the result is 100.
        const std::size_t take = std::min(length, room);
        if (take > 0) std::memcpy(destination.data() + stored, response.data() + kResponseData, take);
        stored += take;
        // Counts blocks that stored nothing, whether empty or past a full destination; a later
        // useful block does not reset it.
        if (take == 0) ++spare;
        response = {};
        ReadStatus(entry);
        // A camera that goes on sending past the destination (or sends nothing) is not
        // followed further: its block is read but not acknowledged, so it asks for no more.
        if (!last && spare > kSpareBlocks) RaiseLibraryError(lib::BadHeaderOrChecksum);
        Send(entry, BuildControlPacket(ctl::ACK));
        if (reportProgress) {
            if (const ProgressHook hook = progress(); hook.function) {
                // Counts the bytes the camera sent, not those stored: in the case of two 60-byte
                // blocks the total reaches 120. Without a handler the counters stay 0.
                entry.transferredTotal += static_cast<std::int32_t>(length);
                entry.lastBlockSize = static_cast<std::int32_t>(length);
                // Runs on the command's own thread with busy still held by the manager, so a
                // guarded command on the same camera from here fails with 30.
                hook.function(camera, &entry, hook.user);
            }
        }
        // A cancel takes effect after the block is acknowledged and is no error: the caller gets
        // the count stored so far.
        if (last || entry.cancel.load() != 0) return stored;
    }
}

}  // namespace vt::camera

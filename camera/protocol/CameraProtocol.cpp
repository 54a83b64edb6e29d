#include "camera/protocol/CameraProtocol.h"

#include "camera/protocol/CameraError.h"

#include <algorithm>
#include <cstring>

namespace vt::camera {

void CameraProtocol::SetCallback(int which, void* function, void* user)
{
    if (which == 0) {
        doneCallback_ = reinterpret_cast<DoneCallback>(function);
        doneUser_ = user;
    } else if (which == 1) {
        progressCallback_ = reinterpret_cast<ProgressCallback>(function);
        progressUser_ = user;
    }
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

Bytes CameraProtocol::ReadOneResponse(CameraEntry& entry)
{
    BeginTransfer(entry);
    std::uint32_t length = QueryResponseLength(entry);
    // A response must hold at least its header and a code, and fit the transfer area.
    if (length <= kResponseCode || length > kTransferArea) RaiseLibraryError(lib::BadHeaderOrChecksum);
    std::optional<Bytes> response = ReadResponse(entry, length);
    if (!response) RaiseLibraryError(lib::BadResponse);
    if (response->size() != length || !HeaderOk(*response)) RaiseLibraryError(lib::BadHeaderOrChecksum);
    return std::move(*response);
}

std::uint8_t CameraProtocol::ReadResponseCode(CameraEntry& entry)
{
    Bytes response = ReadOneResponse(entry);
    std::uint8_t code = response[kResponseCode];
    ReadStatus(entry);
    return code;
}

namespace {
[[noreturn]] void RaiseForCode(std::uint8_t code)
{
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
    std::uint8_t answer = response[kResponseCode];
    if (answer == ctl::NAK) RaiseLibraryError(lib::Nak);
    if (answer == ctl::DC1) RaiseLibraryError(lib::Dc1);
    if (!CheckValueResponse(response)) RaiseLibraryError(lib::BadHeaderOrChecksum);
    std::uint32_t value = GetLe32(response.data() + kResponseValue);
    ReadStatus(entry);
    Send(entry, BuildControlPacket(ctl::ACK));
    return value;
}

void CameraProtocol::DoAction(int, CameraEntry& entry, std::uint8_t code, std::uint8_t parameter)
{
    Send(entry, BuildCommandPacket(kind::Action, code, std::span(&parameter, 1)));
    std::uint8_t answer = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        answer = ReadResponseCode(entry);
        if (answer == ctl::ACK) break;
    }
    if (answer != ctl::ACK) RaiseForCode(answer);
    if (ReadResponseCode(entry) != ctl::ENQ) RaiseLibraryError(lib::BadResponse);
}

void CameraProtocol::SendData(int, CameraEntry& entry, std::uint8_t code, std::span<const std::uint8_t> data)
{
    const std::size_t blocks = data.size() / kBlockDivisor + 1;
    std::size_t offset = 0;
    for (std::size_t block = 1; block <= blocks; ++block) {
        std::size_t n = std::min(data.size() - offset, kMaxBlockData);
        auto part = data.subspan(offset, n);
        offset += n;
        Bytes packet = block == 1 ? BuildCommandPacket(kind::SendData, code, part)
                                  : BuildFurtherBlock(block == blocks, static_cast<std::uint8_t>(block - 2), part);
        Send(entry, packet);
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

std::size_t CameraProtocol::ReceiveData(int camera, CameraEntry& entry, std::uint8_t code,
                                        std::span<std::uint8_t> destination, bool reportProgress)
{
    Send(entry, BuildCommandPacket(kind::ReceiveData, code, {}));
    std::size_t stored = 0;
    for (;;) {
        Bytes response = ReadOneResponse(entry);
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
        const std::size_t take = std::min(length, room);
        if (take > 0) std::memcpy(destination.data() + stored, response.data() + kResponseData, take);
        stored += take;
        response = {};
        ReadStatus(entry);
        Send(entry, BuildControlPacket(ctl::ACK));
        if (reportProgress && progressCallback_) {
            entry.transferredTotal += static_cast<std::int32_t>(length);
            entry.lastBlockSize = static_cast<std::int32_t>(length);
            progressCallback_(camera, &entry, progressUser_);
        }
        if (last || entry.cancel.load() != 0) {
            entry.transferredTotal = 0;
            entry.lastBlockSize = 0;
            return stored;
        }
    }
}

}  // namespace vt::camera

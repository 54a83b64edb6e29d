/*
 * Carries the camera's vendor commands to the device held by an entry, as 12-byte SCSI command
 * blocks. The constructor picks the path once, and passThrough_ later decides the opening payload
 * and how an uncompleted read is reported. The vendor commands all go through Run, which executes
 * one request and turns its outcome into a byte count or a CameraError. Inquiry bypasses Run: it
 * takes a bare device and reports failure as zeros.
 */
#include "camera/transport/ScsiTransport.h"

#include "camera/protocol/CameraError.h"
#include "camera/transport/SystemVersion.h"

#include <algorithm>
#include <cstring>

namespace vt::camera {

// A length of 32896 (0x8080) puts 00 00 80 80 in bytes 6 to 9; the other bytes after the opcode
// stay zero.
std::array<std::uint8_t, 12> VendorCdb(std::uint8_t opcode, std::uint32_t length)
{
    std::array<std::uint8_t, 12> cdb{};
    cdb[0] = opcode;
    cdb[6] = static_cast<std::uint8_t>(length >> 24);
    cdb[7] = static_cast<std::uint8_t>(length >> 16);
    cdb[8] = static_cast<std::uint8_t>(length >> 8);
    cdb[9] = static_cast<std::uint8_t>(length);
    return cdb;
}

// Both paths send 16 bytes, all zero on the ASPI path. On pass-through they begin 0C 00 00 00 01
// 00 FF 9F, little-endian unlike the length in the command block.
std::array<std::uint8_t, 16> BeginTransferPayload(bool passThrough)
{
    std::array<std::uint8_t, 16> payload{};
    if (passThrough) {
        PutLe32(payload.data(), 12);
        PutLe16(payload.data() + 4, 1);
        PutLe16(payload.data() + 6, 0x9FFF);
    }
    return payload;
}

ScsiTransport::ScsiTransport(int systemVersion, TransportOptions options)
{
    // Pass-through is tested first, so it wins for a version that both tests accept, and no ASPI
    // module is loaded then.
    if (UsesPassThrough(systemVersion)) {
        passThrough_ = true;
    } else if (UsesAspi(systemVersion)) {
        passThrough_ = false;
        aspiModule_ = scsi::AspiModule::Load(options.aspiModule);
        if (!aspiModule_) RaiseLibraryError(lib::AspiMissing);
    } else {
        RaiseLibraryError(lib::SystemNotSupported);
    }
}

std::size_t ScsiTransport::Run(CameraEntry& entry, std::uint8_t opcode, scsi::DataDirection direction,
                               std::uint8_t* data, std::size_t length)
{
    if (!entry.device) RaiseLibraryError(lib::NotConnected);
    scsi::Request request;
    auto cdb = VendorCdb(opcode, static_cast<std::uint32_t>(length));
    std::memcpy(request.cdb.data(), cdb.data(), cdb.size());
    request.cdbLength = 12;
    request.direction = direction;
    request.data = data;
    request.length = length;
    request.timeoutSeconds = kCommandTimeoutSeconds;
    scsi::Result result = entry.device->Execute(request);
    switch (result.outcome) {
    // The clamp keeps the count within the caller's buffer, so ReadResponse can only shrink its
    // vector with it.
    case scsi::Outcome::Completed: return std::min(result.transferred, length);
    case scsi::Outcome::CommandFailed:
        // The device took the command and failed it: the command counts as done and
        // whatever it should have read stays zero.
        if (direction == scsi::DataDirection::FromDevice && length > 0) std::memset(data, 0, length);
        // Reporting the full length makes a failed ReadResponse yield a zero-filled buffer, which
        // HeaderOk then refuses because its tag is 0.
        return length;
    // These cases have no break and rely on the Raise functions leaving by exception.
    case scsi::Outcome::DeviceGone: RaiseLibraryError(lib::NotConnected);
    case scsi::Outcome::SystemError: RaiseSystemError(result.systemError);
    case scsi::Outcome::NotCompleted: RaiseLibraryError(lib::AspiCommandFailed);
    }
    return 0;
}

void ScsiTransport::BeginTransfer(CameraEntry& entry)
{
    auto payload = BeginTransferPayload(passThrough_);
    Run(entry, op::BeginTransfer, scsi::DataDirection::ToDevice, payload.data(), payload.size());
}

void ScsiTransport::SendPacket(CameraEntry& entry, std::span<const std::uint8_t> packet)
{
    // The limit is 32839 bytes. A full further block needs 64 + 4 + 32767 + 2 = 32837, so it fits.
    if (packet.size() > kMaxPacketLength) RaiseLibraryError(lib::BadResponse);
    // The device interface only reads data going to the device.
    Run(entry, op::SendPacket, scsi::DataDirection::ToDevice, const_cast<std::uint8_t*>(packet.data()), packet.size());
}

std::optional<Bytes> ScsiTransport::ReadResponse(CameraEntry& entry, std::uint32_t length)
{
    // Refused before the buffer is allocated, and no command is sent.
    if (length > kTransferArea) return std::nullopt;
    Bytes buffer(length, 0);
    try {
        // A response the device cut short is returned short.
        buffer.resize(Run(entry, op::ReadResponse, scsi::DataDirection::FromDevice, buffer.data(), buffer.size()));
    } catch (const CameraError& e) {
        // Only an uncompleted command on the ASPI path becomes an empty result; other errors, and
        // the same one on pass-through, reach the caller.
        if (!passThrough_ && e.IsLibrary(lib::AspiCommandFailed)) return std::nullopt;
        throw;
    }
    return buffer;
}

void ScsiTransport::ReadStatus(CameraEntry& entry)
{
    // The 14 bytes are read and dropped, so a caller learns of trouble only through an exception
    // from Run.
    std::array<std::uint8_t, 14> status{};
    Run(entry, op::ReadStatus, scsi::DataDirection::FromDevice, status.data(), status.size());
}

std::uint32_t ScsiTransport::QueryResponseLength(CameraEntry& entry)
{
    std::array<std::uint8_t, 16> reply{};
    Run(entry, op::QueryResponseLength, scsi::DataDirection::FromDevice, reply.data(), reply.size());
    // The length is the last of four words. A command the device failed leaves the reply zero, so
    // this returns 0.
    return GetLe32(reply.data() + 12);
}

std::array<std::uint8_t, kInquiryLength> ScsiTransport::Inquiry(scsi::Device& device)
{
    std::array<std::uint8_t, kInquiryLength> data{};
    scsi::Request request =
        scsi::MakeRequest({op::Inquiry, 0, 0, 0, kInquiryLength, 0}, scsi::DataDirection::FromDevice, data.data(), data.size());
    request.timeoutSeconds = kCommandTimeoutSeconds;
    scsi::Result result = device.Execute(request);
    // Clears again because a failed command may already have written part of the data.
    if (result.outcome != scsi::Outcome::Completed) data.fill(0);
    return data;
}

}  // namespace vt::camera

#pragma once
// The five exchanges with a camera (set a value, get a value, perform an action, send a
// block of data, receive a block of data), written against the transport commands that
// a derived class supplies.

#include "camera/protocol/CameraEntry.h"
#include "camera/protocol/Packets.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vt::camera {

// Called with (camera number, null, user) when an asynchronous action ends.
using DoneCallback = void (*)(int camera, void* reserved, void* user);
// Called with (camera number, entry, user) after each data block received with progress.
using ProgressCallback = void (*)(int camera, CameraEntry* entry, void* user);

class CameraProtocol {
public:
    virtual ~CameraProtocol() = default;

    // Transport commands.
    virtual void BeginTransfer(CameraEntry& entry) = 0;
    virtual void SendPacket(CameraEntry& entry, std::span<const std::uint8_t> packet) = 0;
    // The response bytes, or nothing when the transport could not produce a response.
    virtual std::optional<Bytes> ReadResponse(CameraEntry& entry, std::uint32_t length) = 0;
    virtual void ReadStatus(CameraEntry& entry) = 0;
    virtual std::uint32_t QueryResponseLength(CameraEntry& entry) = 0;

    // Packets, handed to SendPacket.
    void SendControlByte(CameraEntry& entry, std::uint8_t code);
    void SendCommand(CameraEntry& entry, std::uint8_t kind, std::uint8_t code, std::span<const std::uint8_t> parameters);
    void SendDataBlock(CameraEntry& entry, std::span<const std::uint8_t> packet);

    // which: 0 = done, 1 = progress.
    void SetCallback(int which, void* function, void* user);
    DoneCallback doneCallback() const { return doneCallback_; }
    void* doneUser() const { return doneUser_; }

    // The exchanges. Each fails by throwing CameraError.
    void SetValue(int camera, CameraEntry& entry, std::uint8_t code, std::uint32_t value);
    std::uint32_t GetValue(int camera, CameraEntry& entry, std::uint8_t code);
    void DoAction(int camera, CameraEntry& entry, std::uint8_t code, std::uint8_t parameter);
    void SendData(int camera, CameraEntry& entry, std::uint8_t code, std::span<const std::uint8_t> data);
    // Stores the received bytes one after another in destination, never past its end;
    // blocks beyond it are acknowledged and dropped so the camera stays in step. Returns
    // the number of bytes stored.
    std::size_t ReceiveData(int camera, CameraEntry& entry, std::uint8_t code, std::span<std::uint8_t> destination,
                            bool reportProgress);

private:
    // BeginTransfer, QueryResponseLength, ReadResponse: one response, checked for a
    // sane length and header.
    Bytes ReadOneResponse(CameraEntry& entry);
    // A full "read a response" for the response code alone.
    std::uint8_t ReadResponseCode(CameraEntry& entry);
    void Send(CameraEntry& entry, std::span<const std::uint8_t> packet);

    DoneCallback doneCallback_ = nullptr;
    void* doneUser_ = nullptr;
    ProgressCallback progressCallback_ = nullptr;
    void* progressUser_ = nullptr;
};

}  // namespace vt::camera

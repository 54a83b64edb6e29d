#pragma once
// The five exchanges with a camera (set a value, get a value, perform an action, send a
// block of data, receive a block of data), written against the transport commands that
// a derived class supplies.

#include "camera/protocol/CameraEntry.h"
#include "camera/protocol/Packets.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace vt::camera {

// Called with (camera number, null, user) when an asynchronous action ends.
using DoneCallback = void (*)(int camera, void* reserved, void* user);
// Called with (camera number, entry, user) after each data block received with progress.
using ProgressCallback = void (*)(int camera, CameraEntry* entry, void* user);

// A registered callback with its user value, taken as one.
template <class Function>
struct Hook {
    Function function = nullptr;
    void* user = nullptr;
};
using DoneHook = Hook<DoneCallback>;
using ProgressHook = Hook<ProgressCallback>;

// A receive takes at most this many blocks that bring nothing into its destination (blocks
// past its end, or empty ones) before its last block; a camera that sends more is answered
// with error 16.
inline constexpr int kSpareBlocks = 8;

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

    // which: 0 = done, 1 = progress. Safe while a worker or a transfer uses the callbacks.
    void SetCallback(int which, void* function, void* user);
    DoneHook done() const;
    ProgressHook progress() const;

    // The exchanges. Each fails by throwing CameraError.
    void SetValue(int camera, CameraEntry& entry, std::uint8_t code, std::uint32_t value);
    std::uint32_t GetValue(int camera, CameraEntry& entry, std::uint8_t code);
    void DoAction(int camera, CameraEntry& entry, std::uint8_t code, std::uint8_t parameter);
    void SendData(int camera, CameraEntry& entry, std::uint8_t code, std::span<const std::uint8_t> data);
    // Stores the received bytes one after another in destination, never past its end;
    // blocks beyond it are acknowledged and dropped so the camera stays in step, up to
    // kSpareBlocks of them. Returns the number of bytes stored. The entry's transfer
    // counters are 0 before and after, whichever way the receive ends.
    std::size_t ReceiveData(int camera, CameraEntry& entry, std::uint8_t code, std::span<std::uint8_t> destination,
                            bool reportProgress);

private:
    // BeginTransfer, QueryResponseLength, ReadResponse: one response, checked for a sane
    // length (its header words are for the exchange to judge).
    Bytes ReadOneResponse(CameraEntry& entry);
    // A full "read a response" for the response code alone.
    std::uint8_t ReadResponseCode(CameraEntry& entry);
    void Send(CameraEntry& entry, std::span<const std::uint8_t> packet);

    mutable std::mutex callbacksMutex_;
    DoneHook done_;
    ProgressHook progress_;
};

}  // namespace vt::camera

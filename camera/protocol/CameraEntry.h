#pragma once
// One found camera: its device and the state that the exchanges and the manager keep
// for it. Entries are held by shared ownership: a command keeps its entry (and so its
// device) alive even when a rebuild of the camera list has dropped it meanwhile.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vt::scsi {
class Device;
}

namespace vt::camera {

struct CameraEntry {
    CameraEntry() = default;
    CameraEntry(const CameraEntry&) = delete;
    CameraEntry& operator=(const CameraEntry&) = delete;

    std::string devicePath;  // device file; empty on the ASPI path
    std::string modelName;   // product identification cut at the first blank after a non-blank
    // -1 = not connected. Pass-through: a handle of the open device; ASPI: host adapter in
    // bits 0-7 and target id in bits 8-15.
    std::atomic<std::int32_t> deviceHandle{-1};
    // The device the commands go to while connected. Changed and used only by the holder
    // of the busy flag.
    std::shared_ptr<scsi::Device> device;

    std::atomic<std::int32_t> cancel{0};  // nonzero ends a running receive after its block
    std::atomic<std::int32_t> busy{0};    // 1 while a command runs on this camera
    std::atomic<std::int32_t> transferredTotal{0};
    std::atomic<std::int32_t> lastBlockSize{0};

    // Takes the busy flag; false when another command holds it.
    bool TryAcquire()
    {
        std::int32_t idle = 0;
        return busy.compare_exchange_strong(idle, 1);
    }
    void Release() { busy.store(0); }
};

}  // namespace vt::camera

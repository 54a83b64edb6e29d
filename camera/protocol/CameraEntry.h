#pragma once
// One found camera: its device and the state that the exchanges and the manager keep
// for it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace vt::scsi {
class Device;
}

namespace vt::camera {

struct CameraEntry {
    CameraEntry() = default;
    CameraEntry(const CameraEntry&) = delete;
    CameraEntry& operator=(const CameraEntry&) = delete;
    // Waits for the worker of an asynchronous command, which uses this entry until it ends.
    ~CameraEntry() { JoinWorker(); }

    std::string devicePath;  // device file; empty on the ASPI path
    std::string modelName;   // product identification cut at the first blank after a non-blank
    // -1 = not connected. Pass-through: a handle of the open device; ASPI: host adapter in
    // bits 0-7 and target id in bits 8-15.
    std::int32_t deviceHandle = -1;
    // The device the commands go to while connected.
    std::shared_ptr<scsi::Device> device;

    std::atomic<std::int32_t> cancel{0};  // nonzero ends a running receive after its block
    std::atomic<std::int32_t> busy{0};    // 1 while a command runs on this camera
    std::atomic<std::int32_t> transferredTotal{0};
    std::atomic<std::int32_t> lastBlockSize{0};

    std::thread worker;  // the last asynchronous command's worker

    void JoinWorker()
    {
        if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
        else if (worker.joinable()) worker.detach();
    }
};

}  // namespace vt::camera

#pragma once
// The ASPI path: the layer's module and one device behind it (host adapter and target).

#include "scsi/AspiLayer.h"
#include "scsi/ScsiDevice.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vt::scsi {

// The loaded module with both entry points; Load gives null when the module or either
// export is missing.
class AspiModule {
public:
    ~AspiModule();
    static std::shared_ptr<AspiModule> Load(const std::string& path);

    std::uint32_t SupportInfo() const { return getSupportInfo_(); }
    std::uint32_t Send(void* request) const { return sendCommand_(request); }

private:
    AspiModule() = default;
    void* handle_ = nullptr;
    GetAspiSupportInfoFn getSupportInfo_ = nullptr;
    SendAspiCommandFn sendCommand_ = nullptr;
};

// The name the module is loaded under unless a caller gives another.
inline constexpr const char* kDefaultAspiModule = "libwnaspi32.so";

class AspiDevice : public Device {
public:
    // Without a wait limit of its own, a command waits as long as its SCSI timeout.
    AspiDevice(std::shared_ptr<AspiModule> module, int hostAdapter, int target,
               std::optional<std::chrono::milliseconds> waitLimit = std::nullopt);

    // Completed when the layer reports status 1; every other ending is NotCompleted.
    // Only a request that is still pending after SendASPI32Command is waited for; a status
    // already final is the result at once. A request still pending when the wait ends is
    // aborted; its block and data area stay alive until the layer completes it, so the
    // layer never writes into freed memory, and the caller's buffer is never written after
    // this returns.
    Result Execute(const Request& request) override;

    int HostAdapter() const { return hostAdapter_; }
    int Target() const { return target_; }

private:
    std::shared_ptr<AspiModule> module_;
    int hostAdapter_;
    int target_;
    std::optional<std::chrono::milliseconds> waitLimit_;
};

}  // namespace vt::scsi

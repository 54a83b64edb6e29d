#pragma once
// Devices of the pass-through path for tests: simulated cameras by device path, with
// chosen open failures, as the camera library's discovery sees them.

#include "SimCamera.h"
#include "control/ScsiCameraManager.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::test {

// Devices by path, as discovery sees them.
struct FakeDevices {
    std::vector<std::string> paths;
    std::map<std::string, std::shared_ptr<SimCamera>> cameras;
    std::map<std::string, int> openErrors;
    std::optional<int> driverCount;
    std::vector<std::string> opened;
};

class FakeDeviceSource final : public qevora::DeviceSource {
public:
    explicit FakeDeviceSource(FakeDevices& d) : d_(d) {}
    std::vector<std::string> DrivePaths() override { return d_.paths; }
    std::shared_ptr<scsi::Device> Open(const std::string& path, int* error) override
    {
        d_.opened.push_back(path);
        if (auto it = d_.openErrors.find(path); it != d_.openErrors.end()) {
            *error = it->second;
            return nullptr;
        }
        auto it = d_.cameras.find(path);
        if (it == d_.cameras.end()) {
            *error = 2;
            return nullptr;
        }
        return it->second;
    }
    std::optional<int> DriverDeviceCount() override { return d_.driverCount; }
    std::string DriverDevicePath(int i) override { return "drv" + std::to_string(i); }

private:
    FakeDevices& d_;
};

}  // namespace vt::test

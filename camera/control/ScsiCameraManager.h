#pragma once
// Discovery and connection on the system's SCSI path: which devices are cameras, and the
// opening and closing of a camera's device.

#include "camera/manager/CameraManager.h"
#include "camera/transport/ScsiTransport.h"
#include "scsi/AspiDevice.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::qevora {

// Where the devices come from. The system one lists SCSI generic nodes from sysfs; tests
// attach simulated cameras.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    // Device files of the drive path, in a stable order.
    virtual std::vector<std::string> DrivePaths() = 0;
    // Opens a device for reading and writing; null with the system error in *error.
    virtual std::shared_ptr<scsi::Device> Open(const std::string& path, int* error) = 0;
    // Number of devices of the camera maker's driver; nullopt when its count device is missing.
    virtual std::optional<int> DriverDeviceCount() = 0;
    // The device file of driver device i.
    virtual std::string DriverDevicePath(int i) = 0;
};

// SCSI generic nodes (/dev/sgN) listed in /sys/class/scsi_generic. The maker's driver does
// not exist on this system: it has no count device.
std::unique_ptr<DeviceSource> MakeSystemDeviceSource();

class ScsiCameraManager : public camera::CameraManager {
public:
    // The transport decides the path (pass-through or ASPI).
    ScsiCameraManager(std::unique_ptr<camera::ScsiTransport> transport, std::unique_ptr<DeviceSource> devices);

    // 0; 28 when the ASPI layer is not ready; 29 when the drive path cannot be probed.
    int InitTransport() override;
    int EnumerateCameras() override;
    // 0 or the system error of opening the device. A device still open is closed first.
    int OpenCamera(int n) override;
    // 0, 30 when busy; 24 for a camera number not in the list.
    int CloseCamera(int n) override;

    std::atomic<std::int32_t> useDriveNames{0};

private:
    using Entries = std::vector<std::shared_ptr<camera::CameraEntry>>;
    bool InquiryByPath(const std::string& path, std::string* productId);
    void AppendIfSupported(const std::string& path, Entries& found);

    bool passThrough_;
    std::shared_ptr<scsi::AspiModule> aspi_;
    std::unique_ptr<DeviceSource> devices_;
    std::atomic<std::int32_t> nextHandle_{1};
};

}  // namespace vt::qevora

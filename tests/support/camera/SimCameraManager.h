#pragma once
// A camera manager whose discovery finds the simulated cameras it is given.

#include "SimCamera.h"
#include "camera/manager/CameraManager.h"

#include <memory>
#include <vector>

namespace vt::test {

class SimCameraManager : public camera::CameraManager {
public:
    // The transport of the given system version (the pass-through one by default).
    explicit SimCameraManager(std::unique_ptr<camera::CameraProtocol> transport);

    std::vector<std::shared_ptr<scsi::Device>> devices;  // found in this order
    bool failThreads = false;                            // StartWorker cannot start a thread

    int EnumerateCameras() override;
    int InitTransport() override { return 0; }
    int OpenCamera(int n) override;
    int CloseCamera(int n) override;
    bool StartWorker(camera::CameraEntry& entry, std::function<void()> body) override;
};

}  // namespace vt::test

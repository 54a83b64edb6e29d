#include "SimCameraManager.h"

#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"

namespace vt::test {

using namespace vt::camera;

SimCameraManager::SimCameraManager(std::unique_ptr<CameraProtocol> transport) : CameraManager(std::move(transport)) {}

int SimCameraManager::EnumerateCameras()
{
    cameras().Clear();
    for (auto& device : devices) {
        auto inquiry = ScsiTransport::Inquiry(*device);
        std::string product(reinterpret_cast<const char*>(inquiry.data()) + 16, 16);
        std::size_t first = product.find_first_not_of(' ');
        std::size_t cut = first == std::string::npos ? std::string::npos : product.find(' ', first);
        CameraEntry& e = cameras().Append();
        e.modelName = product.substr(0, cut);
        e.devicePath = "sim";
    }
    return cameras().Count();
}

int SimCameraManager::OpenCamera(int n)
{
    CameraEntry* e = cameras().Find(n);
    if (!e) RaiseLibraryError(lib::NoSuchCamera);
    e->device = devices.at(static_cast<std::size_t>(n));
    e->deviceHandle = n + 3;
    return 0;
}

int SimCameraManager::CloseCamera(int n)
{
    CameraEntry* e = cameras().Find(n);
    if (!e) RaiseLibraryError(lib::NoSuchCamera);
    if (e->deviceHandle == -1) return 0;
    if (e->busy.load() != 0) return lib::CameraBusy;
    e->device.reset();
    e->deviceHandle = -1;
    return 0;
}

bool SimCameraManager::StartWorker(CameraEntry& entry, std::function<void()> body)
{
    if (failThreads) return false;
    return CameraManager::StartWorker(entry, std::move(body));
}

}  // namespace vt::test

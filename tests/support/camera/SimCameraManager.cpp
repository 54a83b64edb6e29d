/*
 * Turns the SCSI devices a test supplies into camera entries by asking each for its inquiry data,
 * then opens and closes entries by attaching or dropping the matching device, so the index links
 * the entry list to the device vector.
 */
#include "SimCameraManager.h"

#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"

namespace vt::test {

using namespace vt::camera;

SimCameraManager::SimCameraManager(std::unique_ptr<CameraProtocol> transport) : CameraManager(std::move(transport)) {}

int SimCameraManager::EnumerateCameras()
{
    std::vector<std::shared_ptr<CameraEntry>> found;
    for (auto& device : devices) {
        auto inquiry = ScsiTransport::Inquiry(*device);
        // The product name is the 16 bytes from offset 16 of the standard inquiry data.
        std::string product(reinterpret_cast<const char*>(inquiry.data()) + 16, 16);
        std::size_t first = product.find_first_not_of(' ');
        std::size_t cut = first == std::string::npos ? std::string::npos : product.find(' ', first);
        auto e = std::make_shared<CameraEntry>();
        e->modelName = product.substr(0, cut);
        e->devicePath = "sim";
        found.push_back(std::move(e));
    }
    const int count = static_cast<int>(found.size());
    cameras().Replace(std::move(found));
    return count;
}

int SimCameraManager::OpenCamera(int n)
{
    auto e = cameras().Find(n);
    if (!e) RaiseLibraryError(lib::NoSuchCamera);
    if (!e->TryAcquire()) return lib::CameraBusy;
    // Entry n stands for device n only while the vector keeps the order it was enumerated in.
    e->device = devices.at(static_cast<std::size_t>(n));
    e->deviceHandle = n + 3;
    e->Release();
    return 0;
}

int SimCameraManager::CloseCamera(int n)
{
    auto e = cameras().Find(n);
    if (!e) RaiseLibraryError(lib::NoSuchCamera);
    // Closing an entry twice succeeds without acquiring it.
    if (e->deviceHandle == -1) return 0;
    if (!e->TryAcquire()) return lib::CameraBusy;
    e->deviceHandle = -1;
    e->device.reset();
    e->Release();
    return 0;
}

bool SimCameraManager::StartWorker(CameraEntry& entry, std::function<void()> body)
{
    if (failThreads) return false;
    return CameraManager::StartWorker(entry, std::move(body));
}

}  // namespace vt::test

/*
 * Finds the supported cameras on the SCSI path and connects them through a shared list. On the
 * pass-through path InitTransport sets useDriveNames, which EnumerateCameras reads to choose where
 * device paths come from, so initialisation goes first. Enumeration then replaces the list in
 * which OpenCamera and CloseCamera look up a camera by number. A pass-through entry starts with
 * just a path and gets its device in OpenCamera, while an ASPI entry carries its device from
 * enumeration on.
 */
#include "control/ScsiCameraManager.h"

#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "control/SupportedCameras.h"
#include "scsi/SgDevice.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace vt::qevora {

using namespace vt::camera;

namespace {

class SystemDeviceSource final : public DeviceSource {
public:
    std::vector<std::string> DrivePaths() override
    {
        std::vector<std::string> paths;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/sys/class/scsi_generic", ec)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("sg"))
                paths.push_back("/dev/" + name);
        }
        // sg2 before sg10.
        std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
            // Length decides first: "/dev/sg2" has 8 characters and "/dev/sg10" has 9, whereas a
            // plain comparison would put the 1 ahead of the 2.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return paths;
    }
    std::shared_ptr<scsi::Device> Open(const std::string& path, int* error) override
    {
        return scsi::SgDevice::Open(path, error);
    }
    std::optional<int> DriverDeviceCount() override { return std::nullopt; }
    std::string DriverDevicePath(int i) override { return "/dev/KorvellQev" + std::to_string(i); }
};

// The status sits in bits 8 to 15; EnumerateCameras takes the adapter count from the low byte of
// the same word.
bool AspiReady(std::uint32_t info) { return ((info >> 8) & 0xFF) == scsi::kSrbCompleted; }

std::string ProductOf(const std::array<std::uint8_t, kInquiryLength>& inquiry)
{
    // Bytes past the inquiry stay zero. kInquiryLength must not exceed 36, because std::copy does
    // not check the room in the target.
    std::array<std::uint8_t, 36> data{};
    std::copy(inquiry.begin(), inquiry.end(), data.begin());
    return ProductIdentification(data);
}

}  // namespace

std::unique_ptr<DeviceSource> MakeSystemDeviceSource() { return std::make_unique<SystemDeviceSource>(); }

ScsiCameraManager::ScsiCameraManager(std::unique_ptr<ScsiTransport> transport, std::unique_ptr<DeviceSource> devices)
    : CameraManager(std::move(transport)),
      passThrough_(static_cast<ScsiTransport&>(protocol()).passThrough()),
      aspi_(static_cast<ScsiTransport&>(protocol()).aspiModule()),
      devices_(std::move(devices))
{
}

int ScsiCameraManager::InitTransport()
{
    if (!passThrough_) {
        if (!aspi_ || !AspiReady(aspi_->SupportInfo()))
            return lib::AspiMissing;
        return 0;
    }
    useDriveNames = 1;
    const auto paths = devices_->DrivePaths();
    if (paths.empty())
        return 0;
    int error = 0;
    auto probe = devices_->Open(paths.front(), &error);
    if (!probe) {
        // A refused open switches enumeration to the driver's paths, and a node that has gone away
        // is tolerated; another error, such as EIO, fails the initialisation.
        if (error == EACCES || error == EPERM)
            useDriveNames = 0;
        else if (error != ENOENT && error != ENXIO && error != ENODEV)
            return lib::TransportInitFailed;
    }
    return 0;
}

bool ScsiCameraManager::InquiryByPath(const std::string& path, std::string* productId)
{
    int error = 0;
    auto device = devices_->Open(path, &error);
    if (!device)
        return false;
    *productId = ProductOf(ScsiTransport::Inquiry(*device));
    return IsSupportedCamera(*productId);
}

void ScsiCameraManager::AppendIfSupported(const std::string& path, Entries& found)
{
    std::string product;
    if (!InquiryByPath(path, &product))
        return;
    auto e = std::make_shared<CameraEntry>();
    // OpenCamera opens this stored form, so a source's paths have to fit in 31 characters;
    // "/dev/sg10" takes 9.
    e->devicePath = path.substr(0, 31);
    e->modelName = qevora::ModelName(product);
    found.push_back(std::move(e));
}

int ScsiCameraManager::EnumerateCameras()
{
    // The new list is put in place whole. Entries of the old one go with it, and their
    // devices close, as soon as no command holds them any more.
    Entries found;
    if (!passThrough_) {
        const std::uint32_t info = aspi_ ? aspi_->SupportInfo() : 0;
        if (aspi_ && AspiReady(info)) {
            const int adapters = static_cast<int>(info & 0xFF);
            for (int a = 0; a < adapters; ++a) {
                for (int t = 0; t < 8; ++t) {
                    auto device = std::make_shared<scsi::AspiDevice>(aspi_, a, t);
                    const std::string product = ProductOf(ScsiTransport::Inquiry(*device));
                    if (!IsSupportedCamera(product))
                        continue;
                    auto e = std::make_shared<CameraEntry>();
                    e->modelName = qevora::ModelName(product);
                    // Adapter in the low byte, target above it: adapter 1, target 3 gives 1 + 256
                    // * 3 = 769.
                    e->deviceHandle = a + 256 * t;
                    e->device = device;
                    found.push_back(std::move(e));
                }
            }
        }
    } else if (useDriveNames) {
        for (const auto& path : devices_->DrivePaths())
            AppendIfSupported(path, found);
    } else if (const auto drivers = devices_->DriverDeviceCount()) {
        for (int i = 0; i < *drivers; ++i)
            AppendIfSupported(devices_->DriverDevicePath(i), found);
    }
    // Counted before the move, which hands the entries over.
    const int count = static_cast<int>(found.size());
    cameras().Replace(std::move(found));
    return count;
}

namespace {
// Holds a camera's busy flag while its connection changes, so that no command uses the
// device meanwhile.
struct ConnectionChange {
    std::shared_ptr<CameraEntry> entry;
    // Runs on each way out, exceptions included. Build one just after TryAcquire succeeds, or it
    // would release a flag that another holder set.
    ~ConnectionChange() { entry->Release(); }
};
}  // namespace

int ScsiCameraManager::OpenCamera(int n)
{
    auto e = cameras().Find(n);
    if (!e)
        RaiseLibraryError(lib::NoSuchCamera);
    if (!passThrough_)
        return 0;
    if (!e->TryAcquire())
        RaiseLibraryError(lib::CameraBusy);
    ConnectionChange change{e};
    // A device still open from an earlier connection is closed, not leaked.
    e->deviceHandle = -1;
    e->device.reset();
    int error = 0;
    auto device = devices_->Open(e->devicePath, &error);
    // A source that fails without an error number still gives EIO, since 0 would read as success.
    // The entry stays closed with handle -1.
    if (!device)
        return error ? error : EIO;
    e->device = std::move(device);
    e->deviceHandle = nextHandle_++;
    return 0;
}

int ScsiCameraManager::CloseCamera(int n)
{
    auto e = cameras().Find(n);
    if (!e)
        return lib::NoSuchCamera;
    if (!e->TryAcquire())
        return lib::CameraBusy;
    ConnectionChange change{e};
    // An ASPI device stays attached, as OpenCamera would not bring it back; closing a camera that
    // is already closed also succeeds.
    if (!passThrough_ || e->deviceHandle == -1)
        return 0;
    e->deviceHandle = -1;
    e->device.reset();
    return 0;
}

}  // namespace vt::qevora

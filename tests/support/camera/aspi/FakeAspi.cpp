// A fake ASPI module for the tests: requests go to simulated devices.

#include "FakeAspi.h"

#include "SimCamera.h"
#include "scsi/AspiLayer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace vt::scsi;

namespace {

std::mutex gMutex;
std::map<int, Device*> gDevices;  // host adapter + 256 * target
int gAdapters = 1;
int gReady = 1;
int gMode = FAKE_ASPI_SYNC;
SRB_ExecSCSICmd* gHeld = nullptr;
SRB_ExecSCSICmd gLast;
int gAborts = 0;

void Finish(SRB_ExecSCSICmd* srb, std::uint8_t status, bool signal = true)
{
    std::atomic_ref<std::uint8_t>(srb->SRB_Status).store(status);
    if (signal && (srb->SRB_Flags & kSrbEventNotify) && srb->SRB_PostProc) srb->SRB_PostProc->Signal(srb->SRB_PostProc);
}

void Run(SRB_ExecSCSICmd* srb, Device* device, bool signal = true)
{
    Request r;
    r.cdbLength = srb->SRB_CDBLen;
    std::memcpy(r.cdb.data(), srb->CDBByte, std::min<std::size_t>(srb->SRB_CDBLen, 16));
    r.direction = (srb->SRB_Flags & kSrbDirOut) ? DataDirection::ToDevice : DataDirection::FromDevice;
    r.data = srb->SRB_BufPointer;
    r.length = srb->SRB_BufLen;
    Result result = device->Execute(r);
    Finish(srb, result.outcome == Outcome::Completed ? kSrbCompleted : kSrbError, signal);
}

// Requests completed on a thread of their own. A completion thread still runs code of
// this module after it has signalled (it returns through Run), so the threads are joined
// before the next one starts and, at the latest, when the module is unloaded: the code
// they return through must still be mapped.
struct CompletionThreads {
    std::mutex mutex;
    std::vector<std::thread> threads;

    void Start(SRB_ExecSCSICmd* srb, Device* device)
    {
        std::vector<std::thread> finished;
        std::lock_guard lock(mutex);
        finished.swap(threads);
        for (auto& t : finished) t.join();
        threads.emplace_back([srb, device] { Run(srb, device); });
    }
    ~CompletionThreads()
    {
        for (auto& t : threads) t.join();
    }
};

CompletionThreads gCompletions;

bool IsJpegName(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg" || ext == ".jpeg";
}

vt::test::Bytes ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return vt::test::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of the card: the JPEG files of `from` in name order (each its own thumbnail)
// and, a few levels deep, its sub-folders whose names the camera can carry (printable
// ASCII); links are not followed.
void FillCardFolder(vt::test::SimFolder& folder, const std::filesystem::path& from, int depth)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files, folders;
    for (const auto& e : std::filesystem::directory_iterator(from, ec)) {
        if (e.is_symlink(ec)) continue;
        if (e.is_regular_file(ec) && IsJpegName(e.path())) files.push_back(e.path());
        const std::string name = e.path().filename().string();
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F && c != '\\'; });
        if (depth > 0 && plain && e.is_directory(ec)) folders.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& file : files) {
        vt::test::Bytes data = ReadWhole(file);
        if (data.empty()) continue;
        folder.pictures.push_back({file.filename().string().substr(0, 12), data, data, 0});
    }
    for (const auto& sub : folders) {
        folder.folders.push_back({sub.filename().string(), {}});
        FillCardFolder(folder.folders.back(), sub, depth - 1);
    }
}

// Self-hosting: when VT_FAKE_ASPI_CARD names a folder as the module is loaded, one
// simulated camera stands at host adapter 0, target 0: a supported model whose card's
// folder "100KORVL" holds that folder's JPEG files (in name order) and its sub-folders,
// whose shots are those files in turn and whose preview shows the simulator's moving
// frames. It keeps no trace. For trying the program without a camera.
// Made when the module is loaded, after the device table above, and gone before it.
struct CardHost {
    std::unique_ptr<vt::test::SimCamera> camera;

    CardHost()
    {
        const char* folder = std::getenv("VT_FAKE_ASPI_CARD");
        std::error_code ec;
        if (!folder || !std::filesystem::is_directory(folder, ec)) return;
        camera = std::make_unique<vt::test::SimCamera>(false);
        camera->tracing = false;
        vt::test::BecomeModel(*camera, vt::test::SimModelOfGroup('E'));
        camera->folders.assign(1, vt::test::SimFolder{"100KORVL", {}});
        FillCardFolder(camera->folders[0], folder, 3);
        for (const auto& picture : camera->folders[0].pictures) camera->shotPictures.push_back(picture.data);
        camera->shotThumbnails = camera->shotPictures;  // each its own, as on the card
        gDevices[0] = camera.get();
    }
};

CardHost gCardHost;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t GetASPI32SupportInfo()
{
    std::lock_guard lock(gMutex);
    return (static_cast<std::uint32_t>(gReady ? kSrbCompleted : 0xE8) << 8) | static_cast<std::uint32_t>(gAdapters & 0xFF);
}

__attribute__((visibility("default"))) std::uint32_t SendASPI32Command(void* request)
{
    auto* cmd = static_cast<std::uint8_t*>(request);
    if (cmd[0] == kSrbAbort) {
        auto* abort = static_cast<SRB_Abort*>(request);
        std::lock_guard lock(gMutex);
        ++gAborts;
        if (gHeld && gHeld == abort->SRB_ToAbort && gMode != FAKE_ASPI_HOLD_DEAF) {
            SRB_ExecSCSICmd* held = gHeld;
            gHeld = nullptr;
            Finish(held, kSrbAborted);
        }
        abort->SRB_Status = kSrbCompleted;
        return kSrbCompleted;
    }
    if (cmd[0] != kSrbExecScsiCmd) return kSrbError;
    auto* srb = static_cast<SRB_ExecSCSICmd*>(request);
    Device* device = nullptr;
    int mode;
    {
        std::lock_guard lock(gMutex);
        gLast = *srb;
        auto it = gDevices.find(srb->SRB_HaId + 256 * srb->SRB_Target);
        if (it != gDevices.end()) device = it->second;
        mode = gMode;
        if (device && (mode == FAKE_ASPI_HOLD || mode == FAKE_ASPI_HOLD_DEAF)) {
            gHeld = srb;
            return kSrbPending;
        }
    }
    if (!device || mode == FAKE_ASPI_ERROR) {
        Finish(srb, kSrbError);
        return kSrbError;
    }
    if (mode == FAKE_ASPI_THREAD) {
        gCompletions.Start(srb, device);
        return kSrbPending;
    }
    Run(srb, device, mode != FAKE_ASPI_SILENT);
    return srb->SRB_Status;
}

__attribute__((visibility("default"))) void FakeAspiAttach(int hostAdapter, int target, Device* device)
{
    std::lock_guard lock(gMutex);
    if (device) gDevices[hostAdapter + 256 * target] = device;
    else gDevices.erase(hostAdapter + 256 * target);
}

__attribute__((visibility("default"))) void FakeAspiConfigure(int adapters, int ready, int mode)
{
    std::lock_guard lock(gMutex);
    gAdapters = adapters;
    gReady = ready;
    gMode = mode;
}

__attribute__((visibility("default"))) int FakeAspiHeld()
{
    std::lock_guard lock(gMutex);
    return gHeld != nullptr;
}

// Completes the held request as the layer would after a late answer: its data area gets
// writeByte in every byte.
__attribute__((visibility("default"))) void FakeAspiCompleteHeld(int writeByte)
{
    SRB_ExecSCSICmd* held;
    {
        std::lock_guard lock(gMutex);
        held = gHeld;
        gHeld = nullptr;
    }
    if (!held) return;
    if (held->SRB_BufPointer) std::memset(held->SRB_BufPointer, writeByte, held->SRB_BufLen);
    Finish(held, kSrbCompleted);
}

__attribute__((visibility("default"))) void FakeAspiLastRequest(SRB_ExecSCSICmd* out)
{
    std::lock_guard lock(gMutex);
    *out = gLast;
}

__attribute__((visibility("default"))) int FakeAspiAborts()
{
    std::lock_guard lock(gMutex);
    return gAborts;
}

}  // extern "C"

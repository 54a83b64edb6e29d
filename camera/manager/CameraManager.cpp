/*
 * Runs the camera commands one at a time per camera. A property or action call passes through
 * Guarded, which takes the entry's busy flag, hands the entry to the transport and clears the flag
 * when the call returns or throws. RunAction can instead give the marked entry to a worker thread,
 * which clears the flag itself and then calls the done callback. Workers are collected when a
 * later asynchronous action starts or when the manager is destroyed. Failures of the checks leave
 * as CameraError.
 */
#include "camera/manager/CameraManager.h"

#include "camera/protocol/CameraError.h"

#include <cstring>
#include <system_error>

namespace vt::camera {

namespace {

// Clears the busy flag when the command ends, whichever way it ends.
struct BusyScope {
    CameraEntry& entry;
    ~BusyScope() { entry.Release(); }
};

}  // namespace

CameraManager::CameraManager(std::unique_ptr<CameraProtocol> transport) : transport_(std::move(transport)) {}

CameraManager::~CameraManager()
{
    // Workers use the transport through a plain pointer, so all of them must have ended before it
    // is destroyed.
    JoinWorkers(true);
    cameras_.Clear();
    transport_.reset();
}

void CameraManager::JoinWorkers(bool all)
{
    // Workers are moved out under the lock but joined after it is released, so a long join does
    // not hold up a thread that is starting another worker.
    std::vector<Worker> finished;
    {
        std::lock_guard lock(workersMutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (all || it->ended->load()) {
                finished.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : finished) {
        // A thread cannot join itself, so a worker that arrives here is detached instead.
        if (w.thread.get_id() == std::this_thread::get_id())
            w.thread.detach();
        else if (w.thread.joinable())
            w.thread.join();
    }
}

bool CameraManager::StartWorker(CameraEntry&, std::function<void()> body)
{
    // Shared by the thread and its Worker record, so the flag outlives whichever of the two goes
    // first.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(workersMutex_);
    workers_.reserve(workers_.size() + 1);  // so that keeping the started thread cannot fail
    try {
        workers_.push_back({std::thread([body = std::move(body), ended] {
                                // An exception leaving body would terminate the program, so body
                                // must catch its own.
                                body();
                                // Set last, so a join of a worker marked as ended waits only for
                                // the thread to exit.
                                ended->store(true);
                            }),
                            ended});
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::shared_ptr<CameraEntry> CameraManager::Acquire(int n)
{
    std::shared_ptr<CameraEntry> entry = cameras_.Find(n);
    if (!entry) RaiseLibraryError(lib::NoSuchCamera);
    if (entry->deviceHandle == -1) RaiseLibraryError(lib::NotConnected);
    if (!entry->TryAcquire()) RaiseLibraryError(lib::CameraBusy);
    // Disconnected between the look and the flag: the command must not start.
    if (entry->deviceHandle == -1) {
        // No BusyScope exists yet at this point, so the flag has to be cleared by hand before the
        // throw.
        entry->Release();
        RaiseLibraryError(lib::NotConnected);
    }
    return entry;
}

template <class Body>
auto CameraManager::Guarded(int n, Body&& body)
{
    // The entry is held until the command ends, even when the list is rebuilt meanwhile
    // (a progress handler may count the cameras again).
    std::shared_ptr<CameraEntry> entry = Acquire(n);
    // Declared after entry and so destroyed before it: the flag is cleared while the entry is
    // certainly still alive.
    BusyScope scope{*entry};
    return body(*entry);
}

bool CameraManager::CameraReady(int n)
{
    // The answer is a snapshot; another thread may take the camera before the caller acts on it.
    auto entry = cameras_.Find(n);
    if (!entry) RaiseLibraryError(lib::NoSuchCamera);
    return entry->busy.load() == 0;
}

std::string CameraManager::ModelName(int n)
{
    auto entry = cameras_.Find(n);
    if (!entry) RaiseLibraryError(lib::NoSuchCamera);
    return entry->modelName;
}

void CameraManager::SetCancel(int n, std::int32_t value)
{
    // Bypasses the guard because the receive to be ended holds the busy flag itself. ReceiveData
    // reads the value after each acknowledged block and does not reset it.
    auto entry = cameras_.Find(n);
    if (!entry) RaiseLibraryError(lib::NoSuchCamera);
    entry->cancel.store(value);
}

std::int32_t CameraManager::GetValue(int n, std::uint8_t code)
{
    return Guarded(n, [&](CameraEntry& e) { return static_cast<std::int32_t>(transport_->GetValue(n, e, code)); });
}

void CameraManager::SetValue(int n, std::uint8_t code, std::int32_t value)
{
    Guarded(n, [&](CameraEntry& e) { transport_->SetValue(n, e, code, static_cast<std::uint32_t>(value)); });
}

std::int32_t CameraManager::GetFraction(int n, std::uint8_t code)
{
    // Zeroed first, so bytes that a short reply leaves out read as 0.
    std::uint8_t bytes[8] = {};
    ReceiveBytes(n, code, bytes, false);
    return static_cast<std::int32_t>(GetLe32(bytes));
}

void CameraManager::SetFraction(int n, std::uint8_t code, std::int32_t value)
{
    std::uint8_t bytes[8];
    PutLe32(bytes, static_cast<std::uint32_t>(value));
    // The numerator goes first, then the fixed denominator: a value of 15 is sent as 15 and 10,
    // meaning 1.5.
    PutLe32(bytes + 4, 10);
    SendBytes(n, code, bytes);
}

std::string CameraManager::ReceiveText(int n, std::uint8_t code)
{
    // Each call has its own text buffer, so texts of cameras used at the same time
    // cannot mix.
    char text[32] = {};
    ReceiveBytes(n, code, std::span(reinterpret_cast<std::uint8_t*>(text), sizeof text), false);
    return FieldText(text);
}

void CameraManager::PropCameraID(int n, std::string_view id)
{
    id = id.substr(0, 31);
    SendBytes(n, cmd::CameraID, std::span(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()));
}

void CameraManager::PropFolderName(int n, std::string_view name)
{
    SendBytes(n, cmd::FolderName, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

void CameraManager::PropProtect(int n, std::int32_t v) { Action(n, action::Protect, static_cast<std::uint8_t>(v)); }

void CameraManager::SendBytes(int n, std::uint8_t code, std::span<const std::uint8_t> data)
{
    Guarded(n, [&](CameraEntry& e) { transport_->SendData(n, e, code, data); });
}

std::size_t CameraManager::ReceiveBytes(int n, std::uint8_t code, std::span<std::uint8_t> buffer, bool progress)
{
    return Guarded(n, [&](CameraEntry& e) { return transport_->ReceiveData(n, e, code, buffer, progress); });
}

std::size_t CameraManager::GetIndex(int n, std::span<std::uint8_t> buffer) { return ReceiveBytes(n, cmd::Index, buffer, true); }
std::size_t CameraManager::GetPicture(int n, std::span<std::uint8_t> buffer) { return ReceiveBytes(n, cmd::Picture, buffer, true); }
std::size_t CameraManager::GetPreview(int n, std::span<std::uint8_t> buffer) { return ReceiveBytes(n, cmd::Picture, buffer, true); }

void CameraManager::Action(int n, std::uint8_t code, std::uint8_t parameter)
{
    Guarded(n, [&](CameraEntry& e) { transport_->DoAction(n, e, code, parameter); });
}

std::int64_t CameraManager::RunAction(int n, std::uint8_t code, bool async)
{
    if (!async) {
        Action(n, code, 0);
        return 0;
    }
    // Guarded cannot be used here, since it would clear busy on return while the worker still
    // runs.
    std::shared_ptr<CameraEntry> entry = Acquire(n);  // busy is now 1; the worker clears it
    // Workers of earlier commands that have ended are released now.
    JoinWorkers(false);
    CameraProtocol* transport = transport_.get();
    auto body = [transport, n, code, entry] {
        try {
            transport->DoAction(n, *entry, code, 0);
        } catch (...) {
            // The worker reports no failure; the client learns only that it ended.
        }
        // Cleared before the callback, so a client that reacts to it can start the next command on
        // this camera at once.
        entry->Release();
        if (const DoneHook done = transport->done(); done.function) done.function(n, nullptr, done.user);
    };
    // StartWorker gets a copy of body and busy is still held. The fallback therefore calls the
    // transport directly; going through Action would fail with 30 on this command's own flag.
    if (!StartWorker(*entry, body)) {
        BusyScope scope{*entry};
        transport_->DoAction(n, *entry, code, 0);
        return 0;
    }
    // The worker may already have ended and called back before the caller sees this id.
    return nextWorkerId_++;
}

}  // namespace vt::camera

#include "scsi/AspiDevice.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace vt::scsi {

AspiModule::~AspiModule()
{
    if (handle_) ::dlclose(handle_);
}

std::shared_ptr<AspiModule> AspiModule::Load(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    auto info = reinterpret_cast<GetAspiSupportInfoFn>(::dlsym(handle, kGetAspiSupportInfoName));
    auto send = reinterpret_cast<SendAspiCommandFn>(::dlsym(handle, kSendAspiCommandName));
    if (!info || !send) {
        ::dlclose(handle);
        return nullptr;
    }
    std::shared_ptr<AspiModule> module(new AspiModule);
    module->handle_ = handle;
    module->getSupportInfo_ = info;
    module->sendCommand_ = send;
    return module;
}

namespace {

// One request in flight. It owns its block, its data area and its event; the layer's
// completion releases the last reference when the caller has given up waiting.
struct Pending : AspiEvent {
    std::mutex mutex;
    std::condition_variable done;
    bool signalled = false;
    SRB_ExecSCSICmd srb;
    std::vector<std::uint8_t> data;
    std::shared_ptr<Pending> keepAlive;  // set while the layer may still write here

    static void OnSignal(AspiEvent* event)
    {
        auto* self = static_cast<Pending*>(event);
        std::shared_ptr<Pending> last;
        {
            std::lock_guard lock(self->mutex);
            self->signalled = true;
            last = std::move(self->keepAlive);
            self->done.notify_all();
        }
        // `last` may free the request here, after the lock is released.
    }
};

std::uint8_t StatusOf(SRB_ExecSCSICmd& srb)
{
    return std::atomic_ref<std::uint8_t>(srb.SRB_Status).load();
}

}  // namespace

AspiDevice::AspiDevice(std::shared_ptr<AspiModule> module, int hostAdapter, int target,
                       std::optional<std::chrono::milliseconds> waitLimit)
    : module_(std::move(module)), hostAdapter_(hostAdapter), target_(target), waitLimit_(waitLimit)
{
}

Result AspiDevice::Execute(const Request& request)
{
    Result result;
    auto pending = std::make_shared<Pending>();
    pending->Signal = &Pending::OnSignal;
    pending->keepAlive = pending;
    pending->data.assign(request.length, 0);
    if (request.direction == DataDirection::ToDevice && request.length > 0) {
        std::memcpy(pending->data.data(), request.data, request.length);
    }
    SRB_ExecSCSICmd& srb = pending->srb;
    srb.SRB_Cmd = kSrbExecScsiCmd;
    srb.SRB_HaId = static_cast<std::uint8_t>(hostAdapter_);
    srb.SRB_Target = static_cast<std::uint8_t>(target_);
    srb.SRB_Flags = static_cast<std::uint8_t>(
        (request.direction == DataDirection::ToDevice ? kSrbDirOut : kSrbDirIn) | kSrbEventNotify);
    srb.SRB_BufLen = static_cast<std::uint32_t>(request.length);
    srb.SRB_BufPointer = pending->data.empty() ? nullptr : pending->data.data();
    srb.SRB_SenseLen = 14;
    srb.SRB_CDBLen = request.cdbLength;
    srb.SRB_PostProc = pending.get();
    std::memcpy(srb.CDBByte, request.cdb.data(), std::min<std::size_t>(request.cdbLength, 16));

    const auto returned = static_cast<std::uint8_t>(module_->Send(&srb));

    std::uint8_t status = StatusOf(srb);
    if (status == kSrbPending) {
        const std::chrono::milliseconds limit =
            waitLimit_ ? *waitLimit_ : std::chrono::seconds(request.timeoutSeconds ? request.timeoutSeconds : 45);
        std::unique_lock lock(pending->mutex);
        if (!pending->done.wait_for(lock, limit, [&] { return pending->signalled; })) {
            // Still with the layer: ask it to drop the request and leave the block alive
            // (keepAlive) until it signals.
            lock.unlock();
            SRB_Abort abort;
            abort.SRB_HaId = srb.SRB_HaId;
            abort.SRB_ToAbort = &srb;
            module_->Send(&abort);
            result.outcome = Outcome::NotCompleted;
            return result;
        }
        lock.unlock();
        status = StatusOf(srb);
    } else if (returned != kSrbPending) {
        // Completed inside the call: no signal is to come, so nothing need outlive it.
        std::lock_guard lock(pending->mutex);
        pending->keepAlive.reset();
    }
    // Otherwise the layer finished on its own thread after the call and its signal, which
    // releases the block, may still be on its way.
    if (status != kSrbCompleted) {
        result.outcome = Outcome::NotCompleted;
        result.hostStatus = srb.SRB_HaStat;
        result.scsiStatus = srb.SRB_TargStat;
        return result;
    }
    if (request.direction == DataDirection::FromDevice && request.length > 0) {
        std::memcpy(request.data, pending->data.data(), request.length);
    }
    result.transferred = request.length;
    return result;
}

}  // namespace vt::scsi

/*
 * Puts a camera manager behind an automation object. BuildTable registers each member as a table
 * entry with its id, name, parameters and body; Invoke picks the entry, and the body calls the
 * manager and turns exceptions into an HRESULT, a status value or error info. Completions reported
 * by worker threads go through the host's posting hook, or wait in a queue that the next Invoke on
 * the creating thread empties. InitControl registers the callbacks, so it has to run before the
 * control can raise events. Counters of controls and posted tasks show whether code of the module
 * is still needed.
 */
#include "control/QevoraControl.h"

#include "camera/protocol/CameraError.h"
#include "camera/protocol/Records.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"
#include "control/CameraTime.h"
#include "control/ErrorReport.h"
#include "control/ScsiCameraManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vt::qevora {

using namespace com;
using camera::CameraError;
using camera::CameraManager;

// Clients find the control, its interfaces and its type library by these values, so they must stay
// as they are. IID_IPropertyNotifySink is the id of the standard COM interface and is not this
// control's own.
const CLSID CLSID_QevoraControl = Guid("{2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42F}");
const IID IID_IQevoraControl = Guid("{18C2DAFD-F2FB-4361-A178-45F28FDD7ABD}");
const IID DIID_IQevoraControlEvents = Guid("{4D49D13F-5082-4BFB-AD14-0F69839465BC}");
const IID IID_IPropertyNotifySink = Guid("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");
const GUID LIBID_QEVORALib = Guid("{43B01A24-E2C0-44CE-826F-F3C313730FF3}");

// Declared here, outside the unnamed namespace, so that ControlLink and TakeReference refer to the
// same class that is defined further down.
class QevoraControl;

namespace {

// Guards gFactory, which SetManagerFactory replaces and CreateQevoraControl copies. An empty
// gFactory means that DefaultManager builds the manager.
std::mutex gFactoryMutex;
ManagerFactory gFactory;
std::atomic<long> gLiveControls{0};
std::atomic<long> gLiveTasks{0};

// Travels inside every task the control hands to a host's hook: while a task lives (run or
// not yet), code of this module may still be called, so the module must stay loaded.
struct TaskToken {
    TaskToken() { ++gLiveTasks; }
    // Copies count as well, because the callable that carries the token may be copied on its way
    // to the host. No move constructor is declared, so a move lands here too, and each destructor
    // call balances one constructor call.
    TaskToken(const TaskToken&) { ++gLiveTasks; }
    // Assignment leaves the counter alone: both tokens exist before and after it, and both are
    // already counted.
    TaskToken& operator=(const TaskToken&) = default;
    ~TaskToken() { --gLiveTasks; }
};

// For trials without a camera only (never set in production): an absolute path in this
// variable puts the ASPI path with that module in place of the pass-through one, so that
// a test module with a simulated camera behind it answers instead of a device. A relative
// path is ignored: the module would be looked up on the library search path.
constexpr const char* kTestAspiModuleVariable = "VT_QEVORA_ASPI_MODULE";

std::optional<std::string> TestAspiModule()
{
    const char* module = std::getenv(kTestAspiModuleVariable);
    // An empty value needs no test of its own, since its first character is the terminator and not
    // a slash.
    if (!module || module[0] != '/')
        return std::nullopt;
    return std::string(module);
}

std::unique_ptr<CameraManager> DefaultManager()
{
    // The system version given to the transport chooses its path; it is a fixed choice here and is
    // not read from the running system. The finished transport is moved into the manager, which
    // then owns it.
    std::unique_ptr<camera::ScsiTransport> transport;
    if (const auto module = TestAspiModule())
        transport = std::make_unique<camera::ScsiTransport>(camera::sysver::Win98SE, camera::TransportOptions{*module});
    else
        // This port implements the pass-through family of systems.
        transport = std::make_unique<camera::ScsiTransport>(camera::sysver::WinXP);
    return std::make_unique<ScsiCameraManager>(std::move(transport), MakeSystemDeviceSource());
}

HRESULT Report(const AutomationFailure& f)
{
    // The info names IID_IQevoraControl, the one interface for which InterfaceSupportsErrorInfo
    // answers S_OK. It is set before the failure code is returned, so that a client asking on the
    // same thread after the failure finds it.
    ErrorInfo info{IID_IQevoraControl, Utf16FromUtf8(kProgId), Utf16FromUtf8(f.description)};
    SetErrorInfo(&info);
    return f.hr;
}

// Runs a camera member and turns the library's failures into automation errors.
template <class Body>
HRESULT Camera(Body&& body)
{
    // Exceptions must not cross the automation boundary, so each kind ends here as a code. Only a
    // CameraError leaves a description behind; the other two return a bare HRESULT. Whatever the
    // body assigns after a throwing call stays unassigned, which is why the members write their
    // results last.
    try {
        body();
        return S_OK;
    } catch (const CameraError& e) {
        return Report(MapCameraError(e));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The byte array of a VARIANT (held directly or by reference), when it is one of bytes.
SAFEARRAY* ByteArrayOf(VARIANT* v)
{
    if (!v)
        return nullptr;
    SAFEARRAY* a = nullptr;
    // The type has to match exactly: an array of another element type, or of variants, ends as
    // null. The by-reference form needs one more step, since it holds a pointer to the array
    // pointer.
    if (v->vt == (VT_ARRAY | VT_UI1))
        a = v->parray;
    else if (v->vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && v->pparray)
        a = *v->pparray;
    // The element size is checked as well as the type tag, because the callers treat the array's
    // byte size as the room for plain bytes.
    return a && a->cbElements == 1 ? a : nullptr;
}

// The data area a record member reads or writes: the record itself, or a byte array held
// directly that is at least the record's size. Null when neither.
void* RecordArea(VARIANT* v, std::size_t size, SAFEARRAY** locked)
{
    *locked = nullptr;
    if (!v)
        return nullptr;
    // A record held by value and one held by reference use the same pair of pointers, so the
    // by-reference bit is masked off. The record's own type information gives its size. A smaller
    // record is refused; a larger one passes, and the callers touch only its first size bytes.
    if ((v->vt & ~VT_BYREF) == VT_RECORD) {
        std::uint32_t have = 0;
        if (!v->record.pvRecord || !v->record.pRecInfo || Failed(v->record.pRecInfo->GetSize(&have)) || have < size)
            return nullptr;
        return v->record.pvRecord;
    }
    // Here only the total size in bytes counts and the element type is not looked at. An array
    // held by reference does not qualify, although ByteArrayOf accepts one.
    if ((v->vt & VT_ARRAY) && !(v->vt & VT_BYREF) && v->parray && SafeArrayByteSize(v->parray) >= size) {
        void* data = nullptr;
        // After success the array stays locked, because the returned pointer is valid only while
        // it is. The caller gets the array through locked and has to unlock it; for a record
        // locked stays null, as there is nothing to undo.
        if (Failed(SafeArrayAccessData(v->parray, &data)))
            return nullptr;
        *locked = v->parray;
        return data;
    }
    return nullptr;
}

// Undoes one SafeArrayAccessData at the end of the scope, also when an exception leaves it. A null
// array means nothing is locked, so the guard can be declared before RecordArea decides. Each
// successful access must have exactly one guard.
struct ArrayLock {
    SAFEARRAY* array = nullptr;
    ~ArrayLock()
    {
        if (array)
            SafeArrayUnaccessData(array);
    }
};

// Answer of the record members when RecordArea finds no usable area. It sets error info as Report
// does, but returns the standard E_INVALIDARG in place of a camera code.
HRESULT InvalidArgument()
{
    ErrorInfo info{IID_IQevoraControl, Utf16FromUtf8(kProgId), u"Error: QEV_ERROR"};
    SetErrorInfo(&info);
    return E_INVALIDARG;
}

BSTR Text(const std::string& ansi) { return BstrFromAnsi(ansi); }

// Building blocks for the parameter lists in BuildTable. The position in a list is the index the
// body uses, and the return value counts too: with {I4, RetI4} the camera is a.I4(0) and the
// result a.I4(1). Changing a list therefore means changing its body.
const Param I4{ArgType::I4};
const Param OutI4{ArgType::I4, true};
const Param RetI4{ArgType::I4, false, true};
const Param RetBstr{ArgType::Bstr, false, true};
const Param RetDate{ArgType::Date, false, true};
const Param InBstr{ArgType::Bstr};
const Param InDate{ArgType::Date};
const Param OutI2{ArgType::I2, true};
const Param OutBstr{ArgType::Bstr, true};
const Param OutDate{ArgType::Date, true};
const Param Var{ArgType::Variant};
const Param OptI4{ArgType::I4, false, false, true, 0};

// Shared with callbacks that may outlive a call: lets a posted event find its control,
// or find that it has gone.
struct ControlLink {
    // Held while the destructor clears the pointer and while TakeReference reads it and takes its
    // reference, so the two cannot overlap.
    std::mutex mutex;
    // Not a counted reference: it is set by the constructor and cleared as the first act of the
    // destructor.
    QevoraControl* control = nullptr;
};

// A reference to the linked control, or null when it has gone or is going.
QevoraControl* TakeReference(const std::weak_ptr<ControlLink>& weak);

}  // namespace

// Lives by its COM reference count and deletes itself on the last Release. The table's bodies and
// the manager's callbacks hold its plain address, so the object must never be copied or moved. The
// manager exists from construction until the destructor resets it, which lets the bodies use it
// without a null test.
class QevoraControl final : public IDispatch, public IConnectionPointContainer, public ISupportErrorInfo {
public:
    // Takes over the manager, which must not be null. It has to run on the thread that is to
    // receive the events, because both the poster and home_ are taken from the current thread.
    explicit QevoraControl(std::unique_ptr<CameraManager> manager)
        : manager_(std::move(manager)), events_(*static_cast<IDispatch*>(this), DIID_IQevoraControlEvents),
          propertyNotify_(*static_cast<IDispatch*>(this), IID_IPropertyNotifySink), poster_(CurrentThreadPoster()),
          home_(std::this_thread::get_id()), link_(std::make_shared<ControlLink>())
    {
        link_->control = this;
        ++gLiveControls;
        BuildTable();
    }

    ~QevoraControl()
    {
        {
            // Comes first, so that a posted task running from now on finds null and not a control
            // half taken down. A task that got the lock earlier is turned away by TryAddRef, since
            // the count has already reached zero.
            std::lock_guard lock(link_->mutex);
            link_->control = nullptr;
        }
        // Ends the workers before the sinks go.
        manager_.reset();
        events_.DisconnectAll();
        propertyNotify_.DisconnectAll();
        // Lowered after the workers and sinks are gone, so LiveControls() still counts this
        // control while they are being taken down.
        --gLiveControls;
    }

    // IUnknown
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Each of the three base interfaces has an IUnknown of its own, and COM requires one and
        // the same IUnknown pointer for an object. The IDispatch base is the one used for it,
        // whichever interface the question came through.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IQevoraControl)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_ISupportErrorInfo)
            *object = static_cast<ISupportErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.Increment(); }
    // Used by TakeReference. A plain AddRef could raise the count of a control whose last
    // reference is gone and whose deletion has begun.
    bool TryAddRef() { return refs_.TryIncrement(); }
    ULONG Release() override
    {
        // The count is kept in a local variable, because refs_ no longer exists once the object
        // has been deleted.
        const ULONG n = refs_.Decrement();
        if (!n)
            delete this;
        return n;
    }

    // IDispatch
    HRESULT GetTypeInfoCount(std::uint32_t* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    // No type information is offered, in keeping with the count of 0 above. Clients that bind by
    // name go through GetIDsOfNames, which uses only the table and ignores the interface id and
    // the locale.
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const char16_t** names, std::uint32_t count, LCID, DISPID* ids) override
    {
        return table_.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, std::uint32_t* argErr) override
    {
        // A host that releases the control from an event raised inside this call (or from
        // an event delivered here) must not take it away under the call.
        AddRef();
        // A guard, so that the reference is given back on every way out. Its Release may be the
        // last one and delete the control, so no member may be used after the table's Invoke has
        // returned.
        struct Hold {
            QevoraControl* self;
            ~Hold() { self->Release(); }
        } hold{this};
        // Waiting events are raised before the requested member runs. A call from another thread
        // leaves them queued, because sinks are called on the creating thread. When the host has a
        // posting hook, OnDone queues nothing and this finds an empty list.
        if (std::this_thread::get_id() == home_)
            DeliverWaitingEvents();
        return table_.Invoke(id, flags, params, result, excep, argErr);
    }

    // IConnectionPointContainer
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override
    {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        ConnectionPoint* found = iid == DIID_IQevoraControlEvents ? &events_
                                 : iid == IID_IPropertyNotifySink ? &propertyNotify_
                                                                  : nullptr;
        if (!found)
            return CONNECT_E_NOCONNECTION;
        // The caller receives a counted reference and has to release it. For an unknown interface
        // id the pointer stays null and nothing is counted.
        found->AddRef();
        *point = found;
        return S_OK;
    }

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override { return iid == IID_IQevoraControl ? S_OK : S_FALSE; }

private:
    static void OnProgress(int camera, camera::CameraEntry* entry, void* user)
    {
        // The user pointer is the control's address that InitControl registered. Unlike OnDone,
        // this raises the event at once on whatever thread the manager calls it from. A missing
        // entry is reported as a total of 0.
        auto* self = static_cast<QevoraControl*>(user);
        const std::int32_t total = entry ? entry->transferredTotal.load() : 0;
        self->events_.Fire(kFileProgress, {Variant::I4(camera), Variant::I4(total)});
    }

    // Runs on the worker thread of an asynchronous capture. Sinks are called on the
    // control's own thread only: through the host's hook when it has one, else at the
    // next call into the control on that thread. The control outlives its workers.
    static void OnDone(int camera, void*, void* user)
    {
        auto* self = static_cast<QevoraControl*>(user);
        // Without a hook only the camera number is kept. The event is raised when the client next
        // calls Invoke on the creating thread, and it keeps waiting as long as no such call comes.
        if (!self->poster_) {
            std::lock_guard lock(self->waitingMutex_);
            self->waitingDone_.push_back(camera);
            return;
        }
        // The task holds neither the control's address nor a reference to it. The address could be
        // stale when the host runs the task, and a reference would keep a released control alive
        // until then.
        std::weak_ptr<ControlLink> link = self->link_;
        self->poster_([link, camera, token = TaskToken()] {
            // No lock is held while the sinks run: a sink may release the control, which
            // then goes when the event has been raised.
            if (QevoraControl* control = TakeReference(link)) {
                control->events_.Fire(kCommandDone, {Variant::I4(camera)});
                // Gives back the reference from TakeReference. If the client let go of the control
                // in the meantime, this deletes it, on the thread that runs the task.
                control->Release();
            }
        });
    }

    void DeliverWaitingEvents()
    {
        std::vector<int> cameras;
        {
            // The list is swapped out under the lock and the events are raised without it. A
            // worker can go on queueing, and a sink that calls back into Invoke comes through here
            // again without blocking; it finds only completions that arrived since.
            std::lock_guard lock(waitingMutex_);
            cameras.swap(waitingDone_);
        }
        // Raised in the order of arrival and not merged: two finished captures of camera 1 give
        // two events for camera 1.
        for (int camera : cameras)
            events_.Fire(kCommandDone, {Variant::I4(camera)});
    }

    std::int32_t UseDriveNames() const
    {
        // The setting lives in the manager when that is a ScsiCameraManager, and otherwise in the
        // control's own field. The setter below decides by the same test and the manager is never
        // exchanged, so a value written is the value read back.
        auto* scsi = dynamic_cast<ScsiCameraManager*>(manager_.get());
        return scsi ? scsi->useDriveNames.load() : useDriveNames_.load();
    }
    void SetUseDriveNames(std::int32_t v)
    {
        if (auto* scsi = dynamic_cast<ScsiCameraManager*>(manager_.get()))
            scsi->useDriveNames = v;
        else
            useDriveNames_ = v;
    }

    // Registers an integer property read per camera. The getter is copied into the entry, since
    // the entry is used long after this call. The result is assigned only if the getter returns,
    // so a camera failure leaves it untouched.
    void Get(DISPID id, const char* name, std::function<std::int32_t(CameraManager&, int)> get)
    {
        table_.Add({id, name, DISPATCH_PROPERTYGET, {I4, RetI4}, [this, get](Args& a) {
                        return Camera([&] { a.I4(1) = get(*manager_, a.I4(0)); });
                    }});
    }
    // The counterpart for writing: argument 1 is the new value and there is no result. The value
    // goes to the manager as the client gave it, with no range test here.
    void Put(DISPID id, const char* name, std::function<void(CameraManager&, int, std::int32_t)> put)
    {
        table_.Add({id, name, DISPATCH_PROPERTYPUT, {I4, I4}, [this, put](Args& a) {
                        return Camera([&] { put(*manager_, a.I4(0), a.I4(1)); });
                    }});
    }
    // For actions that take only the camera number and give back nothing but success or failure.
    void Method(DISPID id, const char* name, std::function<void(CameraManager&, int)> run)
    {
        table_.Add({id, name, DISPATCH_METHOD, {I4}, [this, run](Args& a) {
                        return Camera([&] { run(*manager_, a.I4(0)); });
                    }});
    }
    // The camera's bytes go over the client's record: bytes it did not send stay as the
    // client had them, and a failure leaves the record alone.
    template <class Record>
    void GetRecord(DISPID id, const char* name, void (CameraManager::*get)(int, Record&))
    {
        table_.Add({id, name, DISPATCH_METHOD, {I4, Var}, [this, get](Args& a) {
                        ArrayLock lock;
                        // The client's area is settled before the camera is asked, so an
                        // unsuitable argument costs no exchange with the device. The guard is
                        // declared outside Camera() and keeps an array locked until the result has
                        // been copied.
                        void* area = RecordArea(a.Var(1), sizeof(Record), &lock.array);
                        if (!area)
                            return InvalidArgument();
                        return Camera([&] {
                            // The manager works on a local copy that starts with the client's
                            // bytes. If the call throws, the copy back is skipped. Using memcpy
                            // also means that the client's area need not be aligned for the
                            // record, but the record must be a type that may be copied byte by
                            // byte.
                            Record r;
                            std::memcpy(&r, area, sizeof r);
                            ((*manager_).*get)(a.I4(0), r);
                            std::memcpy(area, &r, sizeof r);
                        });
                    }});
    }
    template <class Record>
    void SetRecord(DISPID id, const char* name, void (CameraManager::*set)(int, const Record&))
    {
        table_.Add({id, name, DISPATCH_METHOD, {I4, Var}, [this, set](Args& a) {
                        ArrayLock lock;
                        void* area = RecordArea(a.Var(1), sizeof(Record), &lock.array);
                        if (!area)
                            return InvalidArgument();
                        // The bytes are taken over before the camera is called, and the client's
                        // area is only read. An array stays locked until the call has finished,
                        // because the guard belongs to the whole body.
                        Record r;
                        std::memcpy(&r, area, sizeof r);
                        return Camera([&] { ((*manager_).*set)(a.I4(0), r); });
                    }});
    }
    // Registers a member that fills a client's byte array. Its arguments are the camera, the
    // number of bytes wanted and the array.
    void Receive(DISPID id, const char* name, std::size_t (CameraManager::*receive)(int, std::span<std::uint8_t>))
    {
        table_.Add({id, name, DISPATCH_METHOD, {I4, I4, Var}, [this, receive](Args& a) {
                        SAFEARRAY* array = ByteArrayOf(a.Var(2));
                        // Without a byte array to fill, the member succeeds and the camera is not
                        // asked for anything.
                        if (!array)
                            return S_OK;
                        // A negative count becomes 0 before the cast, which would turn -1 into an
                        // enormous size. The array's own size is the other limit: 5000 wanted with
                        // an array of 4096 gives 4096, and 1000 wanted gives 1000.
                        const std::size_t wanted = static_cast<std::size_t>(std::max<std::int32_t>(a.I4(1), 0));
                        const std::size_t size = std::min<std::size_t>(wanted, SafeArrayByteSize(array));
                        void* data = nullptr;
                        if (Failed(SafeArrayAccessData(array, &data)))
                            return E_UNEXPECTED;
                        // Created only after the access has succeeded, so that the failure return
                        // above does not unlock an array that was never locked.
                        ArrayLock lock{array};
                        // The manager writes straight into the client's array, with no copy in
                        // between as in GetRecord. The number of bytes it returns is dropped, so
                        // the client has to learn the length in another way, such as PropPicSize.
                        return Camera([&] {
                            ((*manager_).*receive)(a.I4(0), std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), size));
                        });
                    }});
    }

    void BuildTable();

    RefCount refs_;
    // Its workers call back with this control's plain address, so the destructor resets it while
    // the other members still exist.
    std::unique_ptr<CameraManager> manager_;
    ConnectionPoint events_;
    ConnectionPoint propertyNotify_;
    // Empty when the creating thread has no hook; OnDone decides by that between posting and
    // queueing.
    Poster poster_;
    std::thread::id home_;  // the thread that created the control
    // The control keeps the link alive and posted tasks hold weak pointers to it, so their lock()
    // fails once the control is gone.
    std::shared_ptr<ControlLink> link_;
    // Guards waitingDone_ between the workers and the creating thread, and is not held while an
    // event is raised.
    std::mutex waitingMutex_;
    std::vector<int> waitingDone_;  // CommandDone events waiting for the control's thread
    DispatchTable table_;
    std::atomic<std::int32_t> useDriveNames_{0};
};

namespace {
QevoraControl* TakeReference(const std::weak_ptr<ControlLink>& weak)
{
    // There are two ways to find the control gone: the link itself has been freed, or it still
    // exists with a null pointer because the destructor has begun.
    auto link = weak.lock();
    if (!link)
        return nullptr;
    // While this lock is held the destructor cannot get past its first step, so the object is
    // still whole when TryAddRef touches its count. The guard is declared after link and so is
    // released before the mutex can be freed.
    std::lock_guard lock(link->mutex);
    return link->control && link->control->TryAddRef() ? link->control : nullptr;
}
}  // namespace

// Runs once, from the constructor. The ids and names are what clients bind to, so an existing pair
// must keep its meaning. The bodies capture this, which is sound because the table is a member and
// goes with the control.
void QevoraControl::BuildTable()
{
    using M = CameraManager;
    auto& t = table_;

    t.Add({0x1, "InitControl", DISPATCH_METHOD, {RetI4}, [this](Args& a) {
               // A failed start is reported in the return value while the call itself succeeds: 0
               // is the starting value, a CameraError gives its code, and any other exception
               // gives TransportInitFailed.
               int status = 0;
               try {
                   status = manager_->InitTransport();
               } catch (const CameraError& e) {
                   status = e.code();
               } catch (...) {
                   status = camera::lib::TransportInitFailed;
               }
               a.I4(0) = status;
               // Registered even when the transport did not start. Slot 0 is for completion and
               // slot 1 for progress. The functions travel as void pointers, so the compiler
               // cannot check their signatures; they have to match what the protocol calls. The
               // last argument comes back as user.
               manager_->protocol().SetCallback(0, reinterpret_cast<void*>(&OnDone), this);
               manager_->protocol().SetCallback(1, reinterpret_cast<void*>(&OnProgress), this);
               return S_OK;
           }});
    // Does not go through Camera(), because its failures are described differently:
    // MapAsSystemError words even code 26 as a DeviceIoControl error, where MapCameraError would
    // report not connected.
    t.Add({0x2, "PropCameraCount", DISPATCH_PROPERTYGET, {RetI4}, [this](Args& a) {
               try {
                   a.I4(0) = manager_->EnumerateCameras();
                   return S_OK;
               } catch (const CameraError& e) {
                   return Report(MapAsSystemError(e.code()));
               } catch (const std::bad_alloc&) {
                   return E_OUTOFMEMORY;
               } catch (...) {
                   return E_FAIL;
               }
           }});
    t.Add({0x3, "PropConnectCamera", DISPATCH_PROPERTYGET, {I4, RetBstr}, [this](Args& a) {
               // Despite the member's name, the body only asks the manager for the model name.
               // Opening a camera is the work of Connect.
               return Camera([&] { a.SetText(1, Text(manager_->ModelName(a.I4(0)))); });
           }});
    t.Add({0x4, "PropCancel", DISPATCH_PROPERTYPUT, {I4, I4}, [this](Args& a) {
               try {
                   manager_->SetCancel(a.I4(0), a.I4(1));
               } catch (...) {
                   // An unknown camera has no flag to set; the member does not fail.
               }
               return S_OK;
           }});
    Get(0x5, "PropPicCount", [](M& m, int n) { return m.PropPicCount(n); });
    Get(0x6, "PropRemainCount", [](M& m, int n) { return m.PropRemainCount(n); });
    t.Add({0x7, "PropCameraTime", DISPATCH_PROPERTYGET, {I4, RetDate}, [this](Args& a) {
               std::int32_t seconds = 0;
               // The reading and the conversion fail in different ways: a camera failure comes
               // back with its description, a time that cannot be converted as a bare E_FAIL.
               HRESULT hr = Camera([&] { seconds = manager_->PropCameraTime(a.I4(0)); });
               if (Failed(hr))
                   return hr;
               const auto date = CameraTimeToDate(seconds);
               if (!date)
                   return E_FAIL;
               a.Date(1) = *date;
               return S_OK;
           }});
    t.Add({0x7, "PropCameraTime", DISPATCH_PROPERTYPUT, {I4, InDate}, [this](Args& a) {
               // Converted before the camera is called, so a date that cannot be represented is
               // refused with nothing sent. An odd second is lowered: 12:00:31 sets 12:00:30.
               const auto seconds = DateToCameraTime(a.Date(1));
               if (!seconds)
                   return E_FAIL;
               return Camera([&] { manager_->PropCameraTime(a.I4(0), *seconds); });
           }});
    // A property that can be read and written has two entries under one id, told apart by the get
    // or put flag. Both bodies use the same manager name, and the number of arguments selects the
    // overload.
    Get(0x8, "PropPowerSaveCamera", [](M& m, int n) { return m.PropPowerSaveCamera(n); });
    Put(0x8, "PropPowerSaveCamera", [](M& m, int n, std::int32_t v) { m.PropPowerSaveCamera(n, v); });
    Get(0x9, "PropPowerSaveHost", [](M& m, int n) { return m.PropPowerSaveHost(n); });
    Put(0x9, "PropPowerSaveHost", [](M& m, int n, std::int32_t v) { m.PropPowerSaveHost(n, v); });
    Get(0xA, "PropPowerSaveLCD", [](M& m, int n) { return m.PropPowerSaveLCD(n); });
    Put(0xA, "PropPowerSaveLCD", [](M& m, int n, std::int32_t v) { m.PropPowerSaveLCD(n, v); });
    Get(0xB, "PropTimeFormat", [](M& m, int n) { return m.PropTimeFormat(n); });
    Put(0xB, "PropTimeFormat", [](M& m, int n, std::int32_t v) { m.PropTimeFormat(n, v); });
    Get(0xC, "PropLCDBrightness", [](M& m, int n) { return m.PropLCDBrightness(n); });
    Put(0xC, "PropLCDBrightness", [](M& m, int n, std::int32_t v) { m.PropLCDBrightness(n, v); });
    // Can be written but not read, like PropCancel, PropLed and PropFolderNo: there is no get
    // entry under its id.
    Put(0xD, "PropCurrentPicture", [](M& m, int n, std::int32_t v) { m.PropCurrentPicture(n, v); });
    Get(0xE, "PropOpticalZoom", [](M& m, int n) { return m.PropOpticalZoom(n); });
    Put(0xE, "PropOpticalZoom", [](M& m, int n, std::int32_t v) { m.PropOpticalZoom(n, v); });
    Get(0xF, "PropElectricZoom", [](M& m, int n) { return m.PropElectricZoom(n); });
    Put(0xF, "PropElectricZoom", [](M& m, int n, std::int32_t v) { m.PropElectricZoom(n, v); });
    Get(0x10, "PropFocusMode", [](M& m, int n) { return m.PropFocusMode(n); });
    Put(0x10, "PropFocusMode", [](M& m, int n, std::int32_t v) { m.PropFocusMode(n, v); });
    Get(0x11, "PropFlash", [](M& m, int n) { return m.PropFlash(n); });
    Put(0x11, "PropFlash", [](M& m, int n, std::int32_t v) { m.PropFlash(n, v); });
    Get(0x12, "PropResolution", [](M& m, int n) { return m.PropResolution(n); });
    Put(0x12, "PropResolution", [](M& m, int n, std::int32_t v) { m.PropResolution(n, v); });
    Put(0x13, "PropLed", [](M& m, int n, std::int32_t v) { m.PropLed(n, v); });
    Get(0x14, "PropWhiteBalance", [](M& m, int n) { return m.PropWhiteBalance(n); });
    Put(0x14, "PropWhiteBalance", [](M& m, int n, std::int32_t v) { m.PropWhiteBalance(n, v); });
    Get(0x15, "PropExpoBias", [](M& m, int n) { return m.PropExpoBias(n); });
    Put(0x15, "PropExpoBias", [](M& m, int n, std::int32_t v) { m.PropExpoBias(n, v); });
    Get(0x16, "PropMetering", [](M& m, int n) { return m.PropMetering(n); });
    Put(0x16, "PropMetering", [](M& m, int n, std::int32_t v) { m.PropMetering(n, v); });
    Get(0x17, "PropIsoSpeed", [](M& m, int n) { return m.PropIsoSpeed(n); });
    Put(0x17, "PropIsoSpeed", [](M& m, int n, std::int32_t v) { m.PropIsoSpeed(n, v); });
    Get(0x18, "PropFocusPosition", [](M& m, int n) { return m.PropFocusPosition(n); });
    Put(0x18, "PropFocusPosition", [](M& m, int n, std::int32_t v) { m.PropFocusPosition(n, v); });
    Get(0x19, "PropIndexSize", [](M& m, int n) { return m.PropIndexSize(n); });
    Get(0x1A, "PropPicSize", [](M& m, int n) { return m.PropPicSize(n); });
    Get(0x1B, "PropProtect", [](M& m, int n) { return m.PropProtect(n); });
    Put(0x1B, "PropProtect", [](M& m, int n, std::int32_t v) { m.PropProtect(n, v); });
    t.Add({0x1C, "PropFileName", DISPATCH_PROPERTYGET, {I4, RetBstr}, [this](Args& a) {
               return Camera([&] { a.SetText(1, Text(manager_->PropFileName(a.I4(0)))); });
           }});
    Get(0x1D, "PropFolderCount", [](M& m, int n) { return m.PropFolderCount(n); });
    Put(0x1E, "PropFolderNo", [](M& m, int n, std::int32_t v) { m.PropFolderNo(n, v); });
    t.Add({0x1F, "PropFolderName", DISPATCH_PROPERTYGET, {I4, RetBstr}, [this](Args& a) {
               return Camera([&] { a.SetText(1, Text(manager_->PropFolderName(a.I4(0)))); });
           }});
    t.Add({0x1F, "PropFolderName", DISPATCH_PROPERTYPUT, {I4, InBstr}, [this](Args& a) {
               // The text is converted inside Camera(), so running out of memory there becomes
               // E_OUTOFMEMORY as well.
               return Camera([&] { manager_->PropFolderName(a.I4(0), AnsiFromBstr(a.Text(1))); });
           }});
    t.Add({0x20, "Connect", DISPATCH_METHOD, {I4, RetI4}, [this](Args& a) {
               // The outcome is a status in the return value and the call itself always succeeds:
               // 0 for an opened camera, 26 for not connected and 255 for anything else. EACCES,
               // for example, gives 255. The 26 is the number ErrorReport also uses for not
               // connected.
               int result = 255;
               try {
                   // A device file that is gone (its node removed, or left without a device)
                   // reads as not connected.
                   const int error = manager_->OpenCamera(a.I4(0));
                   result = error == 0 ? 0 : (error == ENOENT || error == ENXIO || error == ENODEV) ? 26 : 255;
               } catch (...) {
                   result = 255;
               }
               a.I4(1) = result;
               return S_OK;
           }});
    t.Add({0x21, "DisConnect", DISPATCH_METHOD, {I4}, [this](Args& a) {
               try {
                   // Unlike Connect this has no return value, so a nonzero result or an exception
                   // becomes E_FAIL, without a description.
                   return manager_->CloseCamera(a.I4(0)) == 0 ? S_OK : E_FAIL;
               } catch (...) {
                   return E_FAIL;
               }
           }});
    Receive(0x22, "GetIndex", &M::GetIndex);
    Receive(0x23, "GetPicture", &M::GetPicture);
    t.Add({0x24, "UploadPicture", DISPATCH_METHOD, {I4, I4, Var}, [](Args&) { return S_OK; }});
    Receive(0x25, "GetPreview", &M::GetPreview);
    Method(0x26, "ErasePicture", [](M& m, int n) { m.ErasePicture(n); });
    Method(0x27, "EraseAll", [](M& m, int n) { m.EraseAll(n); });
    Method(0x28, "EraseLast", [](M& m, int n) { m.EraseLast(n); });
    t.Add({0x29, "Preview", DISPATCH_METHOD, {I4, OptI4, RetI4}, [this](Args& a) {
               // Always synchronous, whatever bImmediate says.
               return Camera([&] {
                   // The 0 is written only after the preview has returned normally; a failure is
                   // reported through the HRESULT instead.
                   manager_->Preview(a.I4(0), false);
                   a.I4(2) = 0;
               });
           }});
    t.Add({0x2A, "Capture", DISPATCH_METHOD, {I4, OptI4, RetI4}, [this](Args& a) {
               // The second argument is reduced to a bool, so 1 and automation's true value, -1,
               // mean the same. When it is left out, its default of 0 passes false.
               return Camera([&] { a.I4(2) = static_cast<std::int32_t>(manager_->Capture(a.I4(0), a.I4(1) != 0)); });
           }});
    t.Add({0x2B, "SetLcdMode", DISPATCH_METHOD, {I4, I4}, [this](Args& a) {
               return Camera([&] { manager_->SetLcdMode(a.I4(0), a.I4(1)); });
           }});
    t.Add({0x2C, "PropCameraID", DISPATCH_PROPERTYGET, {I4, RetBstr}, [this](Args& a) {
               return Camera([&] { a.SetText(1, Text(manager_->PropCameraID(a.I4(0)))); });
           }});
    t.Add({0x2C, "PropCameraID", DISPATCH_PROPERTYPUT, {I4, InBstr}, [this](Args& a) {
               return Camera([&] { manager_->PropCameraID(a.I4(0), AnsiFromBstr(a.Text(1))); });
           }});
    // The record type fixes how many bytes the client must provide. The bytes are copied
    // unconverted, so the client's declaration has to have the same layout as the structure named
    // here.
    GetRecord<camera::QevCustomValue>(0x2D, "GetCustomValue", &M::GetCustomValue);
    SetRecord<camera::QevCustomValue>(0x2E, "SetCustomValue", &M::SetCustomValue);
    GetRecord<camera::QevCaptureProp>(0x2F, "GetCaptureProp", &M::GetCaptureProp);
    SetRecord<camera::QevCaptureProp>(0x30, "SetCaptureProp", &M::SetCaptureProp);
    GetRecord<camera::QevCameraProp>(0x31, "GetCameraProp", &M::GetCameraProp);
    GetRecord<camera::QevPictureProp>(0x32, "GetPictureProp", &M::GetPictureProp);
    GetRecord<camera::QevPicTagProp>(0x33, "GetPicTagProp", &M::GetPicTagProp);
    GetRecord<camera::QevMemoryProp>(0x34, "GetMemoryProp", &M::GetMemoryProp);
    GetRecord<camera::QevFolderProp>(0x35, "GetFolderProp", &M::GetFolderProp);
    GetRecord<camera::QevExposureProp>(0x36, "GetExposureProp", &M::GetExposureProp);
    SetRecord<camera::QevExposureProp>(0x37, "SetExposureProp", &M::SetExposureProp);
    // Takes no camera number: the setting applies to the control as a whole. Neither reading nor
    // writing it contacts a camera.
    t.Add({0x38, "UseDriveNames", DISPATCH_PROPERTYGET, {RetI4}, [this](Args& a) {
               a.I4(0) = UseDriveNames();
               return S_OK;
           }});
    t.Add({0x38, "UseDriveNames", DISPATCH_PROPERTYPUT, {I4}, [this](Args& a) {
               SetUseDriveNames(a.I4(0));
               return S_OK;
           }});
    t.Add({0x39, "CameraReady", DISPATCH_PROPERTYGET, {I4, RetI4}, [this](Args& a) {
               // A query that throws reads as 0, the same as a camera that is not ready, so a
               // client can poll this without handling errors.
               try {
                   a.I4(1) = manager_->CameraReady(a.I4(0)) ? 1 : 0;
               } catch (...) {
                   a.I4(1) = 0;
               }
               return S_OK;
           }});

    // Scalar forms of the record members.
    t.Add({0x45, "SetCustomValue3", DISPATCH_METHOD, std::vector<Param>(14, I4), [this](Args& a) {
               // Zeroed first, so that a field without an argument goes out as 0 and not as
               // leftover memory. The fourteen arguments are the camera and thirteen values.
               camera::QevCustomValue r{};
               r.nFlashMode = a.I4(1);
               r.nSpotMacro = a.I4(2);
               r.nFocal_length_numerator = a.I4(3);
               // The scalar form has no argument for denominators, so focal length, aperture and
               // exposure bias are given in tenths: 74 means 7.4, 28 means 2.8 and -5 means -0.5.
               r.nFocal_length_denominator = 10;
               r.nAperture_numerator = a.I4(4);
               r.nAperture_denominator = 10;
               r.nExposureTime = a.I4(5);
               r.nExpoBias_numerator = a.I4(6);
               r.nExpoBias_denominator = 10;
               r.nFocusMode = a.I4(7);
               r.nWhiteBalanceMode = a.I4(8);
               r.nIsoMode = a.I4(9);
               r.nEZoom = a.I4(10);
               r.nFunctionMode = a.I4(11);
               r.nResolutionMode = a.I4(12);
               r.nProgramMode = a.I4(13);
               return Camera([&] { manager_->SetCustomValue(a.I4(0), r); });
           }});
    {
        // The camera, then thirteen results in the order in which SetCustomValue3 takes them. The
        // denominators are not handed out; a client that needs them has to use GetCustomValue.
        std::vector<Param> p(1, I4);
        p.insert(p.end(), 13, OutI4);
        t.Add({0x46, "GetCustomValue3", DISPATCH_METHOD, p, [this](Args& a) {
                   return Camera([&] {
                       const auto r = manager_->GetCustomValue(a.I4(0));
                       const std::int32_t v[13] = {r.nFlashMode, r.nSpotMacro, r.nFocal_length_numerator,
                                                   r.nAperture_numerator, r.nExposureTime, r.nExpoBias_numerator,
                                                   r.nFocusMode, r.nWhiteBalanceMode, r.nIsoMode, r.nEZoom,
                                                   r.nFunctionMode, r.nResolutionMode, r.nProgramMode};
                       // Shifted by one because argument 0 is the camera: v[0] goes to argument 1
                       // and v[12] to argument 13. The array's order therefore has to follow the
                       // parameter list.
                       for (std::size_t i = 0; i < 13; ++i)
                           a.I4(i + 1) = v[i];
                   });
               }});
    }
    t.Add({0x47, "GetCaptureProp3", DISPATCH_METHOD, {I4, OutI4, OutI4, OutI4, OutI4, OutI4, OutI4}, [this](Args& a) {
               return Camera([&] {
                   // The whole record is read before the first result is assigned, so a failing
                   // camera leaves all six results as they were. The other scalar getters work the
                   // same way.
                   const auto r = manager_->GetCaptureProp(a.I4(0));
                   a.I4(1) = r.take_mode;
                   a.I4(2) = r.continuous_number;
                   a.I4(3) = r.continuous_time;
                   a.I4(4) = r.external_flash_mode;
                   a.I4(5) = r.continuous_max_number;
                   a.I4(6) = r.continuous_min_time;
               });
           }});
    t.Add({0x48, "SetCaptureProp3", DISPATCH_METHOD, {I4, I4, I4, I4, I4}, [this](Args& a) {
               // There are no arguments for continuous_max_number and continuous_min_time, which
               // GetCaptureProp3 does return; they go out as 0 from this initialisation.
               camera::QevCaptureProp r{};
               r.take_mode = static_cast<camera::QevCaptureMode>(a.I4(1));
               r.continuous_number = a.I4(2);
               r.continuous_time = a.I4(3);
               r.external_flash_mode = a.I4(4);
               return Camera([&] { manager_->SetCaptureProp(a.I4(0), r); });
           }});
    t.Add({0x49, "GetCameraProp3", DISPATCH_METHOD, {I4, OutI4, OutI4, OutI4, OutI4, OutI2, OutI4, OutI4}, [this](Args& a) {
               return Camera([&] {
                   const auto r = manager_->GetCameraProp(a.I4(0));
                   a.I4(1) = r.res_select;
                   a.I4(2) = r.flash_ctl;
                   a.I4(3) = r.picture_count;
                   a.I4(4) = r.remaining_count;
                   // The one 16-bit result among these members: OutI2 in the list and a.I2 here
                   // belong together and have to change together.
                   a.I2(5) = r.battery_status;
                   a.I4(6) = r.extnal_remaining_count;
                   a.I4(7) = r.extnal_m_count;
               });
           }});
    t.Add({0x4A, "GetPictureProp3", DISPATCH_METHOD, {I4, OutI4, OutI4, OutI4, OutI4, OutDate, OutI4}, [this](Args& a) {
               return Camera([&] {
                   const auto r = manager_->GetPictureProp(a.I4(0));
                   a.I4(1) = r.picture_size;
                   a.I4(2) = r.thumbnail_size;
                   a.I4(3) = r.audio_size;
                   a.I4(4) = r.protect_mode;
                   // If the conversion refuses, the date is left unassigned while the other
                   // results are still set. A negative time does not refuse but gives 0.0, which a
                   // client sees as 30 December 1899.
                   if (auto d = CameraTimeToDate(r.time_val))
                       a.Date(5) = *d;
                   a.I4(6) = r.taken_mode;
               });
           }});
    t.Add({0x4B, "GetPicTagProp3", DISPATCH_METHOD,
           {I4, OutI4, OutI4, OutI4, OutI4, OutBstr, OutI4, OutI4, OutI4, OutI4, OutI4}, [this](Args& a) {
               return Camera([&] {
                   const auto r = manager_->GetPicTagProp(a.I4(0));
                   a.I4(1) = r.image_orientation;
                   a.I4(2) = r.Exposure_Time.nNumerator;
                   // The exposure time comes with both parts of its fraction. F-number, exposure
                   // bias and focal length give only the numerator, so their scale has to be taken
                   // from the full record of GetPicTagProp.
                   a.I4(3) = r.Exposure_Time.nDenominator;
                   a.I4(4) = r.F_Number.nNumerator;
                   // Passed on as the camera's own text and not converted to a DATE, unlike the
                   // time in GetPictureProp3.
                   a.SetText(5, Text(camera::FieldText(r.date_time)));
                   a.I4(6) = r.Exposure_Bias.nNumerator;
                   a.I4(7) = r.metering_mode;
                   a.I4(8) = r.light_source;
                   a.I4(9) = r.FLASH_USED;
                   a.I4(10) = r.Focal_Length.nNumerator;
               });
           }});
    t.Add({0x4C, "GetMemoryProp3", DISPATCH_METHOD, {I4, OutI4, OutBstr, OutBstr, OutI4, OutI4}, [this](Args& a) {
               return Camera([&] {
                   const auto r = manager_->GetMemoryProp(a.I4(0));
                   a.I4(1) = r.card_type;
                   a.SetText(2, Text(camera::FieldText(r.manufacture_name)));
                   a.SetText(3, Text(camera::FieldText(r.card_name)));
                   a.I4(4) = r.memory_size;
                   a.I4(5) = r.memory_free;
               });
           }});
    t.Add({0x4D, "GetFolderProp3", DISPATCH_METHOD, {I4, OutBstr, OutI4, OutDate}, [this](Args& a) {
               return Camera([&] {
                   const auto r = manager_->GetFolderProp(a.I4(0));
                   a.SetText(1, Text(camera::FieldText(r.folder_name)));
                   a.I4(2) = r.folder_attribution;
                   // Follows the same rule as the picture's date: a refused conversion leaves
                   // argument 3 unassigned, and the name and attribute stand.
                   if (auto d = CameraTimeToDate(r.folder_time_val))
                       a.Date(3) = *d;
               });
           }});
    t.Add({0x4E, "GetExposureProp3", DISPATCH_METHOD, {I4, OutI4, OutI4, OutI4}, [this](Args& a) {
               return Camera([&] {
                   const auto r = manager_->GetExposureProp(a.I4(0));
                   a.I4(1) = r.program_mode;
                   // Handed out as it is, without its denominator. SetExposureProp3 puts 10 under
                   // the value it takes, so a number read here fits there only if the camera also
                   // counts in tenths.
                   a.I4(2) = r.aperture_number_numerator;
                   a.I4(3) = r.Exposure_Time;
               });
           }});
    t.Add({0x4F, "SetExposureProp3", DISPATCH_METHOD, {I4, I4, I4, I4}, [this](Args& a) {
               camera::QevExposureProp r{};
               r.program_mode = static_cast<camera::QevExposureMode>(a.I4(1));
               r.aperture_number_numerator = a.I4(2);
               // The aperture is given in tenths, as in SetCustomValue3: 56 means 5.6.
               r.aperture_number_denominator = 10;
               r.Exposure_Time = a.I4(3);
               r.em_option_1 = 0;
               return Camera([&] { manager_->SetExposureProp(a.I4(0), r); });
           }});
}

void SetManagerFactory(ManagerFactory factory)
{
    // Affects only controls created afterwards; existing ones keep their manager. An empty factory
    // brings back DefaultManager.
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(factory);
}

HRESULT CreateQevoraControl(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    std::unique_ptr<CameraManager> manager;
    try {
        ManagerFactory factory;
        {
            // The factory is copied under the lock and called outside it, so a slow one does not
            // hold up other threads and one that calls SetManagerFactory does not block itself.
            std::lock_guard lock(gFactoryMutex);
            factory = gFactory;
        }
        manager = factory ? factory() : DefaultManager();
    } catch (const CameraError& e) {
        // Only the code is returned here and no error info is set. Code 26, for example, gives
        // 0x8004001A.
        return MakeHr(0x80040000u + static_cast<std::uint32_t>(e.code()));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    // A factory may return null. It is refused here, because the control uses its manager without
    // testing it.
    if (!manager)
        return E_FAIL;
    auto* control = new (std::nothrow) QevoraControl(std::move(manager));
    if (!control)
        return E_OUTOFMEMORY;
    const HRESULT hr = control->QueryInterface(iid, object);
    // Gives up the reference the control was created with. After success the caller's reference
    // from QueryInterface remains; for an unsupported interface id this was the last one, and the
    // control is deleted.
    control->Release();
    return hr;
}

// To be read together with LiveTasks(): a posted task can outlive its control, so a count of 0
// here does not by itself mean that the module's code is no longer needed.
long LiveControls() { return gLiveControls.load(); }

long LiveTasks() { return gLiveTasks.load(); }

}  // namespace vt::qevora

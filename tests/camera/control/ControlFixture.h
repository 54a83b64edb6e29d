/*
 * Supplies the event sink and the fixture on which the control's tests are built. ControlTest
 * registers the module in a temporary hive, installs a factory that puts the manager over
 * simulated devices, and calls the control by dispatch ID. Tasks that the control posts to its
 * thread wait in a queue under postMutex until a test runs them with RunPostedUntil. TearDown
 * releases the control before it clears the hook and the factory.
 */
#pragma once
// A control created by its ProgID through the registry and dlopen, the way the program
// creates it, over simulated cameras attached to its discovery.

#include "FakeDevices.h"
#include "SimCamera.h"
#include "com/Client.h"
#include "com/Connection.h"
#include "com/Server.h"
#include "control/QevoraControl.h"
#include "control/ScsiCameraManager.h"
#include "registry/Registry.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace vt::test {

// Sink that records events; thread-safe so that a worker thread may call it. A test may
// also act on each event.
class EventSink final : public com::IDispatch {
public:
    // The event interface gets the same IDispatch pointer as the others, because events arrive
    // through Invoke.
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == qevora::DIID_IQevoraControlEvents) {
            *object = static_cast<com::IDispatch*>(this);
            AddRef();
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // Fixed counts: a sink lives on a test's stack and must not be deleted by Release. The count
    // does not keep it alive, so a test unadvises it before it leaves scope.
    com::ULONG AddRef() override { return 2; }
    com::ULONG Release() override { return 1; }
    com::HRESULT GetTypeInfoCount(std::uint32_t* n) override { *n = 0; return com::S_OK; }
    com::HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(const com::IID&, const char16_t**, std::uint32_t, com::LCID, com::DISPID*) override
    {
        return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t, com::DISPPARAMS* p, com::VARIANT*,
                        com::EXCEPINFO*, std::uint32_t*) override
    {
        // Automation passes arguments last first, so the loop runs backwards: rgvarg {4000, 0} is
        // recorded as {0, 4000}. An argument of another type becomes -999, which makes a
        // comparison fail.
        std::vector<std::int32_t> args;
        for (std::uint32_t i = p->cArgs; i-- > 0;)
            args.push_back(p->rgvarg[i].vt == com::VT_I4 ? p->rgvarg[i].lVal : -999);
        {
            std::lock_guard lock(mutex);
            events.push_back({id, args, std::this_thread::get_id()});
        }
        if (handler)
            handler(id, args);
        return com::S_OK;
    }
    // Runs after each event is recorded, with no lock held (it may call the control).
    std::function<void(com::DISPID, const std::vector<std::int32_t>&)> handler;
    struct Event {
        com::DISPID id;
        std::vector<std::int32_t> args;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Event> events;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reg::SetMachineFolder(MakeTempDir("program"));
        ASSERT_EQ(com::RegisterServer(Module()), com::S_OK);
        // One value holds several models separated by a comma. The control later reports the
        // entry, SIMCAM-1, and not the camera's longer text.
        reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Korvell\\Qev\\SupportedCamera", "Type_S", "SIMCAM-1,OTHER-9");
        cam = std::make_shared<SimCamera>(true, "SIMCAM-1 ZOOM");
        devices.paths = {"/dev/sg0", "/dev/sg1", "/dev/sg2"};
        devices.cameras["/dev/sg0"] = std::make_shared<SimCamera>(true, "DISK DRIVE");
        devices.cameras["/dev/sg1"] = cam;
        // The source works on the fixture's own devices, so a test can remove a camera or add an
        // open error after the control has been created.
        qevora::SetManagerFactory([this] {
            return std::make_unique<qevora::ScsiCameraManager>(std::make_unique<camera::ScsiTransport>(7),
                                                               std::make_unique<FakeDeviceSource>(devices));
        });
        // May be called from a worker thread, hence the lock and the wake-up for RunPostedUntil.
        com::SetThreadPoster([this](com::Task t) {
            std::lock_guard lock(postMutex);
            posted.push_back(std::move(t));
            postChanged.notify_all();
        });
        ASSERT_EQ(com::CreateInstanceByProgId("Qevora.QevoraControl.1", com::IID_IDispatch, control.PutVoid()), com::S_OK);
    }
    void TearDown() override
    {
        control.Reset();
        com::SetThreadPoster({});
        qevora::SetManagerFactory({});
    }

    // Set by the build for this test; without it the registration fails the test.
public:
    static std::filesystem::path Module()
    {
        const char* module = std::getenv("VT_QEVORA_MODULE");
        return module ? module : "";
    }

protected:
    com::CallResult Call(com::DISPID id, std::uint16_t flags, std::vector<com::Variant> args = {})
    {
        return com::Invoke(control.Get(), id, flags, std::move(args));
    }
    com::CallResult Method(com::DISPID id, std::vector<com::Variant> args = {}) { return Call(id, com::DISPATCH_METHOD, std::move(args)); }
    com::CallResult Get(com::DISPID id, std::vector<com::Variant> args = {}) { return Call(id, com::DISPATCH_PROPERTYGET, std::move(args)); }
    com::CallResult Put(com::DISPID id, std::vector<com::Variant> args) { return Call(id, com::DISPATCH_PROPERTYPUT, std::move(args)); }

    // InitControl, count, connect camera 0.
    void Ready()
    {
        // The order matters: the count in 0x2 builds the list that 0x20 indexes. A failing ASSERT
        // leaves this helper only, not the test that called it.
        ASSERT_EQ(Method(0x1).value.lVal, 0);
        ASSERT_EQ(Get(0x2).value.lVal, 1);
        ASSERT_EQ(Method(0x20, {com::Variant::I4(0)}).value.lVal, 0);
        cam->ClearTrace();
    }

    // Runs the tasks posted to this thread until `done` holds (waits for posts, no sleep).
    template <class Pred>
    void RunPostedUntil(Pred done)
    {
        // The predicate runs with postMutex held, so it must not post. The task runs with the
        // mutex released, because a task that posts again would otherwise deadlock. If nothing is
        // ever posted, the wait does not end.
        std::unique_lock lock(postMutex);
        while (!done()) {
            postChanged.wait(lock, [&] { return !posted.empty(); });
            auto task = std::move(posted.front());
            posted.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    FakeDevices devices;
    std::shared_ptr<SimCamera> cam;
    com::ComPtr<com::IDispatch> control;
    std::mutex postMutex;
    std::condition_variable postChanged;
    std::deque<com::Task> posted;
};

}  // namespace vt::test

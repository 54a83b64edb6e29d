// A host that re-enters the control from its events, releases it from them, or leaves it
// without a hook for its thread; and what keeps the module loaded.

#include "ControlFixture.h"
#include "camera/protocol/CameraError.h"

#include <chrono>
#include <cstring>

using namespace vt::test;
using com::MakeHr;
using com::Variant;
namespace camera = vt::camera;

// Returns S_OK when the module may be unloaded and S_FALSE while something still needs it.
extern "C" com::HRESULT DllCanUnloadNow();

namespace {

// Builds a one-dimensional byte array with lower bound 0. A fill value other than zero lets a test
// tell the bytes the control wrote from those it left alone.
Variant ByteArray(std::uint32_t size, std::uint8_t fill = 0)
{
    Variant v = Variant::Array(com::SafeArrayCreateVector(com::VT_UI1, 0, size));
    std::memset(v.parray->pvData, fill, size);
    return v;
}

// Adds an event sink and a way to replace the control to the common fixture. Handlers set on the
// sink run inside the control's own event calls, which is how the tests re-enter or release it at
// a chosen moment.
class ReentrancyTest : public ControlTest {
protected:
    // Connects the sink; the host keeps no reference of the control for it.
    void Advise(com::IDispatch* sink)
    {
        // The ASSERT macros return from the function they stand in, so this helper has to return
        // void. The cookie is not kept, so the tests have no means to end the connection by
        // itself.
        com::ComPtr<com::IConnectionPoint> point;
        auto container = control.As<com::IConnectionPointContainer>(com::IID_IConnectionPointContainer);
        ASSERT_EQ(container->FindConnectionPoint(vt::qevora::DIID_IQevoraControlEvents, point.Put()), com::S_OK);
        std::uint32_t cookie = 0;
        ASSERT_EQ(point->Advise(sink, &cookie), com::S_OK);
    }
    // A new control, created while the given hook (or none) is this thread's.
    void Recreate(com::Poster poster)
    {
        // The old control goes before the hook changes, and the new one is created with the new
        // hook already in place. Connections made to the old control do not carry over, so Ready
        // and Advise belong after this call.
        control.Reset();
        com::SetThreadPoster(std::move(poster));
        ASSERT_EQ(com::CreateInstanceByProgId("Qevora.QevoraControl.1", com::IID_IDispatch, control.PutVoid()), com::S_OK);
    }

    // Outlives the control, which holds it until it goes.
    EventSink sink;
};

// A manager whose count of cameras fails.
class FailingCount final : public vt::qevora::ScsiCameraManager {
public:
    // The base gets a working transport and device source, so the count is the one operation that
    // behaves differently.
    FailingCount(camera::CameraError error, FakeDevices& devices)
        : ScsiCameraManager(std::make_unique<camera::ScsiTransport>(7), std::make_unique<FakeDeviceSource>(devices)),
          error_(error)
    {
    }
    int EnumerateCameras() override { throw error_; }

private:
    camera::CameraError error_;
};

}  // namespace

// The handler runs inside the picture call and asks for the camera count each time, which rebuilds
// the camera list under the running transfer. The transfer must go on with the entry it started
// with.
TEST_F(ReentrancyTest, CountingTheCamerasFromFileProgressLeavesThePictureWhole)
{
    Ready();
    std::vector<std::int32_t> totals, counts;
    sink.handler = [&](com::DISPID id, const std::vector<std::int32_t>& args) {
        if (id != vt::qevora::kFileProgress)
            return;
        totals.push_back(args.at(1));
        counts.push_back(Get(0x2).value.lVal);
    };
    Advise(&sink);
    cam->blockSize = 4000;
    // Pictures are numbered from 1 here, so picture 3 is pictures[2] in the simulated folder.
    ASSERT_EQ(Put(0xD, {Variant::I4(0), Variant::I4(3)}).hr, com::S_OK);
    Variant buffer = ByteArray(15000);
    ASSERT_EQ(Method(0x23, {Variant::I4(0), Variant::I4(15000), Variant::RefVariant(&buffer)}).hr, com::S_OK);
    const auto& picture = cam->folders[0].pictures[2].data;
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), static_cast<const std::uint8_t*>(buffer.parray->pvData)));
    // 15000 bytes in blocks of 4000 make three full blocks and one of 3000, hence four events with
    // running totals.
    EXPECT_EQ(totals, (std::vector<std::int32_t>{4000, 8000, 12000, 15000}));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1, 1, 1}));
    // The list is the latest count's: the camera must be connected again.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}).hr, MakeHr(0x8004001A));
    // Connecting again is enough to make the same picture count readable that was refused just
    // above.
    EXPECT_EQ(Method(0x20, {Variant::I4(0)}).value.lVal, 0);
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}).value.lVal, 3);
    EXPECT_TRUE(cam->violations.empty()) << cam->violations.front();
}

TEST_F(ReentrancyTest, ReleasingTheControlFromFileProgressEndsItAfterTheCall)
{
    Ready();
    int events = 0;
    sink.handler = [&](com::DISPID id, const std::vector<std::int32_t>&) {
        if (id == vt::qevora::kFileProgress && ++events == 2)
            control.Reset();  // the host's last reference
    };
    Advise(&sink);
    cam->blockSize = 4000;
    ASSERT_EQ(Put(0xD, {Variant::I4(0), Variant::I4(3)}).hr, com::S_OK);
    // Taken before the call because the handler empties control halfway through. The raw pointer
    // adds no reference, so the Reset in the handler really drops the host's last one; after the
    // call the pointer must not be used.
    com::IDispatch* raw = control.Get();
    Variant buffer = ByteArray(15000);
    auto r = com::Invoke(raw, 0x23, com::DISPATCH_METHOD, {Variant::I4(0), Variant::I4(15000), Variant::RefVariant(&buffer)});
    EXPECT_EQ(r.hr, com::S_OK);
    // The release comes at the second event (8000 bytes), yet the events for 12000 and 15000 still
    // arrive: the control has to keep itself alive until the running call returns.
    EXPECT_EQ(events, 4);
    EXPECT_FALSE(control);
    EXPECT_EQ(vt::qevora::LiveControls(), 0);
    const auto& picture = cam->folders[0].pictures[2].data;
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), static_cast<const std::uint8_t*>(buffer.parray->pvData)));
}

// Here the last reference goes inside an event that follows an asynchronous capture, so the
// control's end is triggered from its own notification. RunPostedUntil runs the posted event on
// the test's thread.
TEST_F(ReentrancyTest, ReleasingTheControlFromCommandDoneDoesNotHang)
{
    Ready();
    int done = 0;
    sink.handler = [&](com::DISPID id, const std::vector<std::int32_t>& args) {
        if (id != vt::qevora::kCommandDone)
            return;
        EXPECT_EQ(args, std::vector<std::int32_t>{0});
        ++done;
        control.Reset();
    };
    Advise(&sink);
    ASSERT_EQ(Method(0x2A, {Variant::I4(0), Variant::I4(1)}).hr, com::S_OK);
    RunPostedUntil([&] { return done == 1; });
    EXPECT_FALSE(control);
    EXPECT_EQ(vt::qevora::LiveControls(), 0);
    // The folder starts with three pictures, and the capture adds the fourth.
    EXPECT_EQ(cam->folders[0].pictures.size(), 4u);  // the capture ran
}

TEST_F(ReentrancyTest, WithoutAHookCommandDoneWaitsForACallOnTheControlsThread)
{
    // The empty hook leaves the control no way to post to this thread. This has to come first, as
    // Ready and Advise act on the control that exists when they are called.
    Recreate({});
    Ready();
    Advise(&sink);
    ASSERT_EQ(Method(0x2A, {Variant::I4(0), Variant::I4(1)}).hr, com::S_OK);
    auto delivered = [&] {
        // The lock lasts only for this check. It is released before the next Get, during which the
        // sink may be recording the event.
        std::lock_guard lock(sink.mutex);
        return !sink.events.empty();
    };
    // Each call into the control on this thread hands over what is waiting.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The limit turns a lost event into a failed size check below instead of an endless loop.
    while (!delivered() && std::chrono::steady_clock::now() < limit) {
        Get(0x39, {Variant::I4(0)});
        std::this_thread::yield();
    }
    std::lock_guard lock(sink.mutex);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, vt::qevora::kCommandDone);
    EXPECT_EQ(sink.events[0].args, std::vector<std::int32_t>{0});
    // The capture ends on a worker, but the event has to arrive on the thread that made the calls.
    EXPECT_EQ(sink.events[0].thread, std::this_thread::get_id());
}

// The second initialization must succeed while the capture is under way, and the event must still
// reach the sink connected before it. The outcome is the same whether the worker finishes before
// or after the callbacks are set.
TEST_F(ReentrancyTest, InitControlAgainWhileACaptureRunsOnItsWorker)
{
    Ready();
    Advise(&sink);
    ASSERT_EQ(Method(0x2A, {Variant::I4(0), Variant::I4(1)}).hr, com::S_OK);
    // Sets the callbacks again while the worker may be about to call one.
    EXPECT_EQ(Method(0x1).value.lVal, 0);
    RunPostedUntil([&] {
        std::lock_guard lock(sink.mutex);
        return !sink.events.empty();
    });
    EXPECT_EQ(Get(0x39, {Variant::I4(0)}).value.lVal, 1);
}

TEST_F(ReentrancyTest, TheModuleStaysWhileAFactoryOrAPostedEventLives)
{
    Ready();
    ASSERT_EQ(Method(0x2A, {Variant::I4(0), Variant::I4(1)}).hr, com::S_OK);
    {
        std::unique_lock lock(postMutex);
        // Waits until the worker has posted its event without running it, so that a pending task
        // exists when the control is released. The inner scope gives the lock back before the
        // queue is run.
        postChanged.wait(lock, [&] { return !posted.empty(); });
    }
    control.Reset();
    // No control is left at this point, so the S_FALSE that follows can only come from the pending
    // task.
    EXPECT_EQ(vt::qevora::LiveControls(), 0);
    EXPECT_EQ(DllCanUnloadNow(), com::S_FALSE);  // the event's task still holds code of the module
    RunPostedUntil([&] { return posted.empty(); });
    EXPECT_EQ(DllCanUnloadNow(), com::S_OK);

    com::ComPtr<com::IClassFactory> factory;
    ASSERT_EQ(com::CoGetClassObject(vt::qevora::CLSID_QevoraControl, com::IID_IClassFactory, factory.PutVoid()), com::S_OK);
    // No task is pending any more; the class factory alone has to keep the module loaded.
    EXPECT_EQ(DllCanUnloadNow(), com::S_FALSE);
    factory.Reset();
    EXPECT_EQ(DllCanUnloadNow(), com::S_OK);
}

TEST_F(ReentrancyTest, AFailingCountReadsAsADeviceControlError)
{
    using K = camera::CameraError::Kind;
    struct Case { K kind; int code; std::uint32_t hr; const char* text; };
    const Case cases[] = {
        {K::Library, 26, 0x8004001A, "DeviceIoControl error: 0X00001A"},
        {K::System, 26, 0x8004001A, "DeviceIoControl error: 0X00001A"},
        {K::Library, 24, 0x80040018, "DeviceIoControl error: 0X000018"},
        {K::System, 5, 0x80040005, "DeviceIoControl error: 0X000005"},
    };
    // The factory is set before the control is created, so each row needs a fresh control to get a
    // manager that throws its error.
    for (const auto& c : cases) {
        vt::qevora::SetManagerFactory([&] { return std::make_unique<FailingCount>(camera::CameraError(c.kind, c.code), devices); });
        control.Reset();
        ASSERT_EQ(com::CreateInstanceByProgId("Qevora.QevoraControl.1", com::IID_IDispatch, control.PutVoid()), com::S_OK);
        const auto r = Get(0x2);
        EXPECT_EQ(static_cast<std::uint32_t>(r.hr), c.hr) << c.code;
        // The text tells the two mappings apart: MapCameraError would report code 26 as
        // QEV_NOT_CONNECTED with the same result code, while a failed count uses the device
        // control wording.
        EXPECT_EQ(r.description, c.text) << c.code;
    }
}

TEST_F(ReentrancyTest, AnOutputOfAnotherTypeIsRefusedBeforeAnyCameraIo)
{
    Ready();
    std::int32_t i4[7] = {};
    // The battery status is a 16-bit output; a 32-bit one cannot take it.
    auto r = Method(0x49, {Variant::I4(0), Variant::RefI4(&i4[0]), Variant::RefI4(&i4[1]), Variant::RefI4(&i4[2]),
                           Variant::RefI4(&i4[3]), Variant::RefI4(&i4[4]), Variant::RefI4(&i4[5]), Variant::RefI4(&i4[6])});
    EXPECT_EQ(r.hr, com::DISP_E_TYPEMISMATCH);
    // IDispatch numbers arguments from the last one. Of these eight, index 2 is the sixth, &i4[4],
    // the fifth output and thus the battery status.
    EXPECT_EQ(r.argErr, 2u);
    // An empty trace shows that the types were checked before the first exchange, not when the
    // values were stored.
    EXPECT_TRUE(cam->Trace().empty());
}

TEST_F(ReentrancyTest, ARecordMemberLeavesTheBytesTheCameraDidNotSend)
{
    Ready();
    // The camera sends 8 bytes for a record of 32, so bytes 8 to 31 must keep the 0xAB they were
    // filled with.
    cam->blobs[87] = {2, 0, 0, 0, 5, 0, 0, 0};
    Variant record = ByteArray(32, 0xAB);
    ASSERT_EQ(Method(0x2F, {Variant::I4(0), Variant::RefVariant(&record)}).hr, com::S_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(record.parray->pvData);
    EXPECT_EQ(camera::Bytes(bytes, bytes + 8), (camera::Bytes{2, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_TRUE(std::all_of(bytes + 8, bytes + 32, [](std::uint8_t b) { return b == 0xAB; }));

    // Through a record held by reference, and a failure that leaves it alone.
    auto info = com::MakeRecordInfo(com::Guid("{24EB7902-1814-4025-87E3-BEBF230EA5EF}"), 32);
    camera::QevCaptureProp start;
    std::memset(&start, 0xCD, sizeof start);
    Variant held = Variant::Record(info.Get(), &start);
    ASSERT_EQ(Method(0x2F, {Variant::I4(0), Variant::RefVariant(&held)}).hr, com::S_OK);
    const auto* data = static_cast<const std::uint8_t*>(held.record.pvRecord);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(data[31], 0xCD);
    cam->InjectCode(0x15);
    // A copy is needed because data points into the record itself; comparing it after the call
    // without a copy would compare the record with itself.
    std::vector<std::uint8_t> before(data, data + 32);
    // The injected 0x15 is the NAK code, which becomes library error 14 and so 0x8004000E. The
    // record must not be touched before the exchange has succeeded.
    EXPECT_EQ(Method(0x2F, {Variant::I4(0), Variant::RefVariant(&held)}).hr, MakeHr(0x8004000E));
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 32), before);
    cam->violations.clear();
}

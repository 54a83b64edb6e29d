/*
 * Runs the camera manager against a simulated camera and checks its guards, asynchronous commands,
 * list rebuilds and data conversions. The fixture counts the cameras and connects camera 0, and
 * tests then issue commands and look at the simulator's state or at the error thrown. For
 * asynchronous cases the simulator can hold an action so that the test can act while a worker is
 * certainly running, and DoneLog tells when it has ended. Counting again replaces the entries and
 * forgets connections, so OpenCamera has to follow before further commands. The layout test at the
 * end needs neither manager nor camera.
 */
#include "SimCameraManager.h"
#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace vt;
using namespace vt::camera;
using vt::test::SimCamera;
using vt::test::SimCameraManager;

namespace {

// Turns a thrown camera error into a number: library codes stay positive, system codes become
// negative, and 0 means nothing was thrown. A comparison with a lib constant therefore checks the
// kind as well as the code. Exceptions of other types pass through and fail the test.
int ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CameraError& e) {
        return e.kind() == CameraError::Kind::Library ? e.code() : -e.code();
    }
    return 0;
}

// Collects done callbacks; the test waits on it instead of sleeping.
struct DoneLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> cameras;

    // Static because it is registered as a plain pointer; the log itself comes back through user.
    // It runs on the worker, so the list is changed under the mutex that WaitFor also takes.
    static void Callback(int camera, void* reserved, void* user)
    {
        auto* self = static_cast<DoneLog*>(user);
        EXPECT_EQ(reserved, nullptr);
        std::lock_guard lock(self->mutex);
        self->cameras.push_back(camera);
        self->changed.notify_all();
    }
    // The count is a total since the test began, not the number of new calls: after one finished
    // command, waiting for the next takes WaitFor(2). A callback that came before the wait is not
    // missed, as the predicate looks at the stored list.
    void WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return cameras.size() >= count; });
    }
};

struct ManagerTest : ::testing::Test {
    std::shared_ptr<SimCamera> sim = std::make_shared<SimCamera>();
    SimCameraManager manager{std::make_unique<ScsiTransport>(sysver::WinXP)};
    DoneLog done;

    // The devices have to be in place before the count, and the count before OpenCamera, which
    // needs an entry to connect. Slot 0 holds the done callback; slot 1 is used for progress
    // further down.
    ManagerTest()
    {
        manager.devices = {sim};
        manager.protocol().SetCallback(0, reinterpret_cast<void*>(&DoneLog::Callback), &done);
        manager.EnumerateCameras();
        manager.OpenCamera(0);
    }
    // Any breach of the protocol seen by the simulator fails the test, even if all results were
    // right. The front() operand is evaluated only when the check fails, so it is not called on an
    // empty list.
    void TearDown() override { EXPECT_TRUE(sim->violations.empty()) << sim->violations.front(); }
};

}  // namespace

// Puts three cameras side by side: 2 does not exist, 1 was found but not connected, and 0 is
// connected and busy. Each member must then give the matching refusal.
TEST_F(ManagerTest, GuardRejectsInItsOrder)
{
    auto second = std::make_shared<SimCamera>();
    manager.devices = {sim, second};
    manager.EnumerateCameras();  // both found, neither connected
    // The count above dropped the connection made by the fixture, so camera 0 is connected again
    // while camera 1 deliberately is not.
    manager.OpenCamera(0);
    sim->HoldAction(action::Capture);
    ASSERT_NE(manager.Capture(0, true), 0);
    // Returns once the simulator holds the capture. From here until ReleaseAction camera 0 is
    // certain to be busy, with no dependence on timing.
    sim->WaitUntilHeld();
    const std::vector<std::pair<const char*, std::function<void(int)>>> members = {
        {"PropPicCount", [&](int n) { manager.PropPicCount(n); }},
        {"PropFlash set", [&](int n) { manager.PropFlash(n, 1); }},
        {"PropCameraID", [&](int n) { manager.PropCameraID(n); }},
        {"PropOpticalZoom set", [&](int n) { manager.PropOpticalZoom(n, 35); }},
        {"EraseLast", [&](int n) { manager.EraseLast(n); }},
        {"Capture", [&](int n) { manager.Capture(n); }},
        {"GetCameraProp", [&](int n) { manager.GetCameraProp(n); }},
    };
    for (auto& [name, call] : members) {
        EXPECT_EQ(ErrorOf([&] { call(2); }), lib::NoSuchCamera) << name;
        EXPECT_EQ(ErrorOf([&] { call(1); }), lib::NotConnected) << name;
        EXPECT_EQ(ErrorOf([&] { call(0); }), lib::CameraBusy) << name;
    }
    // Readiness tells only whether a command is running: camera 1 counts as ready although it is
    // not connected, and only an unknown number is an error.
    EXPECT_TRUE(manager.CameraReady(1));
    EXPECT_FALSE(manager.CameraReady(0));
    EXPECT_EQ(ErrorOf([&] { manager.CameraReady(2); }), lib::NoSuchCamera);
    EXPECT_EQ(ErrorOf([&] { manager.SetCancel(2, 1); }), lib::NoSuchCamera);
    manager.SetCancel(0, 0);  // allowed while a command runs
    sim->ReleaseAction();
    done.WaitFor(1);
    EXPECT_EQ(manager.PropPicCount(0), 4);
}

TEST_F(ManagerTest, BusyIsClearedAfterAFailure)
{
    sim->InjectCode(ctl::NAK);
    EXPECT_EQ(ErrorOf([&] { manager.PropPicCount(0); }), lib::Nak);
    EXPECT_TRUE(manager.CameraReady(0));
    // A camera that vanishes must also leave the entry free. The system-level failure surfaces as
    // the library's NotConnected, which ErrorOf reports as a positive code.
    sim->gone = true;
    EXPECT_EQ(ErrorOf([&] { manager.GetPicture(0, {}); }), lib::NotConnected);
    EXPECT_TRUE(manager.CameraReady(0));
}

TEST_F(ManagerTest, AsynchronousCaptureRejectsCommandsUntilDone)
{
    sim->HoldAction(action::Capture);
    // A result other than zero means a worker was started. The hold is set before this call, since
    // otherwise the capture could finish before the test looks.
    EXPECT_NE(manager.Capture(0, true), 0);
    sim->WaitUntilHeld();
    EXPECT_FALSE(manager.CameraReady(0));
    EXPECT_EQ(ErrorOf([&] { manager.PropRemainCount(0); }), lib::CameraBusy);
    EXPECT_EQ(ErrorOf([&] { manager.Capture(0, true); }), lib::CameraBusy);
    sim->ReleaseAction();
    done.WaitFor(1);
    EXPECT_EQ(done.cameras, std::vector<int>{0});
    // Checked right after the callback, so busy has to be cleared before done is reported. In the
    // other order a handler could be refused its next command.
    EXPECT_TRUE(manager.CameraReady(0));
    // Three pictures plus one: the second Capture, refused as busy, has added nothing.
    EXPECT_EQ(manager.PropPicCount(0), 4);
    // A second asynchronous command releases the first worker and runs as well.
    EXPECT_NE(manager.Capture(0, true), 0);
    done.WaitFor(2);
    EXPECT_EQ(manager.PropPicCount(0), 5);
}

TEST_F(ManagerTest, FailingAsynchronousActionStillReportsDone)
{
    sim->InjectCode(ctl::NAK, 0);
    sim->InjectCode(ctl::NAK, 0);
    sim->InjectCode(ctl::NAK, 0);
    // The failure happens on the worker, after this call has returned, so it cannot be thrown to
    // the caller. The callback carries only the camera number and no error, but it must come, or a
    // waiting host would never go on.
    EXPECT_NE(manager.Preview(0, true), 0);
    done.WaitFor(1);
    EXPECT_TRUE(manager.CameraReady(0));
    // Drops what the simulator noted about the failed exchanges, as TearDown would otherwise fail
    // the test.
    sim->violations.clear();
}

TEST_F(ManagerTest, CaptureRunsSynchronouslyWhenNoThreadStarts)
{
    manager.failThreads = true;
    // Without a thread the capture runs inside the call. The 0 tells the caller that it is already
    // finished and that no done callback will follow, so waiting for one would never end.
    EXPECT_EQ(manager.Capture(0, true), 0);
    EXPECT_TRUE(manager.CameraReady(0));
    EXPECT_EQ(manager.PropPicCount(0), 4);
    EXPECT_TRUE(done.cameras.empty());
}

TEST_F(ManagerTest, ReenumerationLeavesARunningWorkerItsEntry)
{
    sim->HoldAction(action::Capture);
    manager.Capture(0, true);
    sim->WaitUntilHeld();
    // The rebuild does not wait for the capture; the new entry knows nothing of it.
    EXPECT_EQ(manager.EnumerateCameras(), 1);
    EXPECT_TRUE(manager.CameraReady(0));
    EXPECT_EQ(ErrorOf([&] { manager.PropPicCount(0); }), lib::NotConnected);  // earlier connection forgotten
    // Only now can the capture finish. The wait before OpenCamera keeps the new connection's
    // exchange from overlapping with it.
    sim->ReleaseAction();
    done.WaitFor(1);
    manager.OpenCamera(0);
    EXPECT_EQ(manager.PropPicCount(0), 4);  // the capture ran to its end on the entry it held
}

// A progress handler that counts the cameras again in the middle of a picture.
struct Recount {
    SimCameraManager* manager = nullptr;
    std::vector<std::int32_t> totals;
    int counts = 0;
    static void Progress(int, CameraEntry* entry, void* user)
    {
        auto* self = static_cast<Recount*>(user);
        // The entry passed in belongs to the running transfer and must stay valid and keep
        // counting even after earlier callbacks have replaced the manager's list. The count
        // returns the number of cameras found, so four calls with one camera add up to 4.
        self->totals.push_back(entry->transferredTotal.load());
        self->counts += self->manager->EnumerateCameras();
    }
};

TEST_F(ManagerTest, CountingTheCamerasDuringAPictureLeavesTheTransferItsEntry)
{
    sim->blockSize = 4000;
    manager.PropCurrentPicture(0, 3);
    Recount recount;
    recount.manager = &manager;
    manager.protocol().SetCallback(1, reinterpret_cast<void*>(&Recount::Progress), &recount);
    Bytes picture(15000);
    EXPECT_EQ(manager.GetPicture(0, picture), 15000u);
    EXPECT_EQ(picture, sim->folders[0].pictures[2].data);
    // 15000 bytes in blocks of 4000 give three full blocks and a rest of 3000; a total that starts
    // over would show that the transfer had moved to a new entry.
    EXPECT_EQ(recount.totals, (std::vector<std::int32_t>{4000, 8000, 12000, 15000}));
    EXPECT_EQ(recount.counts, 4);
    // The list is the latest count's: its camera is not connected.
    EXPECT_EQ(ErrorOf([&] { manager.PropPicCount(0); }), lib::NotConnected);
}

TEST_F(ManagerTest, CommandsFromTwoThreadsAreRefusedOrRunNeverMixed)
{
    // One thread counts and connects again and again while another reads values: each
    // call either runs, or is refused with a library error; the camera never sees two
    // exchanges interleaved.
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            manager.EnumerateCameras();
            manager.OpenCamera(0);
        }
    });
    int ran = 0;
    for (int i = 0; i < 300; ++i) {
        const int error = ErrorOf([&] {
            if (manager.PropPicCount(0) == 3) ++ran;
        });
        // System errors come out of ErrorOf as negative numbers and so fail here: a clash between
        // the threads may be answered only with one of these refusals.
        EXPECT_TRUE(error == 0 || error == lib::NotConnected || error == lib::CameraBusy || error == lib::NoSuchCamera)
            << error;
    }
    stop = true;
    // The other thread has to end before the simulator's log is read and before the fixture is
    // taken down.
    other.join();
    EXPECT_TRUE(sim->violations.empty()) << sim->violations.front();
}

TEST_F(ManagerTest, FractionsTextsAndProtect)
{
    manager.PropOpticalZoom(0, 35);
    // A fraction travels as two little-endian 32-bit numbers, value over 10: 35 is sent as 0x23
    // over 0x0A, which is 3.5.
    EXPECT_EQ(sim->blobs[71], (Bytes{0x23, 0, 0, 0, 0x0A, 0, 0, 0}));
    EXPECT_EQ(manager.PropOpticalZoom(0), 35);
    manager.PropExpoBias(0, -5);
    // Negative values use two's complement: -5 becomes FB FF FF FF, again over 10.
    EXPECT_EQ(sim->blobs[69], (Bytes{0xFB, 0xFF, 0xFF, 0xFF, 0x0A, 0, 0, 0}));
    EXPECT_EQ(manager.PropExpoBias(0), -5);

    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    manager.PropCameraID(0, forty);
    // Of the 40 characters given, the first 31 are sent; the longer text is cut without an error.
    EXPECT_EQ(sim->blobs[22], Bytes(forty.begin(), forty.begin() + 31));
    EXPECT_EQ(manager.PropCameraID(0), forty.substr(0, 31));
    manager.PropFolderName(0, "A FOLDER NAME");
    EXPECT_EQ(sim->blobs[84], (Bytes{'A', ' ', 'F', 'O', 'L', 'D', 'E', 'R', ' ', 'N', 'A', 'M', 'E'}));

    manager.PropCurrentPicture(0, 2);
    EXPECT_EQ(manager.PropFileName(0), "PICT0002.JPG");
    // Empties the trace so that packets[0] is the first packet of the protect command and not one
    // from the calls above.
    sim->ClearTrace();
    manager.PropProtect(0, 0x101);
    auto packets = sim->SentPackets();
    ASSERT_FALSE(packets.empty());
    // Compared from byte 64 on, after the packet's header. Of 0x101 only the low byte 01 goes out,
    // and the closing 0C 00 equals 02 + 09 + 01 in little-endian order.
    EXPECT_EQ(Bytes(packets[0].begin() + 64, packets[0].end()), (Bytes{0x1B, 0x43, 0x03, 0x00, 0x02, 0x09, 0x01, 0x0C, 0x00}));
    EXPECT_EQ(manager.PropProtect(0), 1);
    manager.EraseAll(0);
    EXPECT_EQ(manager.PropPicCount(0), 1);  // the protected picture stays
}

TEST_F(ManagerTest, ValuesReadBackAsTheCameraStoredThem)
{
    manager.PropFlash(0, 2);
    EXPECT_EQ(manager.PropFlash(0), 2);
    sim->valueMismatch = true;
    manager.PropWhiteBalance(0, 2);
    // The camera stores something other than the 2 it was sent. Reading 3 shows that the getter
    // asks the camera and does not return a remembered setting.
    EXPECT_EQ(manager.PropWhiteBalance(0), 3);  // the library reports what the camera holds
}

TEST_F(ManagerTest, PicturesIndexAndPreview)
{
    sim->blockSize = 4096;
    manager.PropCurrentPicture(0, 3);
    EXPECT_EQ(manager.PropPicSize(0), 15000);
    Bytes picture(20000);
    // The buffer is larger than the picture, so only the returned length tells where the data
    // ends. With blocks of 4096 the transfer is three full blocks and one of 2712 bytes.
    EXPECT_EQ(manager.GetPicture(0, picture), 15000u);
    EXPECT_EQ(Bytes(picture.begin(), picture.begin() + 15000), sim->folders[0].pictures[2].data);
    // The index is the current picture's thumbnail.
    Bytes index(1000);
    EXPECT_EQ(manager.PropIndexSize(0), 160);
    EXPECT_EQ(manager.GetIndex(0, index), 160u);
    EXPECT_EQ(Bytes(index.begin(), index.begin() + 160), sim->folders[0].pictures[2].thumbnail);
    // The frame has to be set before Preview, which makes the simulator take it as the current
    // one; GetPreview then fetches that frame.
    sim->previewFrames = {vt::test::SimPattern(1200, 0x55)};
    manager.Preview(0);
    Bytes preview(4000);
    EXPECT_EQ(manager.GetPreview(0, preview), sim->previewFrame.size());
    EXPECT_EQ(Bytes(preview.begin(), preview.begin() + 1200), sim->previewFrame);
    // Only the low byte of 0x102 reaches the camera.
    manager.SetLcdMode(0, 0x102);
    EXPECT_EQ(sim->lcdMode, 2);
    // Removes picture 3, then picture 1 through the current selection. The one left is
    // PICT0002.JPG, and it can be read without selecting a picture again.
    manager.EraseLast(0);
    manager.PropCurrentPicture(0, 1);
    manager.ErasePicture(0);
    EXPECT_EQ(manager.PropPicCount(0), 1);
    EXPECT_EQ(manager.PropFileName(0), "PICT0002.JPG");
}

TEST_F(ManagerTest, RecordsTravelAsTheirBytes)
{
    QevCustomValue custom{};
    custom.nFlashMode = 3;
    custom.nProgramMode = -7;
    manager.SetCustomValue(0, custom);
    ASSERT_EQ(sim->blobs[124].size(), 64u);
    // nProgramMode lies in the last four of the 64 bytes, and 0xF9 is the low byte of -7.
    EXPECT_EQ(sim->blobs[124][60], 0xF9);
    EXPECT_EQ(manager.GetCustomValue(0).nProgramMode, -7);

    sim->blobs[46] = {};  // the simulator computes the camera record
    QevCameraProp camera = manager.GetCameraProp(0);
    EXPECT_EQ(camera.picture_count, 3);
    EXPECT_EQ(camera.battery_status, 3);

    // More bytes than the record holds are dropped; fewer leave the rest zero.
    sim->blobs[102] = Bytes(30, 0x01);
    // The four bytes of the first option are all 01, which makes 0x01010101 in either byte order.
    EXPECT_EQ(manager.GetExposureProp(0).em_option_1, 0x01010101);
    sim->blobs[87] = Bytes{2, 0, 0, 0};
    QevCaptureProp capture = manager.GetCaptureProp(0);
    EXPECT_EQ(capture.take_mode, QEV_CM_BUFFER);
    // This form of GetCaptureProp returns a new record, so fields the camera did not send read as
    // zero. The form that takes the caller's record, tested next, keeps the old bytes instead.
    EXPECT_EQ(capture.continuous_min_time, 0);
    EXPECT_EQ(manager.PropPicCount(0), 3);
}

TEST_F(ManagerTest, ARecordReceivedIntoTheCallersRecordKeepsTheBytesNotSent)
{
    QevCaptureProp capture;
    std::memset(&capture, 0xAB, sizeof capture);
    sim->blobs[87] = Bytes{2, 0, 0, 0, 5, 0, 0, 0};
    manager.GetCaptureProp(0, capture);
    EXPECT_EQ(capture.take_mode, QEV_CM_BUFFER);
    EXPECT_EQ(capture.continuous_number, 5);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&capture);
    // Only the 8 bytes received may be copied; clearing the record first or writing back a whole
    // one would destroy the 0xAB pattern.
    EXPECT_TRUE(std::all_of(bytes + 8, bytes + sizeof capture, [](std::uint8_t b) { return b == 0xAB; }));

    // A failed receive leaves the record as it was.
    const QevCaptureProp before = capture;
    sim->InjectCode(ctl::NAK);
    EXPECT_EQ(ErrorOf([&] { manager.GetCaptureProp(0, capture); }), lib::Nak);
    // Compares the entire record, so a partial write ahead of the error would show as well.
    EXPECT_EQ(std::memcmp(&before, &capture, sizeof capture), 0);
    sim->violations.clear();
}

// Fixes the byte offsets of the records the camera sends, using hand-built data. Distinct values
// in most fields make a swapped or shifted member visible.
TEST(Records, CameraLayouts)
{
    const Bytes camera = {1, 0, 0, 0, 2, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0};
    QevCameraProp c = RecordFromBytes<QevCameraProp>(camera);
    EXPECT_EQ(c.res_select, QEV_640_480_JPEG_TYPE_N);
    EXPECT_EQ(c.flash_ctl, QEV_FLASH_OFF);
    EXPECT_EQ(c.picture_count, 10);
    EXPECT_EQ(c.remaining_count, 5);
    EXPECT_EQ(c.battery_status, 3);
    EXPECT_EQ(c.extnal_picture_count, 9);
    EXPECT_EQ(c.extnal_m_count, 7);

    const Bytes folder = {'1', '0', '0', 'K', 'O', 'R', 'V', 'L', 0x10, 0, 0, 0, 0x00, 0xCA, 0x9A, 0x3B};
    QevFolderProp f = RecordFromBytes<QevFolderProp>(folder);
    // The eight characters fill the name field and no terminator follows. The next byte is 0x10,
    // so reading past the field would change the text.
    EXPECT_EQ(FieldText(f.folder_name), "100KORVL");
    EXPECT_EQ(f.folder_attribution, 0x10);
    // 00 CA 9A 3B read as a little-endian number is 0x3B9ACA00, which is 1000000000.
    EXPECT_EQ(f.folder_time_val, 1000000000);

    Bytes tag(76, 0);
    tag[0] = 6;
    // Copies 19 characters and the terminating zero, hence 20 bytes from offset 20.
    std::memcpy(tag.data() + 20, "2004:01:02 03:04:05", 20);
    tag[56] = 5;
    tag[60] = 255;
    tag[64] = 1;
    tag[68] = 63;
    tag[72] = 10;
    QevPicTagProp t = RecordFromBytes<QevPicTagProp>(tag);
    EXPECT_EQ(t.image_orientation, QEV_RIGHT_TOP);
    EXPECT_EQ(FieldText(t.date_time), "2004:01:02 03:04:05");
    EXPECT_EQ(t.metering_mode, QEV_METERING_PATTERN);
    EXPECT_EQ(t.light_source, QEV_WB_CLOUDY);
    EXPECT_EQ(t.FLASH_USED, FLASH_USED);
    EXPECT_EQ(t.Focal_Length.nNumerator, 63);
    // The focal length is a fraction, 63 over 10, so 6.3; both parts must arrive in this order.
    EXPECT_EQ(t.Focal_Length.nDenominator, 10);

    Bytes memory(88, 0);
    PutLe32(memory.data(), QEV_CARD_MICRO_DRIVE);
    std::memcpy(memory.data() + 4, "MAKER", 5);
    std::memset(memory.data() + 36, 'C', 32);  // full width, no terminator
    PutLe32(memory.data() + 72, 12345);
    QevMemoryProp m = RecordFromBytes<QevMemoryProp>(memory);
    EXPECT_EQ(m.card_type, QEV_CARD_MICRO_DRIVE);
    EXPECT_EQ(FieldText(m.manufacture_name), "MAKER");
    // The name takes up bytes 36 to 67 completely, so its length has to come from the field's
    // width and not from a terminator.
    EXPECT_EQ(FieldText(m.card_name), std::string(32, 'C'));
    EXPECT_EQ(m.memory_free, 12345);
}

// A scan against the scripted device: how much of what a device sends is taken, the
// progress dialog and its cancel, the input that waits meanwhile, and the settings kept for
// every device.

#include "ScriptedDevice.h"

#include "imaging/scan/ScanProgressDialog.h"
#include "imaging/scan/ScanReader.h"

#include "ScanWatch.h"
#include "TestEnvironment.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using imaging::AcquirePicture;
using imaging::Scanner;
using imaging::ScanResult;
using imaging::ScanSettings;

using namespace scripted;
using vt::test::scan::Ticker;

namespace {

const SANE_Status G = SANE_STATUS_GOOD;

// ---- What a device may send ------------------------------------------------------------

struct SizeCase {
    const char* label;
    SANE_Parameters parameters;
    std::vector<ReadStep> reads;
    bool endless;             // the device never ends its data
    long raised;              // 0 when a picture arrives
    QSize picture;            // its size (0 x 0 for none)
    std::size_t readsAtMost;  // what the device was asked for
};

class SizeTable : public ScriptedDevice, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTable, ScanStaysWithinTheAnnouncedSizeAndThePictureLimit)
{
    const SizeCase& c = GetParam();
    script_.parameters = c.parameters;
    script_.reads = c.reads;
    script_.endless = c.endless;
    QImage picture;
    long raised = 0;
    try {
        picture = AcquirePicture("fake:0", false).Image();
    } catch (const vt::NumberedError& e) {
        raised = e.Number();
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(picture.size(), c.picture);
    EXPECT_LE(std::size_t(script_.readCalls), c.readsAtMost);
    EXPECT_EQ(script_.cancelled, script_.started);
    EXPECT_EQ(script_.closed, script_.opened);
    EXPECT_EQ(script_.inits, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SizeTable,
    ::testing::Values(
        // 40000 x 40000 grey pixels: over the limit of 32-bit pictures; refused before reading.
        SizeCase{"AnnouncedPictureTooLarge", {SANE_FRAME_GRAY, SANE_TRUE, 40000, 40000, 40000, 8}, {{G, {1, 2}}}, true, 20001, {0, 0}, 0},
        // One pixel per line, but lines of a gigabyte each.
        SizeCase{"AnnouncedLinesTooLong", {SANE_FRAME_GRAY, SANE_TRUE, 1 << 30, 1, 2, 8}, {{G, {1, 2}}}, true, 20001, {0, 0}, 0},
        // A device that goes on sending after its announced two lines: they are the picture.
        SizeCase{"MoreLinesThanAnnounced", {SANE_FRAME_GRAY, SANE_TRUE, 2, 2, 2, 8}, {{G, {1, 2, 3}}, {G, {4, 5, 6}}}, true, 0, {2, 2}, 2},
        // A hand scanner announces no length; its data ends the picture.
        SizeCase{"UnknownLength", {SANE_FRAME_GRAY, SANE_TRUE, 2, 2, -1, 8}, {{G, {1, 2}}, {G, {3, 4}}, {G, {5, 6}}}, false, 0, {2, 3}, 4},
        // ... unless it grows past the limit: two lines of 2^27 pixels are all it may have.
        SizeCase{"UnknownLengthPastTheLimit", {SANE_FRAME_GRAY, SANE_TRUE, 1 << 24, 1 << 27, -1, 1},
                 {{G, std::vector<SANE_Byte>(65536, 0)}}, true, 20001, {0, 0}, 513}),
    [](const auto& info) { return std::string(info.param.label); });

// A device's estimate before the start can be wrong either way: the parameters of the
// started scan decide, and a scan too large by its estimate is not started at all.
TEST_F(ScriptedDevice, TooLargeAScanIsRefusedByItsEstimateOrOnceStarted)
{
    const SANE_Parameters small{SANE_FRAME_GRAY, SANE_TRUE, 2, 2, 2, 8};
    const SANE_Parameters large{SANE_FRAME_GRAY, SANE_TRUE, 40000, 40000, 40000, 8};
    struct Case {
        SANE_Parameters estimate, started;
        long raised;
        int starts;
    };
    for (const Case& c : {Case{large, small, 20001, 0}, Case{small, large, 20001, 1}, Case{large, large, 20001, 0},
                          Case{small, small, 0, 1}}) {
        script_ = {};
        script_.estimate = c.estimate;
        script_.parameters = c.started;
        script_.reads = {{G, {1, 2, 3, 4}}};
        EXPECT_EQ(Raised(), c.raised) << c.estimate.lines << " " << c.started.lines;
        EXPECT_EQ(script_.started, c.starts);
        EXPECT_EQ(script_.cancelled, script_.started);
        EXPECT_EQ(script_.readCalls, c.raised ? 0 : 1);
    }
}

// The data beyond the announced lines is not taken into the picture.
TEST_F(ScriptedDevice, LinesBeyondTheAnnouncedOnesAreLeftOut)
{
    script_.reads = {{G, {10, 20, 30}}, {G, {40, 99, 99}}};
    script_.endless = true;
    const QImage img = AcquirePicture("fake:0", false).Image();
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(0, 0), qRgb(10, 10, 10));
    EXPECT_EQ(img.pixel(1, 1), qRgb(40, 40, 40));
}

// The share of the scan read: of one frame, of three single-colour frames, or unknown.
TEST_F(ScriptedDevice, ProgressCountsTheWholeScan)
{
    struct Case {
        const char* label;
        std::vector<SANE_Parameters> frames;
        std::vector<std::pair<long long, long long>> seen;  // read / expected before each read
    };
    const SANE_Parameters grey{SANE_FRAME_GRAY, SANE_TRUE, 2, 2, 2, 8};
    const SANE_Parameters red{SANE_FRAME_RED, SANE_FALSE, 2, 2, 2, 8};
    const SANE_Parameters green{SANE_FRAME_GREEN, SANE_FALSE, 2, 2, 2, 8};
    const SANE_Parameters blue{SANE_FRAME_BLUE, SANE_TRUE, 2, 2, 2, 8};
    const SANE_Parameters hand{SANE_FRAME_GRAY, SANE_TRUE, 2, 2, -1, 8};
    const Case cases[] = {
        // The last frame ends with its announced data; an earlier one at its EOF.
        {"OneFrame", {grey}, {{0, 4}, {2, 4}}},
        {"ThreeFrames", {red, green, blue}, {{0, 12}, {2, 12}, {4, 12}, {4, 12}, {6, 12}, {8, 12}, {8, 12}, {10, 12}}},
        {"UnknownLength", {hand}, {{0, 0}, {2, 0}, {4, 0}}},
    };
    for (const Case& c : cases) {
        script_ = {};
        g_script = &script_;
        script_.frameParameters = c.frames;
        std::vector<std::pair<long long, long long>> seen;
        imaging::ScanProgress progress;
        script_.onRead = [&](std::size_t) { seen.emplace_back(progress.bytesRead, progress.bytesExpected); };
        // Two bytes a read, and an end after every frame.
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            script_.reads.push_back({G, {1, 2}});
            script_.reads.push_back({G, {3, 4}});
            if (f + 1 < c.frames.size()) script_.reads.push_back({SANE_STATUS_EOF, {}});
        }
        imaging::ScanReading reading;
        imaging::ScanDevice device(imaging::CurrentSaneApi(), &g_handle);
        imaging::ReadScan(device, progress, reading);
        EXPECT_EQ(reading.status, G) << c.label;
        EXPECT_EQ(reading.frames.size(), c.frames.size()) << c.label;
        EXPECT_EQ(seen, c.seen) << c.label;
    }
}

// ---- The progress dialog and its cancel ---------------------------------------------

// Holds the device in one of its reads until the test lets it go on.
class ReadGate {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.wait(lock, [this] { return open_; });
    }
    bool Waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
    bool open_ = false;
};

QWidget* ProgressDialog()
{
    return vt::test::scan::VisibleWindow("frmScanProgress");
}

struct CancelCase {
    const char* label;
    std::function<void(QWidget* dialog)> cancel;
};

class CancelTable : public ScriptedDevice, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTable, ProgressShowsTheShareReadAndACancelEndsTheScanSilently)
{
    script_.parameters = {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 2, 8};
    script_.reads = {{G, {1, 2, 3, 4}}, {G, {5, 6, 7, 8}}};
    ReadGate gate;
    script_.onRead = [&](std::size_t index) {
        if (index == 1) gate.Wait();
    };
    QString label, title;
    int percent = -1;
    bool modal = false;
    Ticker ticker([&] {
        QWidget* dialog = ProgressDialog();
        if (!dialog || !gate.Waiting()) return false;
        title = dialog->windowTitle();
        label = dialog->findChild<QLabel*>("lblStatus")->text();
        percent = dialog->findChild<QProgressBar*>("prgScan")->value();
        modal = dialog->isModal();
        GetParam().cancel(dialog);
        gate.Open();
        return true;
    });
    const ScanResult r = Scanner::Acquire("fake:0", false);
    EXPECT_EQ(title, "Сканирование");
    EXPECT_EQ(label, "Сканирование…");
    EXPECT_EQ(percent, 50);
    EXPECT_TRUE(modal);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.picture.isNull());
    // Cancelled once, as soon as the read in progress returned; no further read.
    EXPECT_EQ(script_.nextRead, 2u);
    EXPECT_EQ(script_.cancelled, 1);
    EXPECT_EQ(script_.closed, 1);
    EXPECT_EQ(ProgressDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelTable,
    ::testing::Values(CancelCase{"CancelButton", [](QWidget* d) { d->findChild<QPushButton*>("CancelButton")->click(); }},
                      CancelCase{"Escape",
                                 [](QWidget* d) {
                                     QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                     QApplication::sendEvent(d, &key);
                                 }}),
    [](const auto& info) { return std::string(info.param.label); });

// Cancelled at the load as a workspace would see it: the silent "no picture".
TEST_F(ScriptedDevice, CancelledScanIsTheSilentNoPicture)
{
    ReadGate gate;
    script_.reads = {{G, {1, 2}}, {G, {3, 4}}};
    script_.onRead = [&](std::size_t index) {
        if (index == 0) gate.Wait();
    };
    Ticker ticker([&] {
        QWidget* dialog = ProgressDialog();
        if (!dialog) return false;
        dialog->findChild<QPushButton*>("CancelButton")->click();
        gate.Open();
        return true;
    });
    EXPECT_EQ(Raised(), imaging::kScanNoPicture);
}

// ---- A device whose read blocks ---------------------------------------------------------

// Blocks the device in its second read of two rows of a 4 x 4 grey scan (the first gives two
// rows) and clicks "Отмена" once it blocks; `sinceCancel` starts at the click.
struct BlockedSecondRead {
    explicit BlockedSecondRead(Script& script)
    {
        script.parameters = {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 2, 8};
        script.onRead = [this](std::size_t index) {
            if (index == 1) gate.Wait();
        };
    }
    ReadGate gate;
    QElapsedTimer sinceCancel;
    Ticker ticker{[this] {
        QWidget* dialog = ProgressDialog();
        if (!dialog || !gate.Waiting()) return false;
        dialog->findChild<QPushButton*>("CancelButton")->click();
        sinceCancel.start();
        return true;
    }};
};

// A scanner waiting for its lamp or its paper blocks in its read. Cancelled, it is told to
// stop from the window's thread once the read has blocked for a moment (SANE lets that end
// the read), and the scan ends at once.
TEST_F(ScriptedDevice, ABlockedReadIsToldToStopFromTheWindowsThread)
{
    script_.reads = {{G, {1, 2, 3, 4}}, {SANE_STATUS_CANCELLED, {}}};
    BlockedSecondRead blocked(script_);
    ReadGate& gate = blocked.gate;
    QElapsedTimer& sinceCancel = blocked.sinceCancel;
    script_.onCancel = [&] { gate.Open(); };
    const ScanResult r = Scanner::Acquire("fake:0", false);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.picture.isNull());
    EXPECT_EQ(script_.cancelThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(script_.closed, 1);
    EXPECT_TRUE(imaging::WaitForScanThreads(std::chrono::milliseconds(0)));
}

// A read that does not return even then is left behind once the bound has passed: the window
// goes on. The scan's own thread closes the device when the read returns at last, and SANE
// ends only after that, however early the program lets it go.
TEST_F(ScriptedDevice, AReadThatNeverReturnsIsLeftBehindWithinTheBound)
{
    script_.reads = {{G, {1, 2, 3, 4}}, {G, {5, 6, 7, 8}}};
    BlockedSecondRead blocked(script_);
    ReadGate& gate = blocked.gate;
    QElapsedTimer& sinceCancel = blocked.sinceCancel;
    const ScanResult r = Scanner::Acquire("fake:0", false);
    ASSERT_TRUE(sinceCancel.isValid());
    const qint64 waited = sinceCancel.elapsed();
    EXPECT_GE(waited, imaging::kScanStopWait.count() - 100);
    EXPECT_LT(waited, imaging::kScanStopWait.count() + 1000);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.picture.isNull());
    EXPECT_EQ(ProgressDialog(), nullptr);
    // Told once, from the window's thread; the device is still in its read.
    EXPECT_EQ(script_.cancelThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(script_.closed, 0);

    // The program's end lets SANE go while the read still blocks: it stays started.
    imaging::ReleaseSaneSession();
    EXPECT_FALSE(imaging::WaitForScanThreads(std::chrono::milliseconds(0)));
    EXPECT_EQ(script_.exits, 0);

    gate.Open();
    ASSERT_TRUE(imaging::WaitForScanThreads(std::chrono::seconds(10)));
    EXPECT_EQ(script_.closed, 1);
    EXPECT_EQ(script_.cancelled, 1);
    EXPECT_EQ(script_.exits, 1);
}

// While a scan runs, a click elsewhere and a second acquisition are not carried out, not
// even once the scan has ended; the windows still repaint.
TEST_F(ScriptedDevice, WhileAScanRunsOtherInputAndScansAreDropped)
{
    QPushButton other(QStringLiteral("other"));
    other.resize(80, 30);
    other.show();
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    auto click = [&] {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(&other, new QMouseEvent(type, QPointF(10, 10), other.mapToGlobal(QPointF(10, 10)),
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::sendPostedEvents(&other);
    };

    script_.reads = {{G, {1, 2, 3, 4}}};
    ReadGate gate;
    script_.onRead = [&](std::size_t) { gate.Wait(); };
    ScanResult nested;
    nested.status = -1;
    vt::test::scan::PaintCounter painted(&other);
    int step = 0;
    Ticker ticker([&] {
        if (!gate.Waiting()) return false;
        if (step++ == 0) {
            click();
            nested = Scanner::Acquire("fake:0", false);
            painted.count = 0;
            other.update();
            return false;
        }
        if (painted.count == 0) return false;
        gate.Open();
        return true;
    });
    const ScanResult r = Scanner::Acquire("fake:0", false);
    EXPECT_EQ(r.picture.size(), QSize(2, 2));
    EXPECT_EQ(nested.status, 0);
    EXPECT_TRUE(nested.picture.isNull());
    EXPECT_EQ(script_.opened, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(painted.count, 0);

    // Once the scan is over the window takes input again.
    click();
    EXPECT_EQ(clicks, 1);
}

// ---- Settings kept for every device ---------------------------------------------------

class KeptSettings : public ScriptedDevice {
protected:
    void SetUp() override
    {
        ScriptedDevice::SetUp();
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string()));
        script_.hasOptions = true;
        script_.reads = {{G, {1, 2, 3, 4}}};
    }
    void TearDown() override
    {
        Scanner::InstallDialog({});
        ScriptedDevice::TearDown();
    }
    // A scan as a fresh device would make it: its own defaults, Gray at 150 dpi.
    ScanResult Scan(bool withDialog)
    {
        script_.mode = "Gray";
        script_.resolution = 150;
        script_.nextRead = 0;
        script_.setLog.clear();
        return Scanner::Acquire("fake:0", withDialog, nullptr, place_);
    }
    QString Kept(const char* key) { return settings::GetSetting(place_.app, place_.section, QString::fromLatin1(key)); }

    const imaging::ScanSettingsPlace place_{QStringLiteral("ScanTest"), QStringLiteral("TwainPar")};
};

TEST_F(KeptSettings, DialogChoiceIsUsedByLaterScansAndPreselected)
{
    Scanner::InstallDialog([](ScanSettings& s, const QString&, QWidget*) {
        s.mode = "Color";
        s.resolution = 300;
        return true;
    });
    Scan(true);
    EXPECT_EQ(Kept("fake:0/Mode"), "Color");
    EXPECT_EQ(Kept("fake:0/Resolution"), "300");

    // Without the dialog: the device gets the kept choice.
    const ScanResult r = Scan(false);
    EXPECT_EQ(script_.setLog, (std::vector<std::string>{"mode=Color", "resolution=300"}));
    EXPECT_EQ(r.resolutionX, 300);

    // The dialog starts from it; a cancelled dialog keeps it.
    ScanSettings offered;
    Scanner::InstallDialog([&](ScanSettings& s, const QString&, QWidget*) {
        offered = s;
        return false;
    });
    EXPECT_TRUE(Scan(true).picture.isNull());
    EXPECT_EQ(offered.mode, "Color");
    EXPECT_EQ(offered.resolution, 300);
    EXPECT_EQ(Kept("fake:0/Mode"), "Color");

    // Nothing is kept without a place to keep it.
    Scanner::InstallDialog([](ScanSettings& s, const QString&, QWidget*) {
        s.mode = "Lineart";
        return true;
    });
    script_.nextRead = 0;
    EXPECT_FALSE(Scanner::Acquire("fake:0", true).picture.isNull());
    EXPECT_EQ(Kept("fake:0/Mode"), "Color");
}

TEST_F(KeptSettings, AKeptValueTheDeviceNoLongerOffersGivesWayToItsDefault)
{
    struct Case {
        const char* mode;
        const char* resolution;
        std::vector<std::string> set;  // what the device is told
        int dpi;
    };
    const Case cases[] = {
        {"Infrared", "600", {}, 150},
        {"Color", "high", {"mode=Color"}, 150},
        {"", "75", {"resolution=75"}, 75},
        {"Gray", "150.0", {}, 150},
    };
    for (const Case& c : cases) {
        settings::SaveSetting(place_.app, place_.section, "fake:0/Mode", QString::fromLatin1(c.mode));
        settings::SaveSetting(place_.app, place_.section, "fake:0/Resolution", QString::fromLatin1(c.resolution));
        const ScanResult r = Scan(false);
        EXPECT_EQ(script_.setLog, c.set) << c.mode << " " << c.resolution;
        EXPECT_EQ(r.resolutionX, c.dpi) << c.mode << " " << c.resolution;
    }
}

}  // namespace

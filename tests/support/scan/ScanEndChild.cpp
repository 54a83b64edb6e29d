// A program that scans as Vantorel does and ends as Vantorel's main does; the scanning tests
// run it as a child process and watch its end. The first argument chooses the scans:
//
//   dialog-cycles N   N scans on SANE's test device, each cancelled from its progress dialog
//                     while its data flows, then one during which the program quits.
//   device-cycles N   N scans on SANE's test device told to stop in the middle of their data
//                     straight through the scan's device, as fast as they come: the device's
//                     reader is blocked writing into a full pipe at every stop.
//   blocked-quit      the program quits during a scan whose read never returns.
//
// Once its scans are done it prints "scanned", then ends as the program does. Before its
// normal exit it takes the C library's locale lock for writing once more, as a library's
// destructor at exit does (p11-kit's, loaded with CUPS): a lock left taken by a thread that
// died holding it hangs the process there. Exit status 0 when every scan went as it should.

#include "SaneTestDevice.h"
#include "ScanWatch.h"
#include "TestEnvironment.h"

#include "imaging/scan/SaneApi.h"
#include "imaging/scan/ScanProgressDialog.h"
#include "imaging/scan/ScanReader.h"
#include "imaging/scan/Scanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <mutex>

namespace {

using vt::test::scan::g_calls;
using vt::test::scan::SaneTestDeviceScope;
using vt::test::scan::Ticker;
using vt::test::scan::VisibleWindow;

bool Fail(const char* what)
{
    std::fprintf(stderr, "scan end child: %s\n", what);
    return false;
}

// 80 x 100 mm of grey at 600 dpi, 4.4 MB; handed over a few bytes per read, so that the
// device's reader waits on a full pipe for most of the scan.
const std::vector<std::string> kSlowTestDevice = {"mode Gray", "resolution 600.0", "read-delay false",
                                                  "read-limit true", "read-limit-size 4"};

bool DialogCycles(int count)
{
    SaneTestDeviceScope device(kSlowTestDevice);
    for (int i = 0; i < count; ++i) {
        Ticker cancel([] {
            QWidget* dialog = VisibleWindow("frmScanProgress");
            if (!dialog || dialog->findChild<QProgressBar*>("prgScan")->value() == 0) return false;
            dialog->findChild<QPushButton*>("CancelButton")->click();
            return true;
        });
        const imaging::ScanResult r = imaging::Scanner::Acquire(QStringLiteral("test:0"), false);
        if (r.status != 0 || !r.picture.isNull()) return Fail("a cancelled scan gave a picture or a failure");
        if (g_calls.cancelsWhileScanning != i + 1) return Fail("the device was not told in the middle of its data");
    }
    // The program quits while the data flows: the scan is stopped and waited for.
    Ticker quit([] {
        if (g_calls.bytes == 0) return false;
        QCoreApplication::exit(0);
        return true;
    });
    QElapsedTimer clock;
    clock.start();
    const imaging::ScanResult r = imaging::Scanner::Acquire(QStringLiteral("test:0"), false);
    if (!r.picture.isNull()) return Fail("the scan the quit stopped gave a picture");
    if (clock.elapsed() > imaging::kScanStopWait.count()) return Fail("the quit waited too long for the scan");
    if (g_calls.cancelsWhileScanning != count + 1) return Fail("the quit did not tell the device");
    return true;
}

bool DeviceCycles(int count)
{
    std::vector<std::string> lines = kSlowTestDevice;
    lines.push_back("read-limit false");
    lines.push_back("select-fd true");
    SaneTestDeviceScope device(lines);
    const auto sane = imaging::CurrentSaneSession();
    if (!sane->Started()) return Fail("SANE did not start");
    std::vector<SANE_Byte> buffer(32 * 1024);
    for (int i = 0; i < count; ++i) {
        SANE_Handle h = nullptr;
        if (sane->Api().open("test:0", &h) != SANE_STATUS_GOOD) return Fail("the test device did not open");
        imaging::ScanDevice scan(sane->Api(), h);
        if (scan.Start() != SANE_STATUS_GOOD) return Fail("the scan did not start");
        for (int k = 0; k < 3; ++k) {
            SANE_Int length = 0;
            if (scan.Read(buffer.data(), SANE_Int(buffer.size()), &length) != SANE_STATUS_GOOD)
                return Fail("the scan's data did not come");
        }
        scan.Cancel(true);
        scan.Close();
    }
    return true;
}

// A device whose read never returns, sane_cancel or not.
struct Stuck {
    std::mutex mutex;
    std::condition_variable never;
    bool reading = false;
};
Stuck* g_stuck = new Stuck;  // the scan thread is still in it when the process ends

imaging::SaneApi StuckDevice()
{
    imaging::SaneApi api{};
    api.init = [](SANE_Int*, SANE_Auth_Callback) { return SANE_STATUS_GOOD; };
    api.exit = [] {};
    api.getDevices = [](const SANE_Device*** list, SANE_Bool) {
        static const SANE_Device dev{"stuck:0", "Maker", "Model", "flatbed scanner"};
        static const SANE_Device* devices[] = {&dev, nullptr};
        *list = devices;
        return SANE_STATUS_GOOD;
    };
    api.open = [](SANE_String_Const, SANE_Handle* h) {
        *h = g_stuck;
        return SANE_STATUS_GOOD;
    };
    api.close = [](SANE_Handle) {};
    api.getOptionDescriptor = [](SANE_Handle, SANE_Int) -> const SANE_Option_Descriptor* { return nullptr; };
    api.controlOption = [](SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) { return SANE_STATUS_INVAL; };
    api.start = [](SANE_Handle) { return SANE_STATUS_GOOD; };
    api.getParameters = [](SANE_Handle, SANE_Parameters* p) {
        *p = {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 4, 8};
        return SANE_STATUS_GOOD;
    };
    api.read = [](SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int* length) {
        *length = 0;
        std::unique_lock lock(g_stuck->mutex);
        g_stuck->reading = true;
        g_stuck->never.wait(lock, [] { return false; });
        return SANE_STATUS_IO_ERROR;
    };
    api.cancel = [](SANE_Handle) {};
    return api;
}

bool BlockedQuit()
{
    imaging::InstallSaneApi(StuckDevice());
    Ticker quit([] {
        std::lock_guard lock(g_stuck->mutex);
        if (!g_stuck->reading) return false;
        QCoreApplication::exit(0);
        return true;
    });
    QElapsedTimer clock;
    clock.start();
    const imaging::ScanResult r = imaging::Scanner::Acquire(QStringLiteral("stuck:0"), false);
    if (!r.picture.isNull() || r.status != 0) return Fail("the abandoned scan gave a picture or a failure");
    if (clock.elapsed() > imaging::kScanStopWait.count() + 1000) return Fail("the quit waited past the bound");
    return true;
}

bool RunScans(const QStringList& args)
{
    const QString mode = args.value(1);
    const int count = args.value(2).toInt();
    if (mode == QLatin1String("dialog-cycles")) return DialogCycles(count);
    if (mode == QLatin1String("device-cycles")) return DeviceCycles(count);
    if (mode == QLatin1String("blocked-quit")) return BlockedQuit();
    return Fail("no such mode");
}

}  // namespace

int main(int argc, char** argv)
{
    vt::test::PrepareProcessEnvironment();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int code = 1;
    {
        QApplication app(argc, argv);
        QTimer::singleShot(0, [&] {
            code = RunScans(QApplication::arguments()) ? 0 : 1;
            std::puts("scanned");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        QApplication::exec();
        // As the program's main ends.
        imaging::EndScanningOrExit(code);
    }
    freelocale(newlocale(LC_ALL_MASK, "POSIX", nullptr));
    return code;
}

/*
 * Points SANE at its test backend and puts counting wrappers around the calls that open, start,
 * read, cancel and close a device. A SaneTestDeviceScope writes the configuration, clears g_calls
 * and installs the wrapped table; its destructor puts the former table back. The wrappers pass
 * each call on to the library and share g_calls.scanning, which tells a cancel in mid-data from a
 * late one.
 */
#include "SaneTestDevice.h"

#include "VirtualScanner.h"

#include <dlfcn.h>

#include <fstream>

// The backend's reader thread, cancelled while a scan is under way, never frees its block
// buffer. Kept loaded (below), the backend is named in that leak's stack, and that leak alone
// is left out of LeakSanitizer's report; in other builds nothing calls this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsane-test.so\n";
}

namespace vt::test::scan {

SaneCalls g_calls;

namespace {

const char* const kDefaults[] = {
    "number_of_devices 2",     "mode Color",           "depth 8",
    "hand-scanner false",      "three-pass false",     "three-pass-order RGB",
    "resolution_min 1.0",      "resolution_max 1200.0", "resolution_quant 1.0",
    "resolution 50.0",         "test-picture \"Solid white\"", "invert-endianess false",
    "read-limit false",        "read-limit-size 1",    "read-delay true",
    "read-delay-duration 20000", "read-status-code \"Default\"", "fuzzy-parameters false",
    "ppl-loss 0",              "non-blocking false",   "select-fd false",
    "enable-test-options false", "geometry_min 0.0",   "geometry_max 200.0",
    "geometry_quant 1.0",      "tl_x 0.0",             "tl_y 0.0",
    "br_x 80.0",               "br_y 100.0",
};

// Starts from the library's own table, so entries not replaced here go straight to SANE.
imaging::SaneApi CountingApi()
{
    imaging::SaneApi api = imaging::LibrarySaneApi();
    api.open = [](SANE_String_Const name, SANE_Handle* h) {
        ++g_calls.opens;
        return sane_open(name, h);
    };
    api.start = [](SANE_Handle h) {
        ++g_calls.starts;
        const SANE_Status st = sane_start(h);
        // A failed start leaves the flag false, so a cancel after it is not counted as one during
        // a scan.
        g_calls.scanning = st == SANE_STATUS_GOOD;
        return st;
    };
    api.read = [](SANE_Handle h, SANE_Byte* data, SANE_Int max, SANE_Int* len) {
        ++g_calls.reads;
        const SANE_Status st = sane_read(h, data, max, len);
        // Any other status, the normal end of data (SANE_STATUS_EOF) included, ends the scanning
        // state.
        if (st == SANE_STATUS_GOOD) g_calls.bytes += *len;
        else g_calls.scanning = false;
        return st;
    };
    api.cancel = [](SANE_Handle h) {
        ++g_calls.cancels;
        // The exchange clears the flag as it reads it: two cancels in a row after one start add 2
        // to cancels but only 1 to cancelsWhileScanning.
        if (g_calls.scanning.exchange(false)) ++g_calls.cancelsWhileScanning;
        sane_cancel(h);
    };
    api.close = [](SANE_Handle h) {
        ++g_calls.closes;
        sane_close(h);
    };
    return api;
}

}  // namespace

SaneTestDeviceScope::SaneTestDeviceScope(const std::vector<std::string>& lines)
{
    // Being static, this runs once per process, however many scopes are made.
    static void* const pinned = ::dlopen(VT_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
    const auto& dir = VirtualScannerScope::ConfigDir();
    // The temporary stream closes at the end of the statement, so the file is complete on disk.
    std::ofstream(dir / "dll.conf") << "test\n";
    std::ofstream conf(dir / "test.conf");
    for (const char* line : kDefaults) conf << line << '\n';
    for (const std::string& line : lines) conf << line << '\n';
    // Flushes the settings before the new table is installed and a test can start SANE.
    conf.close();
    g_calls.opens = g_calls.starts = g_calls.reads = g_calls.cancels = g_calls.closes = 0;
    g_calls.bytes = 0;
    g_calls.cancelsWhileScanning = 0;
    g_calls.scanning = false;
    previous_ = imaging::InstallSaneApi(CountingApi());
}

SaneTestDeviceScope::~SaneTestDeviceScope()
{
    imaging::InstallSaneApi(previous_);
}

}  // namespace vt::test::scan

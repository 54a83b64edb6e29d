#pragma once
// SANE's own virtual scanner for tests: the `test` backend ("test:0", "test:1"), configured
// in the process's private SANE_CONFIG_DIR with a delay after every block of data, so that a
// scan lasts as long as a real one. The calls the program makes are counted.
//
// The backend sends its data from a reader thread that sane_cancel ends with an asynchronous
// thread cancel. While data flows the program keeps that cancel clean (ScanDevice holds the
// device's pipe open meanwhile); a cancel right after sane_start can still catch the new
// reader in malloc and leave the process hung (one in a few hundred such scans). Tests here
// cancel only while data flows (the program's own refusals come before the start), and run
// as test programs of their own under a short timeout.

#include "imaging/scan/SaneApi.h"

#include <atomic>
#include <string>
#include <vector>

namespace vt::test::scan {

// What the program did to the device, counted on whichever thread called.
struct SaneCalls {
    std::atomic<int> opens{0}, starts{0}, reads{0}, cancels{0}, closes{0};
    std::atomic<long long> bytes{0};         // data the device delivered
    std::atomic<int> cancelsWhileScanning{0};  // cancels between a start and the end of its data
    std::atomic<bool> scanning{false};
};
extern SaneCalls g_calls;

// While it lives: SANE loads only the `test` backend, configured with the settings below
// plus `lines` ("resolution 75", "read-delay-duration 50000", ...), which come last and
// win; every call is counted in g_calls (reset here).
//
// Defaults: colour at 50 dpi, 80 x 100 mm, a solid white page, read delay on.
class SaneTestDeviceScope {
public:
    explicit SaneTestDeviceScope(const std::vector<std::string>& lines = {});
    ~SaneTestDeviceScope();
    SaneTestDeviceScope(const SaneTestDeviceScope&) = delete;
    SaneTestDeviceScope& operator=(const SaneTestDeviceScope&) = delete;

private:
    imaging::SaneApi previous_{};
};

}  // namespace vt::test::scan

#pragma once
// Reads one scan, every frame of it, from an open device. Runs on a worker thread while
// the user-interface thread shows the progress and may ask the reading to stop; the device
// is read by this thread alone, and told to stop by either.

#include "imaging/scan/SaneApi.h"
#include "imaging/scan/ScanRaster.h"

#include <sane/sane.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace imaging {

// Shared between the reading thread and the one that watches it.
struct ScanProgress {
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> bytesExpected{0};  // of the whole scan; 0 while unknown (hand scanners)
    std::atomic<bool> stopRequested{false};
};

struct ScanReading {
    SANE_Status status = SANE_STATUS_GOOD;  // the device's failure, GOOD otherwise
    std::vector<ScanFrame> frames;          // empty when the scan was cancelled
};

// How long a call into the device may run before the watching thread takes it as blocked
// and tells the device to stop from its own thread.
inline constexpr std::chrono::milliseconds kBlockedDeviceCall{250};

// An open device during its scan, with the table it is called through (kept for as long as
// the device is: the reading thread may outlive the one that opened it).
//
// SANE requires sane_cancel after every scan and allows it from any thread, also while
// sane_read blocks. It is called once per start here: by the reading thread when it sees a
// stop between two calls, by the watching thread when a call has blocked (never both at
// once), and at the close when the scan ended otherwise.
//
// Backends that send their data through a pipe from a reader thread of their own (the
// sanei_thread ones, SANE's test device among them) close the pipe in sane_cancel and then
// cancel that thread asynchronously. A reader blocked writing into the closed pipe wakes with
// EPIPE, formats the error with strerror, and is cancelled inside gettext while it holds the
// C library's locale lock, which stays taken for the rest of the process: the next
// newlocale/freelocale/setlocale (at the latest a library's destructor at exit) hangs. So
// while the device is told to stop, a second descriptor of that pipe is held open: the
// reader stays blocked in its write, where the cancel ends it cleanly. A backend that waits
// for its reader to see the closed pipe would wait for ever; the hold ends after
// kDescriptorHoldLimit at the latest.
class ScanDevice {
public:
    ScanDevice(const SaneApi& api, SANE_Handle handle) : api_(api), handle_(handle) {}
    ~ScanDevice();
    ScanDevice(const ScanDevice&) = delete;
    ScanDevice& operator=(const ScanDevice&) = delete;

    static constexpr std::chrono::milliseconds kDescriptorHoldLimit{1000};

    const SaneApi& Api() const { return api_; }
    SANE_Handle Handle() const { return handle_; }

    // sane_start and sane_read, timed for BlockedFor.
    SANE_Status Start();
    SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
    // How long the start or read in progress has run; 0 between calls.
    std::chrono::milliseconds BlockedFor() const;

    // Tells a started scan to stop (sane_cancel). `wait`: when another thread is telling it
    // already, waits for that; otherwise returns at once then.
    void Cancel(bool wait);
    // The end of the device: a scan started and not yet cancelled is cancelled, then sane_close.
    void Close();

private:
    void HoldDescriptor();
    void ReleaseDescriptor();
    void CancelNow();

    const SaneApi api_;
    const SANE_Handle handle_;
    std::atomic<std::int64_t> callSince_{0};  // steady-clock nanoseconds, 0 between calls
    std::mutex mutex_;                        // held while the device is told to stop or closed
    bool started_ = false;                    // a start was made that no cancel has followed
    bool starting_ = false;                   // sane_start has not returned yet
    bool closed_ = false;
    int held_ = -1;                           // the second descriptor of the device's data pipe
};

// Starts the scan and reads its frames until the last one ends, the device fails or a stop
// is requested (then the device is told at once, between two calls, and no frames are kept).
// A scan whose announced size exceeds the picture limit raises 20001 before anything of it
// is read (before the start when the device's estimate shows it), as does a frame of unknown
// length that grows past it; data beyond a frame's announced lines is not kept. An unknown
// frame format is SANE_STATUS_UNSUPPORTED.
void ReadScan(ScanDevice& device, ScanProgress& progress, ScanReading& reading);

}  // namespace imaging

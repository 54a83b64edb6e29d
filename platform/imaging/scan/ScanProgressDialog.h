#pragma once
// The progress of a running scan: "Сканирование…" with the share of the expected data read
// and "Отмена". The scan itself runs on a worker thread; the calling thread goes on with its
// event loop, so the windows repaint, while no other window of the program takes input.

#include "imaging/scan/SaneApi.h"
#include "imaging/scan/ScanReader.h"

#include "ui/WaitDialog.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

class QEventLoop;
class QProgressBar;

namespace imaging {

class ScanProgressDialog : public ui::WaitDialog {
    Q_OBJECT
public:
    explicit ScanProgressDialog(QWidget* parent = nullptr);
    // Shows `done` of `expected` bytes; an unknown total (0) shows a busy bar.
    void SetProgress(qint64 done, qint64 expected);

signals:
    // Escape, the close box or "Отмена" asked the scan to stop; the dialog closes when it has.
    void cancelRequested();

private:
    QProgressBar* prgScan_ = nullptr;
};

// How long a scan runs before its progress dialog shows, in milliseconds.
inline constexpr int kScanProgressDelayMs = 500;

// How long a stopped scan (cancelled, or the program quitting) is waited for before it is
// left to end by itself.
inline constexpr std::chrono::milliseconds kScanStopWait{2000};

// One scan as the thread that reads it and the thread that waits for it share it; it lives
// as long as the one of them that needs it longer.
struct ScanJob {
    ScanJob(std::shared_ptr<SaneSession> saneSession, SANE_Handle handle)
        : session(std::move(saneSession)), device(session->Api(), handle)
    {
    }
    const std::shared_ptr<SaneSession> session;  // SANE stays started while the device may be used
    ScanDevice device;
    ScanProgress progress;
    ScanReading reading;

    // The reading thread's end, as the waiting thread learns it.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;             // the reading has returned and the device is closed
    std::exception_ptr failure;        // what the reading raised
    QEventLoop* wakes = nullptr;       // the waiting loop, while there is one
};

// Reads `job` on a worker thread, the device closed at its end, and waits for it with the
// calling thread's event loop going on: the progress dialog (owned by `owner`'s window,
// modal) shows once the scan has run for kScanProgressDelayMs, and from the start no other
// window takes mouse or key input or closes, so nothing is queued behind the scan. Its
// "Отмена" sets progress.stopRequested, as does the program's quitting.
//
// A stopped scan is waited for kScanStopWait at most: a device call that has blocked for
// kBlockedDeviceCall is told to stop from this thread meanwhile. A scan that has not ended
// then is abandoned: false. Its thread still closes the device when the call returns, and
// touches nothing but the job. An exception of the reading is raised again here once it has
// ended. Without a QApplication the reading runs on the calling thread.
bool RunScan(const std::shared_ptr<ScanJob>& job, QWidget* owner);

// Waits up to `limit` for every scan thread (an abandoned one among them) to end; true when
// none is left.
bool WaitForScanThreads(std::chrono::milliseconds limit);

}  // namespace imaging

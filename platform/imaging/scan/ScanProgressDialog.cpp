#include "imaging/scan/ScanProgressDialog.h"

#include "ui/InputGate.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>

namespace imaging {

ScanProgressDialog::ScanProgressDialog(QWidget* parent)
    : ui::WaitDialog(parent, QStringLiteral("frmScanProgress"), QStringLiteral("Сканирование"),
                     QStringLiteral("Сканирование…"), QStringLiteral("Отмена сканирования…"),
                     [this] { emit cancelRequested(); })
{
    prgScan_ = new QProgressBar(this);
    prgScan_->setObjectName(QStringLiteral("prgScan"));
    prgScan_->setRange(0, 100);
    prgScan_->setValue(0);
    AddBelowStatus(prgScan_);
}

void ScanProgressDialog::SetProgress(qint64 done, qint64 expected)
{
    if (expected <= 0) {
        prgScan_->setRange(0, 0);
        return;
    }
    prgScan_->setRange(0, 100);
    prgScan_->setValue(int(std::clamp<qint64>(done * 100 / expected, 0, 100)));
}

namespace {

// The scan threads still running, an abandoned one among them.
struct ScanThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;

    static ScanThreads& Instance()
    {
        static ScanThreads* threads = new ScanThreads;  // an abandoned thread may outlive main
        return *threads;
    }
    void Begin()
    {
        std::lock_guard lock(mutex);
        ++running;
    }
    void End()
    {
        {
            std::lock_guard lock(mutex);
            --running;
        }
        ended.notify_all();
    }
};

// The reading of `job`, on whichever thread: the scan, then the device's close.
void ReadAndClose(ScanJob& job)
{
    try {
        ReadScan(job.device, job.progress, job.reading);
    } catch (...) {
        job.failure = std::current_exception();
    }
    job.device.Close();
}

// The scan thread: reads and closes, wakes the waiting thread, and lets its hold on the job
// (and on SANE with it, when nothing else holds it) go before it counts as ended.
void ReadOnThread(std::shared_ptr<ScanJob> job)
{
    ReadAndClose(*job);
    {
        std::lock_guard lock(job->mutex);
        job->finished = true;
        if (job->wakes) QMetaObject::invokeMethod(job->wakes, &QEventLoop::quit, Qt::QueuedConnection);
    }
    job->ended.notify_all();
    job.reset();
    ScanThreads::Instance().End();
}

// After a stop: a device call that has blocked is told to stop from here.
void NudgeBlockedCall(ScanJob& job)
{
    if (job.progress.stopRequested && job.device.BlockedFor() >= kBlockedDeviceCall) job.device.Cancel(false);
}

}  // namespace

bool RunScan(const std::shared_ptr<ScanJob>& job, QWidget* owner)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ReadAndClose(*job);
        if (job->failure) std::rethrow_exception(job->failure);
        return true;
    }

    QEventLoop loop;
    // While a scan runs, input reaches only its progress dialog.
    std::optional<ui::InputGate> gate;
    gate.emplace();
    {
        std::lock_guard lock(job->mutex);
        job->wakes = &loop;
    }
    ScanThreads::Instance().Begin();
    std::thread worker;
    try {
        worker = std::thread(ReadOnThread, job);
    } catch (...) {
        ScanThreads::Instance().End();
        throw;
    }
    const auto isFinished = [&job] {
        std::lock_guard lock(job->mutex);
        return job->finished;
    };

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stopDeadline;
    const auto requestStop = [&] {
        job->progress.stopRequested = true;
        if (!stopDeadline) stopDeadline = Clock::now() + kScanStopWait;
    };

    QPointer<ScanProgressDialog> dialog;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, [&] {
        dialog = new ScanProgressDialog(owner ? owner->window() : nullptr);
        dialog->SetProgress(job->progress.bytesRead, job->progress.bytesExpected);
        QObject::connect(dialog, &ScanProgressDialog::cancelRequested, requestStop);
        dialog->ShowOver(*gate);
    });
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, [&] {
        if (dialog) dialog->SetProgress(job->progress.bytesRead, job->progress.bytesExpected);
        if (!stopDeadline) return;
        NudgeBlockedCall(*job);
        if (Clock::now() >= *stopDeadline) loop.quit();
    });
    showTimer.start(kScanProgressDelayMs);
    progressTimer.start(20);

    // Ends when the reading has, when a stopped scan has been waited for long enough, or when
    // the program quits (its event loops then end at once).
    if (!isFinished()) loop.exec();
    if (!isFinished()) {
        requestStop();
        std::unique_lock lock(job->mutex);
        while (!job->finished && Clock::now() < *stopDeadline) {
            lock.unlock();
            NudgeBlockedCall(*job);
            lock.lock();
            job->ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return job->finished; });
        }
    }

    bool finished = false;
    {
        std::lock_guard lock(job->mutex);
        job->wakes = nullptr;
        finished = job->finished;
    }
    if (finished)
        worker.join();
    else
        worker.detach();  // it ends by itself once the device answers
    showTimer.stop();
    progressTimer.stop();
    gate.reset();
    delete dialog.data();
    if (finished && job->failure) std::rethrow_exception(job->failure);
    return finished;
}

bool WaitForScanThreads(std::chrono::milliseconds limit)
{
    ScanThreads& threads = ScanThreads::Instance();
    std::unique_lock lock(threads.mutex);
    return threads.ended.wait_for(lock, limit, [&] { return threads.running == 0; });
}

}  // namespace imaging

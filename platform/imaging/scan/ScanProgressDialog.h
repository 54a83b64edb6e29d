#pragma once
// The progress of a running scan: "Сканирование…" with the share of the expected data read
// and "Отмена". The scan itself runs on a worker thread; the calling thread goes on with its
// event loop, so the windows repaint, while no other window of the program takes input.

#include "imaging/scan/ScanReader.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace imaging {

class ScanProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScanProgressDialog(QWidget* parent = nullptr);
    // Shows `done` of `expected` bytes; an unknown total (0) shows a busy bar.
    void SetProgress(qint64 done, qint64 expected);
    bool CancelRequested() const { return cancelRequested_; }

    // Escape, the close box and "Отмена" ask the scan to stop; the dialog closes when it has.
    void reject() override;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lblStatus_ = nullptr;
    QProgressBar* prgScan_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool cancelRequested_ = false;
};

// How long a scan runs before its progress dialog shows, in milliseconds.
inline constexpr int kScanProgressDelayMs = 500;

// Runs `read` on a worker thread and waits for it with the calling thread's event loop going
// on: the progress dialog (owned by `owner`'s window, modal) shows once the scan has run for
// kScanProgressDelayMs, and from the start no other window takes mouse or key input or
// closes, so nothing is queued behind the scan. Its "Отмена" sets progress.stopRequested.
// An exception of `read` is raised again here once the worker has ended. Without a
// QApplication `read` simply runs on the calling thread.
void RunScan(ScanProgress& progress, QWidget* owner, const std::function<void()>& read);

}  // namespace imaging

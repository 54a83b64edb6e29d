#include "imaging/scan/ScanProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace imaging {
namespace {

// While a scan runs, mouse and key input and the close box reach only the progress dialog:
// the rest is dropped rather than queued, so that nothing is carried out once the scan ends.
class InputGate : public QObject {
public:
    void Allow(QWidget* dialog) { allowed_ = dialog; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return !Allowed(receiver);
        case QEvent::Close:
            // The close box of another window; the program's own closing goes on.
            if (event->spontaneous() && !Allowed(receiver)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool Allowed(QObject* receiver) const
    {
        if (!allowed_) return false;
        if (auto* w = qobject_cast<QWidget*>(receiver)) return w == allowed_ || allowed_->isAncestorOf(w);
        if (auto* window = qobject_cast<QWindow*>(receiver)) return window == allowed_->windowHandle();
        return false;
    }

    QPointer<QWidget> allowed_;
};

}  // namespace

ScanProgressDialog::ScanProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmScanProgress"));
    setWindowTitle(QStringLiteral("Сканирование"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblStatus_ = new QLabel(QStringLiteral("Сканирование…"), this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    prgScan_ = new QProgressBar(this);
    prgScan_->setObjectName(QStringLiteral("prgScan"));
    prgScan_->setRange(0, 100);
    prgScan_->setValue(0);
    cmdCancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel_->setObjectName(QStringLiteral("CancelButton"));
    // No default button: Enter, pressed by someone typing elsewhere as the dialog comes up,
    // must not end the scan. A click, Escape or the close box do.
    cmdCancel_->setAutoDefault(false);
    cmdCancel_->setDefault(false);
    cmdCancel_->setFocusPolicy(Qt::NoFocus);
    connect(cmdCancel_, &QPushButton::clicked, this, &ScanProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus_);
    layout->addWidget(prgScan_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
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

void ScanProgressDialog::reject()
{
    if (cancelRequested_) return;
    cancelRequested_ = true;
    cmdCancel_->setEnabled(false);
    lblStatus_->setText(QStringLiteral("Отмена сканирования…"));
    emit cancelRequested();
}

void ScanProgressDialog::closeEvent(QCloseEvent* event)
{
    // Closed by the program once the scan has ended; the close box only asks for the stop.
    if (event->spontaneous()) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void RunScan(ScanProgress& progress, QWidget* owner, const std::function<void()>& read)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        read();
        return;
    }

    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    InputGate gate;
    qApp->installEventFilter(&gate);

    std::thread worker([&] {
        try {
            read();
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QPointer<ScanProgressDialog> dialog;
    bool arrowPushed = false;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, [&] {
        dialog = new ScanProgressDialog(owner ? owner->window() : nullptr);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->SetProgress(progress.bytesRead, progress.bytesExpected);
        QObject::connect(dialog, &ScanProgressDialog::cancelRequested, [&progress] { progress.stopRequested = true; });
        gate.Allow(dialog);
        // The busy pointer of the caller would tell that "Отмена" cannot be pressed.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        arrowPushed = true;
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, [&] {
        if (dialog) dialog->SetProgress(progress.bytesRead, progress.bytesExpected);
    });
    showTimer.start(kScanProgressDelayMs);
    progressTimer.start(100);

    loop.exec();
    // The loop also ends when the program quits: the scan is stopped then.
    if (!finished) progress.stopRequested = true;
    worker.join();

    showTimer.stop();
    progressTimer.stop();
    qApp->removeEventFilter(&gate);
    if (arrowPushed) QApplication::restoreOverrideCursor();
    delete dialog.data();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace imaging

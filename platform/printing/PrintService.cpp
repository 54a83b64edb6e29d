#include "printing/PrintService.h"

#include "ui/InputGate.h"
#include "ui/WaitDialog.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <cups/cups.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace printing {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::int64_t> g_waitMs{kServiceWait.count()};

// A finished exchange is waited for this long before the window is involved at all: most
// exchanges end well within it.
constexpr std::chrono::milliseconds kQuietWait{200};
// How often a wait of the connection asks whether to go on.
constexpr double kWaitSliceSeconds = 0.1;
// How often the waiting event loop looks whether the exchange has ended.
constexpr int kEndPollMs = 20;
// How long past its deadline an exchange that has not ended is still waited for.
constexpr std::chrono::milliseconds kOverrun{1000};
// How long an exchange that has given up is waited for to end (libcups may go on with
// questions of its own that it bounds itself) unless it withdraws a job.
constexpr std::chrono::milliseconds kAfterGivingUp{200};

// One exchange as its thread and the waiting thread share it.
class Exchange final : public ServiceLink {
public:
    explicit Exchange(std::function<void(ServiceLink&)> w) : work(std::move(w)), wait(ServiceWait())
    {
        Progress();
    }
    ~Exchange()
    {
        if (http_) httpClose(http_);
    }

    http_t* Http() override { return http_; }
    bool GaveUp() const override { return timedOut || cancelled; }
    Clock::time_point GaveUpAt() const { return Clock::time_point(Clock::duration(gaveUpAt_.load())); }
    void Progress() override { SetDeadline(Clock::now() + wait); }
    bool Reconnect(std::chrono::milliseconds allowance) override
    {
        SetDeadline(Clock::now() + allowance);
        withdrawing = true;
        if (!http_) return false;
        return httpReconnect2(http_, int(allowance.count()), nullptr) == 0;
    }

    Clock::time_point Deadline() const { return Clock::time_point(Clock::duration(deadline_.load())); }
    void SetDeadline(Clock::time_point t) { deadline_.store(t.time_since_epoch().count()); }
    // "Отмена": every wait gives up from now on.
    void Cancel()
    {
        cancelled = true;
        MarkGaveUp();
        if (!withdrawing) SetDeadline(Clock::now());
    }

    // Whether the waiting thread may stop waiting: the exchange has ended, or it gave up a
    // moment ago and withdraws no job, or it has overrun its deadline.
    bool WaitOver()
    {
        if (finished) return true;
        const Clock::time_point now = Clock::now();
        if (now >= Deadline() + kOverrun) return true;
        return GaveUp() && !withdrawing && now >= GaveUpAt() + kAfterGivingUp;
    }

    // The thread's part: the connection, the work, the connection closed.
    void Run()
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline() - Clock::now());
        errno = 0;
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             int(std::max<std::int64_t>(1, left.count())), nullptr);
        if (!http_) {
            const int error = errno;
            // A connection that was not made in time is the service not answering.
            if (error == ETIMEDOUT || Clock::now() >= Deadline())
                timedOut = true;
            else
                connectError = QString::fromLocal8Bit(error != 0 ? std::strerror(error) : cupsLastErrorString());
            return;
        }
        httpSetTimeout(http_, kWaitSliceSeconds, &Exchange::GoOn, this);
        try {
            work(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        httpClose(http_);
        http_ = nullptr;
    }

    const std::function<void(ServiceLink&)> work;
    const std::chrono::milliseconds wait;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> timedOut{false};
    std::atomic<bool> withdrawing{false};
    // Written by the thread before it ends.
    QString connectError;
    std::exception_ptr failure;

    // The thread's end: what it wrote above may be read once this is set.
    std::atomic<bool> finished{false};
    std::mutex mutex;  // for the condition
    std::condition_variable ended;

private:
    // libcups asks after each slice of a wait without data whether to wait on.
    static int GoOn(http_t*, void* data)
    {
        auto* self = static_cast<Exchange*>(data);
        if ((!self->cancelled || self->withdrawing) && Clock::now() < self->Deadline()) return 1;
        if (!self->cancelled) self->timedOut = true;
        self->MarkGaveUp();
        return 0;
    }
    void MarkGaveUp()
    {
        Clock::rep none = 0;
        gaveUpAt_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    }

    http_t* http_ = nullptr;
    std::atomic<Clock::rep> deadline_{0};
    std::atomic<Clock::rep> gaveUpAt_{0};
};

void RunOnThread(std::shared_ptr<Exchange> exchange)
{
    exchange->Run();
    {
        std::lock_guard lock(exchange->mutex);
        exchange->finished = true;
    }
    exchange->ended.notify_all();
}

bool Finished(const Exchange& e) { return e.finished; }

// Waits on the condition alone, until the exchange ends or `until`.
bool WaitEnded(Exchange& e, Clock::time_point until)
{
    std::unique_lock lock(e.mutex);
    return e.ended.wait_until(lock, until, [&] { return Finished(e); });
}

// Waits for the exchange with the event loop going on, the window shown after a moment.
void WaitWithEvents(const std::shared_ptr<Exchange>& e, Clock::time_point started)
{
    if (Finished(*e)) return;
    QEventLoop loop;
    ui::InputGate gate;
    QPointer<QWidget> previous = QApplication::activeWindow();
    QPointer<ui::WaitDialog> dialog;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, [&] {
        dialog = new ui::WaitDialog(previous ? previous->window() : nullptr, QStringLiteral("frmPrintServiceWait"),
                                    QStringLiteral("Печать"), QStringLiteral("Ожидание ответа службы печати…"),
                                    QStringLiteral("Отмена…"), [e] { e->Cancel(); });
        ui::WidenForTitle(dialog);
        dialog->ShowOver(gate);
    });
    // The loop looks at the exchange itself: its thread never touches the loop.
    QTimer endTimer;
    QObject::connect(&endTimer, &QTimer::timeout, [&] {
        if (e->WaitOver()) loop.quit();
    });
    const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
        started + std::chrono::milliseconds(kServiceProgressDelayMs) - Clock::now());
    showTimer.start(int(std::max<std::int64_t>(0, shown.count())));
    endTimer.start(kEndPollMs);
    if (!Finished(*e)) loop.exec();
    showTimer.stop();
    endTimer.stop();
    const bool hadDialog = dialog != nullptr;
    delete dialog.data();
    // Without a window manager nothing gives the focus back to the window that had it.
    if (hadDialog && previous && previous->isVisible() && QApplication::activeWindow() != previous->window())
        ui::BringToFront(previous);
}

// The service as the operator knows it: a host by its name; the local socket needs no name.
QString ServiceName(const QString& server)
{
    return server.startsWith(QLatin1Char('/')) ? QString() : server + QLatin1Char(' ');
}

}  // namespace

std::chrono::milliseconds ServiceWait() { return std::chrono::milliseconds(g_waitMs.load()); }

void SetServiceWait(std::chrono::milliseconds wait) { g_waitMs.store(wait.count()); }

ServiceAnswer AskService(std::function<void(ServiceLink&)> work)
{
    const Clock::time_point started = Clock::now();
    auto exchange = std::make_shared<Exchange>(std::move(work));
    std::thread worker;
    try {
        worker = std::thread(RunOnThread, exchange);
    } catch (const std::system_error&) {
        RunOnThread(exchange);
    }
    if (worker.joinable() && !WaitEnded(*exchange, started + kQuietWait)) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            WaitWithEvents(exchange, started);
            // The event loop ends before its time only when the program quits: the exchange
            // is given up then.
            if (!exchange->WaitOver()) exchange->Cancel();
        }
        // The deadline moves on while the service takes data.
        while (!exchange->WaitOver())
            WaitEnded(*exchange, std::min(exchange->Deadline() + kOverrun, Clock::now() + kAfterGivingUp / 4));
    }
    const bool finished = Finished(*exchange);
    if (worker.joinable()) {
        if (finished)
            worker.join();
        else
            worker.detach();  // it ends by itself once its waits give up
    }

    if (finished && exchange->failure) std::rethrow_exception(exchange->failure);

    const QString service = ServiceName(QString::fromLocal8Bit(cupsServer()));
    ServiceAnswer answer;
    answer.ended = finished;
    if (exchange->cancelled) {
        answer.outcome = ServiceOutcome::Cancelled;
        answer.reason = QStringLiteral("Ожидание службы печати ") + service + QStringLiteral("прервано");
    } else if (!finished || exchange->timedOut) {
        answer.outcome = ServiceOutcome::Silent;
        answer.reason = QStringLiteral("Служба печати ") + service + QStringLiteral("не отвечает");
    } else if (!exchange->connectError.isEmpty()) {
        answer.outcome = ServiceOutcome::Unreachable;
        answer.reason = QStringLiteral("Служба печати ") + service + QStringLiteral("недоступна: ") +
                        exchange->connectError;
    }
    return answer;
}

}  // namespace printing

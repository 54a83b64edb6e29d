#pragma once
// Every exchange of the program with the print service (the CUPS scheduler that
// CUPS_SERVER or the client configuration names) is bounded and leaves the windows
// answering: it runs on a thread of its own over a connection of its own, and a wait of that
// connection that passes ServiceWait() without the service answering, or taking more of a
// job's data, ends the exchange. The calling thread meanwhile goes on with its event loop:
// the windows repaint and timers fire, while mouse and key input reach no window but, after
// kServiceProgressDelayMs, a small window that says what is waited for and offers "Отмена".

#include <QString>

#include <chrono>
#include <functional>

typedef struct _http_s http_t;

namespace printing {

// How long the print service may leave the program waiting: for the answer to a question,
// or to take more of a job's data.
inline constexpr std::chrono::milliseconds kServiceWait{12000};
// The same while the program starts: the workspace comes up without waiting longer.
inline constexpr std::chrono::milliseconds kStartupServiceWait{3000};
// How long a job the service took, and that could not be completed, is given to be
// withdrawn, on top of the wait that ended it.
inline constexpr std::chrono::milliseconds kWithdrawWait{2000};
// How long an exchange runs before its window shows.
inline constexpr int kServiceProgressDelayMs = 500;

// The wait in force (kServiceWait unless the start-up has set kStartupServiceWait).
std::chrono::milliseconds ServiceWait();
void SetServiceWait(std::chrono::milliseconds wait);

enum class ServiceOutcome {
    Answered,     // the service answered (its answer may be a refusal)
    Unreachable,  // no connection: no service runs there, or its address is unknown
    Silent,       // a wait passed ServiceWait() without an answer
    Cancelled,    // the operator pressed "Отмена" while waiting
};

struct ServiceAnswer {
    ServiceOutcome outcome = ServiceOutcome::Answered;
    QString reason;     // why it did not answer, in words for the operator
    bool ended = true;  // the work has ended, so what it wrote may be read
    bool Answered() const { return outcome == ServiceOutcome::Answered; }
};

// The connection one exchange works on, from its own thread.
class ServiceLink {
public:
    virtual http_t* Http() = 0;
    // The service took or gave data: its time to answer starts again.
    virtual void Progress() = 0;
    // Whether the exchange has stopped waiting (the service left a wait unanswered, or the
    // operator pressed "Отмена"): every further request fails at once.
    virtual bool GaveUp() const = 0;
    // After a failed step: the connection is made anew (whatever it was in the middle of is
    // dropped) with `allowance` more to wait, also when the exchange has already given up.
    // False when no new connection could be made.
    virtual bool Reconnect(std::chrono::milliseconds allowance) = 0;

protected:
    ~ServiceLink() = default;
};

// Runs `work` on a thread of its own with a fresh connection to the print service, and
// waits for it as above. When the service does not let it end in time, `work` is left to end
// by itself (its waits all give up at once by then): it must hold whatever it writes by
// shared ownership, never by reference to the caller's variables. Without a QApplication the
// calling thread waits without an event loop.
ServiceAnswer AskService(std::function<void(ServiceLink&)> work);

}  // namespace printing

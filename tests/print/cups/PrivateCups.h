#pragma once
// A CUPS scheduler of the test's own: Debian's cupsd in the foreground with its server
// root, spool, cache, state and logs in a temporary folder, listening only on a socket in
// that folder (handed to it already listening, so no client waits for it to come up). Its
// queues print into files: each job's PDF is passed through unchanged into
// <folder>/out/<queue>.pdf by a filter the test writes, which then leaves the job's options
// in <queue>.options and its title in a mark of that queue. The first queue is the default.
// The machine's own CUPS is never touched.

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <sys/types.h>
#include <vector>

namespace vt::test {

// A paper a queue offers: its PPD name (A4, A5 or Letter) and its unprintable margins.
struct QueuePaper {
    QString name;
    double sideMarginMm = 0;  // left and right
    double endMarginMm = 0;   // top and bottom
};

struct QueueSpec {
    QString name;
    std::vector<QueuePaper> papers;  // the first is the queue's default
    int resolutionDpi = 0;           // the printer description's default resolution (0: none)
    QStringList jobDefaults = {};    // the administrator's defaults, "name value"
    bool accepting = true;           // false: the queue rejects jobs (cupsreject)
    bool stopped = false;            // true: the queue holds its jobs (cupsdisable)
    QString stateMessage = {};       // the administrator's reason for either
};

// What an administrator does to a queue, as cupsaccept, cupsreject, cupsenable,
// cupsdisable and lpadmin -x do it.
enum class QueueCommand { Accept, Reject, Start, Stop, Delete };

class PrivateCups {
public:
    explicit PrivateCups(std::vector<QueueSpec> queues = {
                             {QStringLiteral("Photo"), {{QStringLiteral("A4")}, {QStringLiteral("A5")}, {QStringLiteral("Letter")}}}});
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler, points CUPS_SERVER of this process at it, and waits until it
    // answers; false, with the reason in `why`, when it cannot run on this machine.
    bool Start(QString& why);
    // Stops the scheduler (SIGTERM, then waits for it); safe to call more than once.
    void Stop();
    // Freezes the scheduler (SIGSTOP) and lets it go on again (SIGCONT): meanwhile it takes
    // connections and answers nothing.
    void Suspend() const;
    void Resume() const;

    QString SocketPath() const;
    QString OutputFile(const QString& queue) const;
    // Waits for the filter's mark that a job went through the queue and takes the mark
    // away, so that the next wait is for the next job; its text is the job's title. Empty
    // when no job came within the time.
    QString WaitForJob(const QString& queue, std::chrono::seconds limit) const;
    // Sends the command to the scheduler; false when it refused.
    bool Command(const QString& queue, QueueCommand command) const;
    // The jobs of the queue that have not been printed yet (pending, held or stopped).
    int WaitingJobs(const QString& queue) const;
    // The options the filter got with the last job that went through the queue.
    QString LastJobOptions(const QString& queue) const;
    // The last lines of the scheduler's error log, for failure messages.
    QString LogTail() const;

private:
    void WriteConfiguration() const;

    std::vector<QueueSpec> queues_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace vt::test

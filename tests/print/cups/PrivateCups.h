#pragma once
// A CUPS scheduler of the test's own: Debian's cupsd in the foreground with its server
// root, spool, cache, state and logs in a temporary folder, listening only on a socket in
// that folder (handed to it already listening, so no client waits for it to come up). It
// has one queue, "Photo", whose printer is a file: each job's PDF is passed through
// unchanged into <folder>/out/job.pdf by a filter the test writes, which then leaves the
// job's title in <folder>/out/done. The machine's own CUPS is never touched.

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <sys/types.h>

namespace vt::test {

class PrivateCups {
public:
    // Pages the queue offers (PPD names; the first is the default).
    explicit PrivateCups(QStringList pages = {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Letter")});
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler, points CUPS_SERVER of this process at it, and waits until it
    // answers; false, with the reason in `why`, when it cannot run on this machine.
    bool Start(QString& why);
    // Stops the scheduler (SIGTERM, then waits for it); safe to call more than once.
    void Stop();

    QString SocketPath() const;
    QString OutputFile() const;
    // Waits for the filter's mark that a job went through; its text is the job's title.
    // Empty when no job came within the time.
    QString WaitForJob(std::chrono::seconds limit) const;
    // The last lines of the scheduler's error log, for failure messages.
    QString LogTail() const;

private:
    void WriteConfiguration() const;

    QStringList pages_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace vt::test

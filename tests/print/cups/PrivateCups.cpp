/*
 * Runs a cupsd of its own for the tests and reports what its queues do. Start makes the folder,
 * writes configuration, printer descriptions and filter, binds the socket, forks cupsd with it and
 * returns once a request is answered. A printed job goes through the filter script, whose files in
 * out/ are what WaitForJob and LastJobOptions read. Command and WaitingJobs use the default
 * connection of libcups, so they need the CUPS_SERVER that Start sets. The paths hang on dir_,
 * which Start fills, and a pid_ above zero means there is a child to signal and to wait for.
 */
#include "PrivateCups.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>

#include <cups/cups.h>

#include <cerrno>
#include <string>
#include <vector>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::test {

namespace fs = std::filesystem;

namespace {

// Permissions are set after the close, so the umask has no say in them: 0755 stays 0755. When the
// file could not be created, fs::permissions finds nothing to change and throws.
void WriteText(const fs::path& path, const QString& text, fs::perms perms = fs::perms(0644))
{
    QFile f(QString::fromStdString(path.string()));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    f.close();
    fs::permissions(path, perms);
}

// Paper sizes in points (1/72 inch), as exact as the PPD format writes them.
struct PaperSize {
    const char* name;
    double widthPt, heightPt;
};
constexpr PaperSize kPapers[] = {{"A4", 595.28, 841.89}, {"A5", 419.53, 595.28}, {"Letter", 612, 792}};

QString Pt(double v) { return QString::number(v, 'f', 2); }

// A PostScript printer description that takes PDF through the given filter, with the papers
// asked for, their unprintable edges and, when given, a default resolution.
QString Ppd(const std::vector<QueuePaper>& papers, int resolutionDpi, const QString& filter)
{
    QString sizes, areas, dims;
    for (const QueuePaper& paper : papers) {
        for (const PaperSize& p : kPapers) {
            // A name missing from kPapers adds no lines. The outer loop keeps the order of the
            // queue's papers.
            if (paper.name != QLatin1String(p.name)) continue;
            const QString w = Pt(p.widthPt), h = Pt(p.heightPt);
            // Millimetres to points: a side margin of 3 mm is 8.50, so on A4 the printable area
            // runs from 8.50 to 586.78 across.
            const double side = paper.sideMarginMm * 72 / 25.4, end = paper.endMarginMm * 72 / 25.4;
            sizes += QStringLiteral("*PageSize %1/%1: \"<</PageSize[%2 %3]>>setpagedevice\"\n").arg(paper.name, w, h);
            // Lower left and upper right corner of the printable area.
            areas += QStringLiteral("*ImageableArea %1/%1: \"%2 %3 %4 %5\"\n")
                         .arg(paper.name, Pt(side), Pt(end), Pt(p.widthPt - side), Pt(p.heightPt - end));
            dims += QStringLiteral("*PaperDimension %1/%1: \"%2 %3\"\n").arg(paper.name, w, h);
        }
    }
    const QString first = papers.empty() ? QString() : papers.front().name;
    // PageRegion offers the same choices as PageSize, so its lines are the size lines with the
    // keyword replaced, and the two cannot drift apart. The cupsFilter line names the source type,
    // a cost of 0 and the program: the script gets the job as PDF.
    return QStringLiteral(
               "*PPD-Adobe: \"4.3\"\n"
               "*FormatVersion: \"4.3\"\n"
               "*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n"
               "*PCFileName: \"PHOTOQ.PPD\"\n"
               "*Manufacturer: \"Test\"\n"
               "*Product: \"(Photo queue)\"\n"
               "*ModelName: \"Photo queue\"\n"
               "*ShortNickName: \"Photo queue\"\n"
               "*NickName: \"Photo queue\"\n"
               "*PSVersion: \"(3010.000) 0\"\n"
               "*LanguageLevel: \"3\"\n"
               "*ColorDevice: True\n"
               "*DefaultColorSpace: RGB\n"
               "*FileSystem: False\n"
               "*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n"
               "*TTRasterizer: Type42\n"
               "*cupsFilter: \"application/pdf 0 %1\"\n"
               "*OpenUI *PageSize/Media Size: PickOne\n"
               "*OrderDependency: 10 AnySetup *PageSize\n"
               "*DefaultPageSize: %2\n"
               "%3"
               "*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion/Media Size: PickOne\n"
               "*OrderDependency: 10 AnySetup *PageRegion\n"
               "*DefaultPageRegion: %2\n"
               "%4"
               "*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: %2\n"
               "%5"
               "*DefaultPaperDimension: %2\n"
               "%6")
               .arg(filter, first, sizes,
                    QString(sizes).replace(QStringLiteral("*PageSize "), QStringLiteral("*PageRegion ")), areas, dims) +
           (resolutionDpi > 0 ? QStringLiteral("*DefaultResolution: %1dpi\n").arg(resolutionDpi) : QString());
}

}  // namespace

PrivateCups::PrivateCups(std::vector<QueueSpec> queues) : queues_(std::move(queues)) {}

PrivateCups::~PrivateCups() { Stop(); }

QString PrivateCups::SocketPath() const { return QString::fromStdString((dir_ / "cups.sock").string()); }
QString PrivateCups::OutputFile(const QString& queue) const
{
    return QString::fromStdString((dir_ / "out").string()) + QLatin1Char('/') + queue + QStringLiteral(".pdf");
}

void PrivateCups::WriteConfiguration() const
{
    const fs::path etc = dir_ / "etc";
    for (const char* sub : {"etc/ppd", "spool/tmp", "cache", "state", "log", "out", "filter"})
        fs::create_directories(dir_ / sub);
    // The filter runs as the scheduler's own user (lp when it runs as root): it reads the
    // spool and writes its mark into out/.
    fs::permissions(dir_ / "out", fs::perms::all);
    const QString d = QString::fromStdString(dir_.string());

    // arg fills in %1 and leaves the shell's %s alone. The exit status of cat is kept at once,
    // since the next printf would replace it. The options are written before the mark, so they are
    // there when WaitForJob sees it. The title goes to a .tmp file first and is renamed, so a
    // reader cannot find half a title under .done.
    WriteText(dir_ / "filter" / "passthrough",
              QStringLiteral("#!/bin/sh\n"
                             "# job user title copies options [file]: the document goes out unchanged.\n"
                             "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi\n"
                             "status=$?\n"
                             "printf '%s' \"$5\" > \"%1/out/$PRINTER.options\"\n"
                             "printf '%s' \"$3\" > \"%1/out/$PRINTER.tmp\" && mv \"%1/out/$PRINTER.tmp\" \"%1/out/$PRINTER.done\"\n"
                             "exit $status\n")
                  .arg(d),
              fs::perms(0755));
    WriteText(etc / "cups-files.conf", QStringLiteral("ServerRoot %1/etc\n"
                                                      "RequestRoot %1/spool\n"
                                                      "TempDir %1/spool/tmp\n"
                                                      "CacheDir %1/cache\n"
                                                      "StateDir %1/state\n"
                                                      "ErrorLog %1/log/error_log\n"
                                                      "AccessLog %1/log/access_log\n"
                                                      "PageLog %1/log/page_log\n"
                                                      "Printcap %1/state/printcap\n"
                                                      "FileDevice Yes\n")
                                           .arg(d));
    // Listen names the path that Start binds and hands over. A scheduler started with -l may quit
    // when idle; IdleExitTimeout 0 keeps it running between jobs. No authentication is asked for,
    // so the requests of Command need no password.
    WriteText(etc / "cupsd.conf", QStringLiteral("LogLevel warn\n"
                                                 "Listen %1/cups.sock\n"
                                                 "Browsing No\n"
                                                 "BrowseLocalProtocols none\n"
                                                 "WebInterface No\n"
                                                 "DefaultAuthType None\n"
                                                 "IdleExitTimeout 0\n"
                                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                 "<Policy default>\n"
                                                 "  JobPrivateAccess all\n  JobPrivateValues none\n"
                                                 "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                                 "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                                 "</Policy>\n")
                                      .arg(d));
    QString printers;
    for (const QueueSpec& q : queues_) {
        // The markers are not in argument order: %4, the options, stands last in the entry.
        // Defaults of "media A5" and "copies 2" become two Option lines; an empty list or message
        // leaves no line. With ErrorPolicy abort-job a failed job is given up and the queue goes
        // on with the next.
        printers += QStringLiteral("<%1 %2>\n"
                                   "Info %2 queue\n"
                                   "DeviceURI file://%3\n"
                                   "State %5\n"
                                   "%6"
                                   "Accepting %7\n"
                                   "Shared No\n"
                                   "JobSheets none none\n"
                                   "ErrorPolicy abort-job\n"
                                   "%4"
                                   "</%1>\n")
                        .arg(&q == &queues_.front() ? QStringLiteral("DefaultPrinter") : QStringLiteral("Printer"),
                             q.name, OutputFile(q.name),
                             q.jobDefaults.isEmpty() ? QString()
                                                     : QStringLiteral("Option ") + q.jobDefaults.join(QStringLiteral("\nOption ")) +
                                                           QLatin1Char('\n'),
                             q.stopped ? QStringLiteral("Stopped") : QStringLiteral("Idle"),
                             q.stateMessage.isEmpty() ? QString() : QStringLiteral("StateMessage ") + q.stateMessage + QLatin1Char('\n'),
                             q.accepting ? QStringLiteral("Yes") : QStringLiteral("No"));
        // cupsd finds a queue's description in ppd/ by the queue's name, so the file must be
        // called after it.
        WriteText(etc / "ppd" / (q.name.toStdString() + ".ppd"),
                  Ppd(q.papers, q.resolutionDpi, d + QStringLiteral("/filter/passthrough")));
    }
    WriteText(etc / "printers.conf", printers, fs::perms(0600));
}

bool PrivateCups::Start(QString& why)
{
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty()) {
        why = QStringLiteral("cupsd (Debian cups-daemon) is not installed");
        return false;
    }
    dir_ = MakeTempDir("cups");
    // The scheduler's filters run as another user: they must be able to pass through the
    // folders above (nothing in them becomes listable).
    for (fs::path p = dir_; p != p.root_path() && p.has_relative_path(); p = p.parent_path()) {
        // Adds the execute bit for group and others and keeps the rest: 0700 becomes 0711. The
        // break below follows the change, so ProcessTempRoot() is opened too and the folders above
        // it are left alone.
        const fs::perms now = fs::status(p).permissions();
        fs::permissions(p, now | fs::perms::others_exec | fs::perms::group_exec);
        if (p == ProcessTempRoot()) break;
    }
    fs::permissions(dir_, fs::perms(0755));
    WriteConfiguration();

    const std::string socketPath = SocketPath().toStdString();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path holds 108 bytes on Linux including the final zero, so 107 characters are the most.
    // The strcpy below relies on this check.
    if (socketPath.size() >= sizeof(addr.sun_path)) {
        why = QStringLiteral("the socket path is too long: ") + SocketPath();
        return false;
    }
    std::strcpy(addr.sun_path, socketPath.c_str());
    // The descriptor closes on exec, so the child must hand it on deliberately: dup2 makes a copy
    // without that flag, while a socket that already is 3 gets the flag cleared, as dup2 onto
    // itself would change nothing.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(sock, 64) != 0) {
        why = QStringLiteral("cannot listen on ") + SocketPath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        if (sock >= 0) ::close(sock);
        return false;
    }
    ::chmod(socketPath.c_str(), 0777);
    // Every CUPS client of this process (libcups, so Qt's printing too) talks to this
    // scheduler. libcups keeps the server it finds first: this comes before any request.
    ::setenv("CUPS_SERVER", socketPath.c_str(), 1);

    // Everything the child needs is made before the fork: after it, only calls that are
    // safe in a child of a threaded process.
    const std::string program = cupsd.toStdString();
    const std::string conf = (dir_ / "etc" / "cupsd.conf").string();
    const std::string files = (dir_ / "etc" / "cups-files.conf").string();
    const std::string out = (dir_ / "log" / "cupsd.out").string();
    std::vector<std::string> env;
    // LISTEN_ variables inherited from a service manager would contradict the ones added below, so
    // they are dropped.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LISTEN_", 7) != 0) env.emplace_back(*e);
    }
    env.emplace_back("LISTEN_FDS=1");
    // LISTEN_PID must hold the child's own number, known only after the fork. Twenty zero bytes
    // are reserved here and overwritten there; the text ends at the first byte left zero. It is
    // added last because env.back() must find it, and env must not grow once envp points into its
    // strings.
    env.emplace_back("LISTEN_PID=" + std::string(20, '\0'));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* listenPid = env.back().data() + std::strlen("LISTEN_PID=");
    // -f keeps cupsd in the foreground, so the forked process is the scheduler itself and can be
    // signalled and waited for. -l makes it take over the socket passed in.
    const char* argv[] = {"cupsd", "-f", "-l", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The scheduler ends with the test process, however that ends (also while suspended).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call sends no signal any more; the changed parent
        // number reveals it. _exit skips the exit handlers copied from the test process.
        if (::getppid() != parent) ::_exit(127);
        // The listening socket is handed over the way systemd hands it: as descriptor 3.
        if (sock == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(sock, 3);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        // Formatted by hand, because the usual formatting functions may not be called here. The
        // digits come out lowest first and are turned round: 4071 gives 1, 7, 0, 4.
        char digits[20];
        int n = 0;
        for (pid_t self = ::getpid(); self > 0 && n < 20; self /= 10) digits[n++] = char('0' + self % 10);
        for (int i = 0; i < n; ++i) listenPid[i] = digits[n - 1 - i];
        ::execve(program.c_str(), const_cast<char* const*>(argv), envp.data());
        ::_exit(127);
    }
    ::close(sock);
    if (pid < 0) {
        why = QStringLiteral("fork failed");
        return false;
    }
    // Set before the request, so that Stop finds the child when no answer comes.
    pid_ = pid;

    // Ask for the queues: the answer comes once the scheduler has started; a scheduler that
    // gave up closes the socket and the request fails.
    http_t* http = httpConnect2(socketPath.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    // Connecting proves nothing, since the kernel takes connections on the listening socket before
    // cupsd runs; the answer is what counts.
    bool answered = false;
    if (http) {
        httpSetTimeout(
            http, 30.0, [](http_t*, void*) { return 0; }, nullptr);
        ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
        answered = response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
        ippDelete(response);
        httpClose(http);
    }
    if (!answered) {
        why = QStringLiteral("cupsd did not start: ") + LogTail();
        Stop();
        return false;
    }
    return true;
}

void PrivateCups::Stop()
{
    // kill with 0 or -1 would reach other processes, so nothing is sent without a child of our
    // own. SIGTERM stays pending in a suspended scheduler until SIGCONT wakes it, so both are sent
    // and the wait below can end.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once waited for, the number may be given to another process, which a later signal would hit.
    pid_ = -1;
}

void PrivateCups::Suspend() const
{
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void PrivateCups::Resume() const
{
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// The file stays in place until the next job overwrites it, so it is read after WaitForJob and
// before printing again. Empty when it cannot be opened.
QString PrivateCups::LastJobOptions(const QString& queue) const
{
    QFile f(QString::fromStdString((dir_ / "out").string()) + QLatin1Char('/') + queue + QStringLiteral(".options"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString PrivateCups::WaitForJob(const QString& queue, std::chrono::seconds limit) const
{
    const fs::path outDir = dir_ / "out";
    const QString mark = QString::fromStdString(outDir.string()) + QLatin1Char('/') + queue + QStringLiteral(".done");
    // The watch is set before the first look at the mark: a mark made in between still raises an
    // event, and an earlier one is found by the look. The rename to .done arrives as IN_MOVED_TO.
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0) return {};
    ::inotify_add_watch(fd, outDir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QString title;
    for (;;) {
        // The mark is looked for before the time is checked, so one that is already there is found
        // even with a limit of 0.
        QFile f(mark);
        if (f.open(QIODevice::ReadOnly)) {
            title = QString::fromUtf8(f.readAll());
            f.remove();
            break;
        }
        // Reckoned anew in each round, because files of other queues and the options file wake the
        // poll as well.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) > 0) {
            // The content does not matter, as the loop looks at the mark itself. Reading takes the
            // events away so that the next poll waits again.
            char events[4096];
            (void)!::read(fd, events, sizeof events);
        }
    }
    ::close(fd);
    return title;
}

bool PrivateCups::Command(const QString& queue, QueueCommand command) const
{
    ipp_op_t op = IPP_OP_CUPS_ACCEPT_JOBS;
    switch (command) {
    case QueueCommand::Accept: op = IPP_OP_CUPS_ACCEPT_JOBS; break;
    case QueueCommand::Reject: op = IPP_OP_CUPS_REJECT_JOBS; break;
    case QueueCommand::Start: op = IPP_OP_RESUME_PRINTER; break;
    case QueueCommand::Stop: op = IPP_OP_PAUSE_PRINTER; break;
    case QueueCommand::Delete: op = IPP_OP_CUPS_DELETE_PRINTER; break;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.toUtf8().constData());
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request. No response at all counts as refused.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/");
    const bool done = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    return done;
}

int PrivateCups::WaitingJobs(const QString& queue) const
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

QString PrivateCups::LogTail() const
{
    QString text;
    // cupsd.out comes first: it catches what cupsd prints outside its own log. At most the last
    // 1500 bytes of each are taken, and a file that cannot be opened is passed over.
    for (const char* name : {"cupsd.out", "error_log"}) {
        QFile f(QString::fromStdString((dir_ / "log" / name).string()));
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll().right(1500));
    }
    return text.trimmed().isEmpty() ? QStringLiteral("(no log)") : text.trimmed();
}

}  // namespace vt::test

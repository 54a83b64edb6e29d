/*
 * Starts programs and opens documents through a replaceable service. The free functions check the
 * path first and then hand its absolute form to the current service, which is created on first
 * use. Plain starts raise a numbered error on failure; watched starts report through a callback
 * instead and are counted while they run.
 */
#include "ui/Process.h"

#include "core/NumberedError.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ui {

namespace {

// Goes up once per watched start and down once in whichever of the two handlers below ends that
// start.
int g_watchedRunning = 0;

class SystemProcessService final : public ProcessService {
public:
    bool Start(const QString& program, const QStringList& arguments, WindowStyle) override
    {
        // A minimised start has no meaning for a detached process here; the program
        // decides its own window.
        return QProcess::startDetached(program, arguments);
    }
    bool OpenDocument(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    void StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed) override
    {
        // Without a parent: a program still running when ours ends is left running, not killed.
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(arguments);
        // Nothing is read from it, so nothing it writes may fill a pipe and stop it.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Both handlers copy the lambda, so the callback sits in shared storage: using it up
        // through one copy empties it for the other.
        auto report = std::make_shared<std::function<void()>>(std::move(failed));
        auto fail = [report] {
            if (!*report) return;
            // Moved out and cleared before the call, so it runs at most once even if it leads back
            // here.
            const std::function<void()> once = std::move(*report);
            *report = nullptr;
            once();
        };
        // Counted before start(), because a failure to start may be signalled from within that
        // call.
        ++g_watchedRunning;
        QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;  // a crash is reported by finished
            --g_watchedRunning;
            fail();
            // Deferred, since the process object is still in the middle of emitting its own
            // signal.
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
            --g_watchedRunning;
            // Exit code 0 with a normal exit is silent; a code of 2, say, or a crash calls the
            // callback.
            if (code != 0 || status != QProcess::NormalExit) fail();
            process->deleteLater();
        });
        process->start();
    }
};

// A function-local static, so the slot exists whenever it is first needed, whatever the order of
// static initialisation.
std::unique_ptr<ProcessService>& Slot()
{
    static std::unique_ptr<ProcessService> service;
    return service;
}

}  // namespace

ProcessService& CurrentProcessService()
{
    if (!Slot()) Slot() = MakeSystemProcessService();
    return *Slot();
}

// The caller receives the old service and can install it again later. Installing null makes the
// next use create the system service; references obtained earlier do not keep the old one alive.
std::unique_ptr<ProcessService> InstallProcessService(std::unique_ptr<ProcessService> service)
{
    auto previous = std::move(Slot());
    Slot() = std::move(service);
    return previous;
}

std::unique_ptr<ProcessService> MakeSystemProcessService() { return std::make_unique<SystemProcessService>(); }

void StartProgram(const QString& program, const QStringList& arguments, WindowStyle style)
{
    const QFileInfo info(program);
    // A bare program name is refused, so the search path is never consulted.
    if (program.isEmpty() || info.isRelative() || !info.isFile() || !info.isExecutable()) {
        vt::RaiseError(vt::err::FileNotFound, "Не найдена программа " + program.toStdString());
    }
    if (!CurrentProcessService().Start(info.absoluteFilePath(), arguments, style)) {
        vt::RaiseError(vt::err::InvalidCall, "Не удалось запустить программу " + program.toStdString());
    }
}

void OpenTextFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) vt::RaiseError(vt::err::FileNotFound, "Не найден файл " + path.toStdString());
    if (!CurrentProcessService().OpenDocument(info.absoluteFilePath())) {
        vt::RaiseError(vt::err::InvalidCall, "Не удалось открыть файл " + path.toStdString());
    }
}

// The default for services that only implement Start: a failed start is reported, but a later bad
// exit is not, and the running count is not touched.
void ProcessService::StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed)
{
    if (!Start(program, arguments, WindowStyle::Normal) && failed) failed();
}

int WatchedProgramsRunning() { return g_watchedRunning; }

void StartProgramWatched(const QString& program, const QStringList& arguments, std::function<void()> failed)
{
    const QFileInfo info(program);
    if (program.isEmpty() || info.isRelative() || !info.isFile() || !info.isExecutable()) {
        // An unusable path calls back before this function returns, so the caller must be ready
        // for that.
        if (failed) failed();
        return;
    }
    CurrentProcessService().StartWatched(info.absoluteFilePath(), arguments, std::move(failed));
}

}  // namespace ui

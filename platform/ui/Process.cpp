#include "ui/Process.h"

#include "core/NumberedError.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ui {

namespace {

class SystemProcessService final : public ProcessService {
public:
    bool Start(const QString& program, const QStringList& arguments, WindowStyle) override
    {
        // A minimised start has no meaning for a detached process here; the program
        // decides its own window.
        return QProcess::startDetached(program, arguments);
    }
    bool OpenDocument(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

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
    if (program.isEmpty() || info.isRelative() || !info.isFile() || !info.isExecutable()) {
        vt::RaiseError(vt::err::FileNotFound, "File not found: " + program.toStdString());
    }
    if (!CurrentProcessService().Start(info.absoluteFilePath(), arguments, style)) {
        vt::RaiseError(vt::err::InvalidCall, "The program could not be started: " + program.toStdString());
    }
}

void OpenTextFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) vt::RaiseError(vt::err::FileNotFound, "File not found: " + path.toStdString());
    if (!CurrentProcessService().OpenDocument(info.absoluteFilePath())) {
        vt::RaiseError(vt::err::InvalidCall, "The file could not be opened: " + path.toStdString());
    }
}

}  // namespace ui

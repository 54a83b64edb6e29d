#pragma once
// Starting other programs: an absolute program path and a list of arguments, never a
// shell or a command line built from text. Text files open in the desktop's default
// editor. Tests install a recording service.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ui {

enum class WindowStyle { Normal, Minimized };

class ProcessService {
public:
    virtual ~ProcessService() = default;
    // True when the program was started.
    virtual bool Start(const QString& program, const QStringList& arguments, WindowStyle style) = 0;
    // True when the desktop accepted the file.
    virtual bool OpenDocument(const QString& path) = 0;
    // Starts `program` and watches it: `failed` runs on the user-interface thread, at most
    // once, when it cannot be started or when it ends with a non-zero status or a crash. By
    // default the program is started as by Start and only a failed start is reported.
    virtual void StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed);
};

ProcessService& CurrentProcessService();
std::unique_ptr<ProcessService> InstallProcessService(std::unique_ptr<ProcessService> service);
std::unique_ptr<ProcessService> MakeSystemProcessService();

// Starts `program` detached. A relative path, a missing file or a file that cannot be run
// raises vt::NumberedError 53 (file not found); a start that fails raises 5.
void StartProgram(const QString& program, const QStringList& arguments = {},
                  WindowStyle style = WindowStyle::Normal);
// Opens a text file in the desktop's editor; a missing file raises 53.
void OpenTextFile(const QString& path);
// Starts `program` watched (see ProcessService::StartWatched); a relative path, a missing
// file or a file that cannot be run is reported through `failed` as well, at once.
void StartProgramWatched(const QString& program, const QStringList& arguments, std::function<void()> failed);
// How many programs the system's service started watched and has not seen end yet.
int WatchedProgramsRunning();

}  // namespace ui

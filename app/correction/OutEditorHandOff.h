#pragma once
// The exchange with an outside image editor: the bitmap file in the program's Temp folder,
// its name from the clock, and the waits of the hand-off, which yield to pending events.
// The clock and the waiter can be replaced (tests drive the hand-off through them).

#include "imaging/Picture.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace vt::correction {

struct HandOffHooks {
    // The current date and time.
    std::function<QDateTime()> Now;
    // Waits about `ms` milliseconds while the program goes on handling its events.
    std::function<void(int ms)> Wait;
};
// The hooks in use (the clock and an event-loop wait unless replaced).
HandOffHooks& EditorHandOffHooks();

// "ddHHMMSS.bmp": the day of the month, then hours, minutes and seconds, two digits each.
QString ExchangeFileName(const QDateTime& when);
// The program's Temp folder.
QString TempFolder();
// Creates `folder` readable by its owner only when it does not exist; an existing folder must
// be a real folder (not a link), else error 75 (path/file access) is raised.
void MakePrivateFolder(const QString& folder);
// Writes `picture` as a 24-bit BMP to `path`: into a new file of its own in the same folder,
// then renamed over `path`, so that whatever stands at `path` (a link included) is replaced,
// never written through.
void WriteExchangeFile(const imaging::Picture& picture, const QString& path);

}  // namespace vt::correction

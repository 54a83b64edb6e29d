#pragma once
// The program's help: an HTML file shown in our own help window. Once installed, the F1
// key anywhere in the program opens it.

#include <QString>

class QTextBrowser;

namespace ui {

void SetHelpFile(const QString& path);
QString HelpFile();
// Opens (or raises) the help window on the help file. A missing file shows the window
// with a short note instead of failing.
void ShowHelp();
// The help window, null until first shown.
QTextBrowser* HelpWindow();
// Makes F1 open the help window (idempotent).
void InstallHelpKey();

}  // namespace ui

#pragma once
// The start-up procedure of the program.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The photo named by a command line: longer than five characters, the four characters
// before its last one are ".bmp", ".jpg", ".tif" or ".cmp" (lower case); the path is the
// line without its first and last character (the quotes).
std::optional<QString> PhotoFromCommandLine(const QString& commandLine);
// The command line as the start-up rule reads it: no argument gives "", otherwise the
// arguments joined by blanks between quotation marks (the system passes them unquoted).
QString CommandLineFromArguments(const QStringList& arguments);

// Length of each of the four slices of the splash pause (1000 ms; tests use 0).
void SetSplashPauseSlice(int milliseconds);

// Runs the start-up: splash, program folder, settings, printer mode, main window, photo
// formats, workspace window, then the command-line photo or the guide prompt. A failure
// in any step is shown through the error catalogue and start-up goes on.
void Main(const QString& commandLine);

// The workspace window created by the start-up (null before).
class QWidget;
QWidget* StartupWorkspace();

// ---- Small helpers of the print windows ----
// Every "," of `text` becomes "." in place (the length stays); an empty text becomes "0".
// Returns the changed text.
QString CommaToPoint(QString& text);
// `a` when it is not 0, else `b` when it is not 0, else 1.
std::int32_t NonZeroOr(std::int32_t a, std::int32_t b);

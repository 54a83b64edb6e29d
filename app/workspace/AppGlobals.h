#pragma once
// Process-wide values fixed at start-up; every window reads them.

#include <QString>
#include <cstdint>

class frmMain;

extern QString gAppName;          // "Vantorel": the first key of every setting
extern QString gAppPath;          // program folder, without a trailing separator
extern frmMain* gFrmMain;         // the main window, owner of the program's modal windows
extern std::int32_t gOSBuild;     // the operating system's build number
extern bool FileFromCommandLine;  // a photo was named on the command line and is still the one loaded

// The program's version as shown by the splash and about windows.
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 2;
QString VersionText();  // "2.0.2"

// The folder the executable lies in, unless a test chose another one.
QString ExecutableFolder();
// Tests start the program in a temporary program folder (an empty text restores the real one).
void SetProgramFolderOverride(const QString& folder);
// gAppPath from a folder: a trailing "/" or "\" is removed ("/" itself gives "").
QString ProgramFolderFrom(const QString& folder);

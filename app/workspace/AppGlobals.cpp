/*
 * Defines the process-wide values and finds the program folder, where an override that is not
 * empty wins over the folder Qt reports.
 */
#include "workspace/AppGlobals.h"

#include <QCoreApplication>

QString gAppName = QStringLiteral("Vantorel");
QString gAppPath;
frmMain* gFrmMain = nullptr;
std::int32_t gOSBuild = 0;
bool FileFromCommandLine = false;

namespace {
QString& Override()
{
    static QString folder;
    return folder;
}
}  // namespace

QString VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

QString ExecutableFolder()
{
    if (!Override().isEmpty()) return Override();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolderOverride(const QString& folder) { Override() = folder; }

QString ProgramFolderFrom(const QString& folder)
{
    QString f = folder;
    // Removes one separator at most, so a folder ending in two keeps the first.
    if (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))) f.chop(1);
    return f;
}

/*
 * Prepares the folder and the clock-named path through which a photo reaches an outside editor,
 * then writes the bitmap. The folder must exist before the write. The hooks are one shared static
 * object, so a replacement lasts until replaced again.
 */
#include "correction/OutEditorHandOff.h"

#include "workspace/AppGlobals.h"

#include "core/NumberedError.h"
#include "imaging/Codecs.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace vt::correction {

namespace {

void WaitWithEvents(int ms)
{
    // Handlers run inside this nested loop, so a caller must recheck its own objects afterwards.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

HandOffHooks& EditorHandOffHooks()
{
    static HandOffHooks hooks{[] { return QDateTime::currentDateTime(); }, WaitWithEvents};
    return hooks;
}

QString ExchangeFileName(const QDateTime& when)
{
    // The 7th at 14:05:09 gives "07140509.bmp"; names recur monthly.
    return when.toString(QStringLiteral("dd")) + when.time().toString(QStringLiteral("HHmmss")) + QStringLiteral(".bmp");
}

QString TempFolder()
{
    return gAppPath + QStringLiteral("/Temp");
}

void MakePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0) return;
    // Saved at once, because lstat may overwrite errno.
    const int error = errno;
    struct stat st {};
    // Unlike stat, lstat does not follow a link, so a link to a folder fails S_ISDIR.
    if (error == EEXIST && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    vt::RaiseError(vt::err::PathFileAccess, "Не удалось создать папку " + folder.toStdString() + "\r" +
                                                 vt::RuntimeErrorText(vt::err::PathFileAccess));
}

void WriteExchangeFile(const imaging::Picture& picture, const QString& path)
{
    // A new file beside it, renamed over `path` once it is whole.
    imaging::SavePicture(picture, path, imaging::FileType::BMP, 24);
}

}  // namespace vt::correction

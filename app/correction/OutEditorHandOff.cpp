#include "correction/OutEditorHandOff.h"

#include "workspace/AppGlobals.h"

#include "core/NumberedError.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace vt::correction {

namespace {

void WaitWithEvents(int ms)
{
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
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    vt::RaiseError(vt::err::PathFileAccess, "Не удалось создать папку " + folder.toStdString() + "\r" +
                                                 vt::RuntimeErrorText(vt::err::PathFileAccess));
}

void WriteExchangeFile(const imaging::Picture& picture, const QString& path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    QTemporaryFile part(path.left(slash + 1) + QStringLiteral(".exchange-XXXXXX"));
    // A new file made for this write alone (created exclusively, owner only).
    if (!part.open()) imaging::RaiseKitError(imaging::kerr::FileWrite);
    part.close();
    const QString partPath = part.fileName();
    imaging::SavePicture(picture, partPath, imaging::FileType::BMP, 24);
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) != 0)
        imaging::RaiseKitError(imaging::kerr::FileWrite);
    part.setAutoRemove(false);  // it is the exchange file now
}

}  // namespace vt::correction

// The workspace's photo-source commands: the loading-parameters window and the removable-disk
// hook that opens the file dialog on the photo folder when the volume holding it is mounted.

#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "sources/FrmParameters.h"

#include "core/Numbers.h"
#include "sysinfo/SysInfo.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>

void TrimAndRotate::ShowLoadingParameters() { FrmParameters::ShowLoadingParameters(); }

void TrimAndRotate::mnuFileTwain_Click()
{
    FileFromCommandLine = false;
    GetPhoto(3, gFixRotate, true, QString());
}

void TrimAndRotate::ConnectSourcesHandlers()
{
    SysInfo1 = new sources::SysInfoControl(this, QStringLiteral("SysInfo1"));
    SysInfo1->DeviceArrival = [this](const std::vector<sysinfo::Mount>& appeared) { SysInfo1_DeviceArrival(appeared); };
}

void TrimAndRotate::SysInfo1_DeviceArrival(const std::vector<sysinfo::Mount>& appeared)
{
    ShowErrors([&] {
        if (gOSBuild < 2600) return;
        // The workspace is the window the operator works in: the main window's active child,
        // with no modal window over it.
        if (gFrmMain == nullptr || gFrmMain->ActiveChild() != this || QApplication::activeModalWidget() != nullptr)
            return;
        // The photo folder lies on a removable volume ...
        if (gOpenPhotoFolder.isEmpty()) return;
        const std::optional<sysinfo::Mount> folderMount =
            sysinfo::MountOf(std::filesystem::path(gOpenPhotoFolder.toStdString()));
        if (!folderMount || !sysinfo::IsRemovableMount(*folderMount)) return;
        // ... that has just been mounted; other volumes arriving meanwhile do not count.
        if (std::find(appeared.begin(), appeared.end(), *folderMount) == appeared.end()) return;
        if (vt::LeadingNumber(gOpenPhotoFrom.toStdString()) != 0 || gAutFoldOpen != 1 ||
            !QFileInfo(gOpenPhotoFolder).isDir())
            return;
        GetPhoto(0, gFixRotate, true, QString());
    });
}

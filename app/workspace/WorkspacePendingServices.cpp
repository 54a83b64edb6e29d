// Interim call sites for services the workspace window uses from the imaging layer, printing,
// correction, photo sources and the guide. Each does the least its callers rely on.

#include "workspace/WorkspacePendingServices.h"
#include "workspace/frmAbout.h"
#include "workspace/frmMain.h"

#include "workspace/PendingServices.h"
#include "workspace/TrimAndRotate.h"

#include "correction/AdjustmentProfiles.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// ---- Camera window ----

CameraWindowCalls& frmCamera() {
    static CameraWindowCalls camera = [] {
        CameraWindowCalls c;
        // Without the camera window there is no camera control to start.
        c.FormSturtUp = [](bool& failed) {
            failed = true;
            IntErrorMsg(20607);
        };
        return c;
    }();
    return camera;
}

// ---- Sheet layout and printing ----

void TrimAndRotate::mnuFilePrinterSetup_Click() {}
void TrimAndRotate::MakeDetailCounterReport() {}
void TrimAndRotate::ShowCounterReport() {}

// ---- Photo workspace procedures of other windows and Parts ----

void TrimAndRotate::mnuFileTwain_Click() {
    FileFromCommandLine = false;
    GetPhoto(3, gFixRotate, true, QString());
}

// ---- Correction and editor ----

void TrimAndRotate::mnuImageColBWType_Click(std::int16_t index) {
    gColorMode = index != 0;
    for (std::size_t i = 0; i < mnuImageColBWType.size(); ++i) mnuImageColBWType[i]->setChecked(int(i) == index);
    ShowPicture(btnColorMode, gColorMode ? 5 : 4);
    BlockSentToBatch = false;
    BlockPrinted = false;
    ShowErrors([&] { vt::correction::RefreshProfileList(*AdjustNameList, [this] { AdjustNameList_Click(); }); });
}
void TrimAndRotate::mnuImageAdjustBtn_Click() {}
void TrimAndRotate::mnuViewAdjustMonitor_Click() {}
void TrimAndRotate::ShowOvalParameters() {}

// ---- Photo sources, guide and the main window's own dialogs ----

void TrimAndRotate::ShowLoadingParameters() {}
void TrimAndRotate::SaveCameraSettingsIfUsed() {
    if (!CameraUsed) return;
    QApplication::processEvents();
}
void TrimAndRotate::ShowAboutWindow()
{
    ShowErrors([&] { frmAbout::ShowAbout(gFrmMain ? static_cast<QWidget*>(gFrmMain) : this); });
}

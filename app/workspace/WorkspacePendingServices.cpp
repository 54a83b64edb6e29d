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

// ---- Sheet layout and printing ----

// The batch button: nothing is stored until the batch register joins the program.
void TrimAndRotate::btnAccum_Click() {}

void TrimAndRotate::LinkBatchViewer() {}

// ---- Photo workspace procedures of other windows and Parts ----

void TrimAndRotate::mnuFileTwain_Click() {
    FileFromCommandLine = false;
    GetPhoto(3, gFixRotate, true, QString());
}

// ---- Correction and editor ----


// ---- Photo sources, guide and the main window's own dialogs ----

void TrimAndRotate::ShowAboutWindow()
{
    ShowErrors([&] { frmAbout::ShowAbout(gFrmMain ? static_cast<QWidget*>(gFrmMain) : this); });
}

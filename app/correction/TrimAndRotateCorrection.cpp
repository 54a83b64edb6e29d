// The workspace's correction commands: the colour-mode switch and the windows of the
// adjustment profiles, the live corrections, the monitor adjustment and the oval parameters.

#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustmentWindow.h"
#include "correction/frmAdjust.h"
#include "correction/frmDisplAdjustment.h"
#include "correction/frmOvalParams.h"

#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace {

// What shows and hides the workspace: its child window in the main window, else itself.
QWidget* WorkspaceShell(QWidget* workspace)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(workspace->parentWidget())) return sub;
    return workspace;
}

QWidget* MainWindow()
{
    return gFrmMain ? static_cast<QWidget*>(gFrmMain) : nullptr;
}

}  // namespace

// ---- Adjustment window ----

void TrimAndRotate::mnuImageProfile_Click()
{
    QWidget* shell = WorkspaceShell(this);
    try {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        shell->hide();
        QPointer<ImageAdjustment> window = new ImageAdjustment(this);
        window->Form_Load();
        window->LeadMain->SetBitmap(*LeadTemp);
        if (!window->Make_Active()) {
            // A window that could not be prepared is never shown; the workspace comes back
            // as after Cancel, without anything written.
            window->Unload();
        } else if (GuideRunning) {
            ui::CentreOver(window, MainWindow());
            ui::ShowModeless(window, MainWindow());
            GuideRunning = false;
            ui::SetMousePointer(ui::Pointer::Default);
            return;
        } else {
            ui::CentreOver(window, MainWindow());
            ui::ShowModal(window, MainWindow());
            if (window) window->Unload();
        }
        vt::correction::RefreshProfileList(*AdjustNameList, [this] { AdjustNameList_Click(); });
    } catch (...) {
        ui::MsgBox(QString::fromStdString(TakeCurrentException().description));
    }
    if (LeadDispl->Bitmap() != 0) LeadDispl->show();
    ui::SetMousePointer(ui::Pointer::Default);
    shell->show();
    if (gFrmMain) gFrmMain->ActivateChild(this);
}

// ---- Colour mode ----

void TrimAndRotate::mnuImageColBWType_Click(std::int16_t index)
{
    try {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        gColorMode = index != 0;
        BlockSentToBatch = false;
        BlockPrinted = false;
        if (!gColorMode) {
            ShowPicture(btnColorMode, 4);
        } else if (SourceIsGrey) {
            ui::MsgBox(QStringLiteral("Загруженная фотография черно-белая, ее невозможно преобразовать в цветную"),
                       ui::MsgButtons::OK, ui::MsgIcon::Information);
            gColorMode = false;
            ui::SetMousePointer(ui::Pointer::Default);
            return;
        } else {
            ShowPicture(btnColorMode, 5);
        }
        for (QAction* item : mnuImageColBWType) item->setChecked(false);
        mnuImageColBWType[gColorMode ? 1 : 0]->setChecked(true);
        // Selecting runs the list's click: the profile's values come into force and, unless
        // the workspace is busy with its own update, the photo is shown in the new mode.
        vt::correction::FillProfileList(*AdjustNameList, gColorMode);
        vt::correction::SelectProfileInList(*AdjustNameList,
                                            gColorMode ? gSelectedImParamName : gSelectedImParamNameBW, gColorMode,
                                            [this] { AdjustNameList_Click(); });
        if (WorkspaceBusy || FormatChanging) {
            ui::SetMousePointer(ui::Pointer::Default);
            return;
        }
        WorkspaceBusy = true;
        chkMultiPrint->setChecked(false);
        WorkspaceBusy = false;
        DisplayWithZoom(PreviewZoom, CurrentSheet, false);
        ui::SetMousePointer(ui::Pointer::Default);
    } catch (...) {
        ShowCurrentException();
        ui::SetMousePointer(ui::Pointer::Default);
        WorkspaceBusy = false;
    }
}

void TrimAndRotate::btnColorMode_Click()
{
    mnuImageColBWType_Click(gColorMode ? 0 : 1);
}

// ---- Live corrections, monitor adjustment, oval parameters ----

void TrimAndRotate::btnAdjust_Click()
{
    ShowErrors([&] {
        auto* window = new frmAdjust(this, MainWindow());
        QPointer<frmAdjust> guard(window);
        window->Form_Load();
        if (GuideRunning) {
            // The guide works the window by itself: it must not wait for it to close.
            ui::ShowModeless(window, MainWindow());
            GuideRunning = false;
            return;
        }
        ui::ShowModal(window, MainWindow());
        if (guard) guard->Unload();
    });
}

void TrimAndRotate::mnuImageAdjustBtn_Click()
{
    btnAdjust_Click();
}

void TrimAndRotate::mnuViewAdjustMonitor_Click()
{
    ShowErrors([&] {
        QPointer<frmDisplAdjustment> window = new frmDisplAdjustment(this);
        window->Form_Load();
        ui::ShowModal(window, nullptr);
        if (window) window->Unload();
    });
}

void TrimAndRotate::ShowOvalParameters()
{
    QPointer<frmOvalParams> window = new frmOvalParams(this);
    window->Form_Load();
    ui::ShowModal(window, nullptr);
    if (window) window->Unload();
}

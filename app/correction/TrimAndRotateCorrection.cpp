// The workspace's correction commands: opening the adjustment window.

#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustmentWindow.h"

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

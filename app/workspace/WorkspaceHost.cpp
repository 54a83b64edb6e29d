// The program's workspace: the window TrimAndRotate filling the main window's client area.

#include "workspace/WorkspaceHost.h"

#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Keeps the workspace laid out over the main window's client area: the area changes after
// the load when a window manager frames and maximises the main window, and whenever the
// operator resizes it.
class ClientAreaWatch final : public QObject {
public:
    ClientAreaWatch(QWidget* clientArea, TrimAndRotate* workspace, QMdiSubWindow* sub)
        : QObject(workspace), area_(clientArea), workspace_(workspace), sub_(sub)
    {
        clientArea->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == area_ && event->type() == QEvent::Resize && workspace_ && sub_) {
            ShowErrors([&] {
                workspace_->FitToHostClient(area_->size());
                sub_->setGeometry(0, 0, workspace_->width(), workspace_->height());
            });
        }
        return false;
    }

private:
    QPointer<QWidget> area_;
    QPointer<TrimAndRotate> workspace_;
    QPointer<QMdiSubWindow> sub_;
};

class TrimAndRotateHost final : public WorkspaceHost {
public:
    QWidget* Create(frmMain& main) override
    {
        auto* w = new TrimAndRotate;
        QMdiSubWindow* sub = main.AddChild(w);
        sub->setWindowFlags(Qt::FramelessWindowHint);
        w->SetHostClientSize(main.Area()->viewport()->size());
        w->Form_Load();
        main.SetMinimumClientSize(w->MinimumClientSize());
        sub->setGeometry(0, 0, w->width(), w->height());
        new ClientAreaWatch(main.Area()->viewport(), w, sub);
        main.SetChildMenus(w, w->TopMenus());
        return w;
    }
    void GetPhoto(QWidget* workspace, int source, int, bool resetTilt, const QString& fileName) override
    {
        if (auto* w = qobject_cast<TrimAndRotate*>(workspace))
            w->GetPhoto(static_cast<std::int16_t>(source), gFixRotate, resetTilt, fileName);
    }
    void PrintBtn_Click(QWidget* workspace) override
    {
        if (auto* w = qobject_cast<TrimAndRotate*>(workspace)) w->PrintBtn_Click();
    }
};

}  // namespace

std::unique_ptr<WorkspaceHost> MakeDefaultWorkspaceHost() { return std::make_unique<TrimAndRotateHost>(); }

// The program's workspace: the window TrimAndRotate filling the main window's client area.

#include "workspace/WorkspaceHost.h"

#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class TrimAndRotateHost final : public WorkspaceHost {
public:
    QWidget* Create(frmMain& main) override
    {
        auto* w = new TrimAndRotate;
        QMdiSubWindow* sub = main.AddChild(w);
        sub->setWindowFlags(Qt::FramelessWindowHint);
        w->SetHostClientSize(main.Area()->viewport()->size());
        w->Form_Load();
        sub->setGeometry(0, 0, w->width(), w->height());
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

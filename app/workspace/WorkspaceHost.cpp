// The workspace until its window lands: a plain child window with the load button.

#include "workspace/WorkspaceHost.h"

#include "workspace/frmMain.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class PlainWorkspaceHost final : public WorkspaceHost {
public:
    QWidget* Create(frmMain& main) override
    {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("TrimAndRotate"));
        w->setWindowTitle(QStringLiteral("Vantorel"));
        auto* layout = new QVBoxLayout(w);
        auto* shoot = new QPushButton(QStringLiteral("Загрузить"), w);
        shoot->setObjectName(QStringLiteral("ShootBtn"));
        layout->addWidget(shoot, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        main.AddChild(w)->setWindowState(Qt::WindowMaximized);
        return w;
    }
    void GetPhoto(QWidget*, int, int, bool, const QString&) override {}
    void PrintBtn_Click(QWidget*) override {}
};

}  // namespace

std::unique_ptr<WorkspaceHost> MakeDefaultWorkspaceHost() { return std::make_unique<PlainWorkspaceHost>(); }

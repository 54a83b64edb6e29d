#include "workspace/frmMain.h"

#include "sysinfo/SysInfo.h"
#include "ui/Events.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SubsystemCalls.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmAbout.h"

#include <QMdiArea>
#include <QMenu>
#include <QScreen>

frmMain::frmMain(QWidget* parent) : ui::MdiFrame(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vantorel"));
    resize(1024, 768);

    mnuFile = new QMenu(QStringLiteral("&Файл"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileClose = mnuFile->addAction(QStringLiteral("&Закрыть"));
    mnuFileClose->setObjectName(QStringLiteral("mnuFileClose"));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileBar0"));
    mnuFilePrint = mnuFile->addAction(QStringLiteral("&Печать"));
    mnuFilePrint->setObjectName(QStringLiteral("mnuFilePrint"));
    mnuFilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileBar2"));
    mnuFileExit = mnuFile->addAction(QStringLiteral("&Выход"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));

    mnuHelp = new QMenu(QStringLiteral("&?"), this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContents = mnuHelp->addAction(QStringLiteral("&Вызов справки     F1"));
    mnuHelpContents->setObjectName(QStringLiteral("mnuHelpContents"));
    mnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuHelpBar0"));
    mnuHelpAbout = mnuHelp->addAction(QStringLiteral("&О программе"));
    mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));

    connect(mnuFileClose, &QAction::triggered, this, [this] { mnuFileClose_Click(); });
    connect(mnuFilePrint, &QAction::triggered, this, [this] { mnuFilePrint_Click(); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });
    connect(mnuHelpContents, &QAction::triggered, this, [this] { mnuHelpContents_Click(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });

    SetFrameMenus({mnuFile, mnuHelp});
}

void frmMain::MDIForm_Load()
{
    PlaceNormal();
    setWindowState(windowState() | Qt::WindowMaximized);
    gOSBuild = static_cast<std::int16_t>(sysinfo::OsBuildNumber());
    loaded_ = true;
}

void frmMain::PlaceNormal()
{
    QScreen* s = screen();
    if (s == nullptr) return;
    const QRect area = s->availableGeometry();
    // Without a window manager nobody maximises the window: it takes the whole area itself.
    if (!ui::WindowManagerRunning()) {
        setGeometry(area);
        return;
    }
    // A window manager keeps the place the window had before it was maximised and gives it
    // back when the operator restores the window. That place leaves room for the frame the
    // window manager puts around the window, title bar included: the frame's top left corner
    // is put at the area's, and the frame is taken to be no wider than the room left across
    // and no higher than the room left down.
    static constexpr QSize kFrameRoom(16, 48);
    resize(area.size() - kFrameRoom);
    move(area.topLeft());
}

void frmMain::SetMinimumClientSize(QSize pixels)
{
    QMdiArea* area = Area();
    const int frame = 2 * area->frameWidth();
    area->setMinimumSize(pixels + QSize(frame, frame));
}

void frmMain::SubFilePrint()
{
    QWidget* child = ActiveChild();
    if (child == nullptr) return;
    if (child->objectName() == QStringLiteral("TrimAndRotate")) {
        IgnoreErrors([&] { CurrentWorkspaceHost().PrintBtn_Click(child); });
    } else if (child->objectName() == QStringLiteral("frmCounterAnnualReport")) {
        IgnoreErrors([&] { PrintAnualReport(child); });
    }
}

void frmMain::mnuFileClose_Click()
{
    ShowErrors([&] { CloseActiveChild(); });
}

void frmMain::mnuFilePrint_Click() { SubFilePrint(); }

void frmMain::mnuFileExit_Click() { close(); }

void frmMain::mnuHelpContents_Click() { ui::SendKey(Qt::Key_F1, this); }

void frmMain::mnuHelpAbout_Click()
{
    ShowErrors([&] { frmAbout::ShowAbout(this); });
}

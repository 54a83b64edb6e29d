#include "workspace/VantorelFunctions.h"

#include "guide/GuideBackup.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Help.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SubsystemCalls.h"
#include "workspace/PhotoFormats.h"
#include "workspace/SettingsLoader.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmMain.h"
#include "workspace/frmSplash.h"

#include "imaging/LeadControl.h"
#include "printing/PrintService.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QWidget>

namespace {
int g_pauseSlice = 1000;
QPointer<QWidget> g_workspace;
}  // namespace

std::optional<QString> PhotoFromCommandLine(const QString& commandLine)
{
    if (commandLine.size() <= 5) return std::nullopt;
    const QString ext = commandLine.right(5).left(4);
    static const QStringList known{QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".tif"),
                                   QStringLiteral(".cmp")};
    if (!known.contains(ext, Qt::CaseSensitive)) return std::nullopt;
    return commandLine.mid(1, commandLine.size() - 2);
}

QString CommandLineFromArguments(const QStringList& arguments)
{
    if (arguments.isEmpty()) return {};
    return QLatin1Char('"') + arguments.join(QLatin1Char(' ')) + QLatin1Char('"');
}

void SetSplashPauseSlice(int milliseconds) { g_pauseSlice = milliseconds; }

QWidget* StartupWorkspace() { return g_workspace; }

void Main(const QString& commandLine)
{
    // The imaging controls measure in the screen's twips, like every window.
    imaging::SetTwipsPerPixel(ui::TwipsPerPixelX());
    // Every window of the program, its child windows in the main window included, shows the
    // program's icon in its title bar.
    QApplication::setWindowIcon(ProgramIcon());
    QString photo;
    ShowErrors([&] {
        if (auto p = PhotoFromCommandLine(commandLine)) {
            photo = *p;
            FileFromCommandLine = true;
        }
    });
    ShowErrors([&] {
        if (gFrmMain == nullptr) gFrmMain = new frmMain;
    });
    gAppName = QStringLiteral("Vantorel");

    QPointer<frmSplash> splash;
    ShowErrors([&] {
        splash = new frmSplash;
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
        splash->repaint();
    });
    ShowErrors([&] { gAppPath = ProgramFolderFrom(ExecutableFolder()); });
    // Profiles a demonstration left overridden when the program ended during it.
    ShowErrors([&] { RestoreGuideBackup(); });
    ShowErrors([&] { LoadSettings(gAppName); });
    ShowErrors([&] { SetSupportedCameras(); });
    IgnoreErrors([&] { RemoveLeftoverTemporaryFiles(); });
    // Until the workspace is up, the print service is waited for only briefly: one that does
    // not answer leaves the printers unknown, and printing says so.
    printing::SetServiceWait(printing::kStartupServiceWait);
    ShowErrors([&] { LoadPrinterSettings(); });
    ShowErrors([&] { gFrmMain->MDIForm_Load(); });
    ShowErrors([&] {
        ui::SetHelpFile(gAppPath + QStringLiteral("/helpfile.html"));
        ui::InstallHelpKey();
    });
    if (!FileFromCommandLine) {
        for (int i = 0; i < 4; ++i) {
            ui::SleepMs(g_pauseSlice);
            ui::DoEvents();
        }
    }
    ShowErrors([&] {
        gFrmMain->show();
        ui::DoEvents();
    });
    ShowErrors([&] {
        if (splash) splash->close();
        ui::DoEvents();
    });
    ShowErrors([&] {
        LoadPhotoFormats();
        ui::DoEvents();
    });
    ShowErrors([&] { g_workspace = CurrentWorkspaceHost().Create(*gFrmMain); });
    printing::SetServiceWait(printing::kServiceWait);
    ShowErrors([&] {
        if (g_workspace) {
            g_workspace->show();
            gFrmMain->ActivateChild(g_workspace);
        }
        ui::DoEvents();
    });
    ShowErrors([&] {
        if (!g_workspace) return;
        // As a click gives it: the main window comes to the front and becomes the active one,
        // also on a desktop that activates no window by itself.
        if (auto* shoot = g_workspace->findChild<QWidget*>(QStringLiteral("ShootBtn"))) ui::GiveFocus(shoot);
    });
    ShowErrors([&] {
        // A stored value that is not a number counts as 0.
        const QString stored =
            settings::GetSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("showTutorial"), QStringLiteral("0"));
        const double showTutorial = settings::ReadNumber(stored).value_or(0);
        if (showTutorial == 0 && !FileFromCommandLine) {
            ShowGuidePrompt(gFrmMain);
        } else if (FileFromCommandLine) {
            CurrentWorkspaceHost().GetPhoto(g_workspace, 1, gFixRotate, true, photo);
        }
    });
}

// ---- Small helpers of the print windows ----

QString CommaToPoint(QString& text)
{
    if (text.isEmpty())
        text = QStringLiteral("0");
    else
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

std::int32_t NonZeroOr(std::int32_t a, std::int32_t b)
{
    if (a != 0) return a;
    return b != 0 ? b : 1;
}

/*
 * Shows the help file in a single reusable window and binds plain F1 to it through an event filter
 * on the application object. The path is read at each showing, so a path set later takes effect
 * the next time help is opened.
 */
#include "ui/Help.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace ui {

namespace {

QString g_helpFile;
// Becomes null by itself when the window closes, since closing deletes it; the next ShowHelp then
// builds a new one.
QPointer<QTextBrowser> g_window;

class HelpKeyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // An application-wide filter also sees keys delivered to non-widget objects such as native
        // windows; those pass, as does F1 with a modifier.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
            ShowHelp();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

void SetHelpFile(const QString& path) { g_helpFile = path; }
QString HelpFile() { return g_helpFile; }
QTextBrowser* HelpWindow() { return g_window; }

void ShowHelp()
{
    if (!g_window) {
        g_window = new QTextBrowser;
        g_window->setObjectName(QStringLiteral("HelpWindow"));
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        g_window->setOpenExternalLinks(true);
        g_window->resize(720, 560);
    }
    g_window->setWindowTitle(QStringLiteral("Справка Vantorel"));
    if (QFileInfo(g_helpFile).isFile()) {
        // Lets relative links and images in the page resolve against its own folder.
        g_window->setSearchPaths({QFileInfo(g_helpFile).absolutePath()});
        g_window->setSource(QUrl::fromLocalFile(QFileInfo(g_helpFile).absoluteFilePath()));
    } else {
        g_window->setHtml(QStringLiteral("<p>Файл справки не найден: %1</p>").arg(g_helpFile.toHtmlEscaped()));
    }
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

void InstallHelpKey()
{
    static HelpKeyFilter* filter = nullptr;
    if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
    filter = new HelpKeyFilter;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace ui

#include "ui/Windows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

ModalDriver& Driver()
{
    static ModalDriver driver;
    return driver;
}

// Ends a local event loop when the watched window is hidden, closed or destroyed.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* w, QEventLoop* loop) : loop_(loop)
    {
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, loop, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) {
            // A close that the window refuses keeps it shown; only a real hide ends the loop.
            if (e->type() == QEvent::Hide) loop_->quit();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QEventLoop* loop_;
};

void AttachToOwner(QWidget* window, QWidget* owner, Qt::WindowType type)
{
    if (owner != nullptr && window->parentWidget() != owner) {
        const Qt::WindowFlags keep = window->windowFlags() & ~Qt::WindowType_Mask;
        window->setParent(owner, keep | type);
    } else if (!window->isWindow()) {
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | type);
    }
}

}  // namespace

ModalDriver InstallModalDriver(ModalDriver driver)
{
    ModalDriver previous = std::move(Driver());
    Driver() = std::move(driver);
    return previous;
}

void CentreOver(QWidget* window, QWidget* owner)
{
    QRect area;
    if (owner != nullptr) {
        area = owner->frameGeometry();
        if (!owner->isWindow()) area.moveTopLeft(owner->mapToGlobal(QPoint(0, 0)));
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    if (area.isEmpty()) return;
    QRect g = window->frameGeometry();
    g.moveCenter(area.center());
    window->move(g.topLeft());
}

void ShowModal(QWidget* window, QWidget* owner)
{
    if (window == nullptr) return;
    AttachToOwner(window, owner, Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    QPointer<QWidget> guard(window);
    if (Driver()) {
        window->show();
        Driver()(window);
        if (guard && guard->isVisible()) guard->hide();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    window->show();
    window->raise();
    window->activateWindow();
    if (guard && guard->isVisible()) loop.exec(QEventLoop::DialogExec);
    if (guard) guard->removeEventFilter(&watcher);
}

void ShowModeless(QWidget* window, QWidget* owner)
{
    if (window == nullptr) return;
    AttachToOwner(window, owner, Qt::Window);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace ui

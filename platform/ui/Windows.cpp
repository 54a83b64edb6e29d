#include "ui/Windows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QWindow>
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

void FollowWindowSystemFocus()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr || QApplication::activePopupWidget() != nullptr) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != focus) continue;
        if (top->windowType() != Qt::Popup && QApplication::activeWindow() != top) QApplication::setActiveWindow(top);
        return;
    }
}

void BringToFront(QWidget* widget)
{
    if (widget == nullptr) return;
    QWidget* window = widget->window();
    if (window->isMinimized()) window->showNormal();
    window->raise();
    // A window the window system has focused already gets no new report of it: a request
    // would change nothing there.
    FollowWindowSystemFocus();
    if (QApplication::activeWindow() != window) window->activateWindow();
}

void GiveFocus(QWidget* control)
{
    if (control == nullptr) return;
    if (!control->isActiveWindow()) BringToFront(control);
    control->setFocus(Qt::OtherFocusReason);
}

void ShowModal(QWidget* window, QWidget* owner)
{
    if (window == nullptr) return;
    AttachToOwner(window, owner, Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    QPointer<QWidget> guard(window);
    // An X server without a window manager gives the focus back to no window when this one
    // goes; the window system reports the one that loses it as active for a while longer.
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (!previous && owner != nullptr) previous = owner->window();
    const auto handBack = [&] {
        if (!previous || !previous->isVisible() || previous == window) return;
        QWidget* active = QApplication::activeWindow();
        if (active == nullptr || active == guard.data() || !active->isVisible()) BringToFront(previous);
    };
    if (Driver()) {
        window->show();
        Driver()(window);
        if (guard && guard->isVisible()) guard->hide();
        handBack();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        handBack();
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    window->show();
    window->raise();
    window->activateWindow();
    if (guard && guard->isVisible()) loop.exec(QEventLoop::DialogExec);
    if (guard) guard->removeEventFilter(&watcher);
    handBack();
}

void ShowModeless(QWidget* window, QWidget* owner)
{
    if (window == nullptr) return;
    AttachToOwner(window, owner, Qt::Window);
    window->show();
    BringToFront(window);
}

}  // namespace ui

#include "ui/Windows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window named by a WINDOW property of `window`, or none.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_connection_t* X11Connection()
{
    const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The window the X server has given the keyboard focus; none also when the server does not answer.
xcb_window_t ServerFocus(xcb_connection_t* c)
{
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

// The shown top-level window of ours (no popup) that the X server has given the focus while Qt
// knows no focus window; none when the two agree.
xcb_window_t FocusQtMissed(xcb_connection_t* c)
{
    if (QGuiApplication::focusWindow() != nullptr || QApplication::activePopupWidget() != nullptr) return XCB_WINDOW_NONE;
    const xcb_window_t focus = ServerFocus(c);
    if (focus == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() != Qt::Popup && top->internalWinId() == focus) return focus;
    return XCB_WINDOW_NONE;
}

// How long a disagreement between Qt and the X server over the focus may last before it is
// taken for a missed report rather than one still on its way.
constexpr int kFocusReportDueMs = 150;

// Qt learns where the keyboard is from the X server's focus reports. A report it misses (one
// that came while a modal window was going) is not sent again: the server reports nothing when
// the window that has the focus asks for it, so no activation request mends it. When Qt still
// knows no focus window a moment after the server gave the focus to a window of ours, the focus
// is taken off that window and given back, and the server reports it anew. Both requests carry
// the server's own time: a request older than the last change of focus would be ignored.
void WatchForMissedFocusReport()
{
    static bool watching = false;
    xcb_connection_t* c = X11Connection();
    if (watching || c == nullptr || FocusQtMissed(c) == XCB_WINDOW_NONE) return;
    watching = true;
    QTimer::singleShot(kFocusReportDueMs, qApp, [] {
        watching = false;
        xcb_connection_t* c = X11Connection();
        if (c == nullptr) return;
        const xcb_window_t missed = FocusQtMissed(c);
        if (missed == XCB_WINDOW_NONE) return;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_WINDOW_NONE, XCB_CURRENT_TIME);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, missed, XCB_CURRENT_TIME);
        xcb_flush(c);
    });
}

}  // namespace

bool WindowManagerRunning()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) return false;
    // A window manager names a window of its own on the root window, and that window names
    // itself the same way; a name left behind by one that has gone names nothing alive.
    const xcb_atom_t check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        const xcb_window_t wm = WindowProperty(c, it.data->root, check);
        if (wm != XCB_WINDOW_NONE && WindowProperty(c, wm, check) == wm) return true;
    }
    return false;
}

bool FocusInAnotherApplication()
{
    if (QGuiApplication::focusWindow() != nullptr) return false;
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) return false;
    const xcb_window_t focus = ServerFocus(c);
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
    for (const QWindow* w : QGuiApplication::allWindows())
        if (w->handle() != nullptr && w->winId() == focus) return false;
    // A window manager that focuses no window gives the focus to a window of its own.
    const xcb_atom_t check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK");
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        if (it.data->root == focus) return false;
        if (check != XCB_ATOM_NONE && WindowProperty(c, it.data->root, check) == focus) return false;
    }
    return true;
}

QString FocusReport()
{
    const auto name = [](const QWidget* w) {
        if (w == nullptr) return QStringLiteral("none");
        return QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
    };
    QString server = QStringLiteral("not asked");
    if (xcb_connection_t* c = X11Connection()) {
        const xcb_window_t focus = ServerFocus(c);
        server = QStringLiteral("another client's window");
        if (focus == XCB_WINDOW_NONE) {
            server = QStringLiteral("none");
        } else {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->internalWinId() == focus) server = name(top);
            for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it))
                if (it.data->root == focus) server = QStringLiteral("the root window");
        }
    }
    return QStringLiteral("active window %1, focused control %2, X focus %3")
        .arg(name(QApplication::activeWindow()), name(QApplication::focusWidget()), server);
}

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
    if (QApplication::activePopupWidget() != nullptr) return;
    if (focus == nullptr) {
        WatchForMissedFocusReport();
        return;
    }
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
        BringToFront(window);
        Driver()(window);
        if (guard && guard->isVisible()) guard->hide();
        handBack();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        ExecDialog(*dialog);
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

int TitleBarWidth(const QWidget* window)
{
    if (window == nullptr) return 0;
    // Title bars commonly set the title in bold; the bar's icon and buttons take about this
    // much beside it.
    static constexpr int kTitleBarRest = 128;
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarRest;
}

void WidenForTitle(QWidget* window)
{
    if (window == nullptr) return;
    const QSize hint = window->sizeHint();
    window->resize(std::max(TitleBarWidth(window), hint.width()), hint.height());
}

bool WidenLayoutForTitle(QWidget* window)
{
    QLayout* layout = window != nullptr ? window->layout() : nullptr;
    if (layout == nullptr) return false;
    const QMargins margins = layout->contentsMargins();
    const int least = TitleBarWidth(window) - margins.left() - margins.right();
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box != nullptr && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        // A strut across a vertical box is a least width that adds no height.
        box->addStrut(least);
        return true;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // So is an empty row across a grid.
        grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));
        return true;
    }
    return false;
}

void FixToLayout(QWidget* window)
{
    if (window == nullptr) return;
    // Asking for the size builds a layout made on demand.
    window->sizeHint();
    if (!WidenLayoutForTitle(window)) {
        FixSize(window, window->sizeHint());
        return;
    }
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window->layout()->activate();
}

void FixSize(QWidget* window, QSize size)
{
    if (window == nullptr) return;
    if (QLayout* layout = window->layout()) layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    window->setFixedSize(std::max(size.width(), TitleBarWidth(window)), size.height());
}

int ExecDialog(QDialog& dialog)
{
    // Modal from its first showing on: a window made modal once it is shown blocks nothing.
    if (dialog.windowModality() == Qt::NonModal) dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    BringToFront(&dialog);
    return dialog.exec();
}

void ShowModeless(QWidget* window, QWidget* owner)
{
    if (window == nullptr) return;
    AttachToOwner(window, owner, Qt::Window);
    window->show();
    BringToFront(window);
}

}  // namespace ui

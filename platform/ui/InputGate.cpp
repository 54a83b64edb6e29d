/*
 * Installs itself as a filter on the application object for its lifetime and swallows input events
 * whose receiver lies outside the allowed window. Other event types pass untouched, mouse moves
 * among them.
 */
#include "ui/InputGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

InputGate::InputGate()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputGate::~InputGate()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool InputGate::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return !Allowed(receiver);
    case QEvent::Close:
        // The close box of another window; the program's own closing goes on.
        if (event->spontaneous() && !Allowed(receiver)) {
            // Ignoring the event as well as filtering it tells the window system that the window
            // stays open.
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool InputGate::Allowed(QObject* receiver) const
{
    // Until a window is given, and again once it is destroyed, all the filtered input is blocked.
    if (!allowed_) return false;
    if (auto* w = qobject_cast<QWidget*>(receiver)) return w == allowed_ || allowed_->isAncestorOf(w);
    // Native input reaches the QWindow before Qt passes it on to a widget, so both receivers must
    // be let through.
    if (auto* window = qobject_cast<QWindow*>(receiver)) return window == allowed_->windowHandle();
    return false;
}

}  // namespace ui

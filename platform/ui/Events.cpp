/*
 * Lets a handler that runs its own loop yield to pending events or pause, keeps one program-wide
 * busy pointer, and delivers a synthetic key stroke. The pointer's state is not stored here: Qt's
 * override-cursor stack holds it, and both the setter and the getter work from whether that stack
 * is empty.
 */
#include "ui/Events.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <thread>

namespace ui {

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SleepMs(int milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetMousePointer(Pointer pointer)
{
    if (pointer == Pointer::Hourglass) {
        // Qt stacks override cursors, so one is pushed only when none is set; the branch below
        // pops them all, including cursors set elsewhere.
        if (QApplication::overrideCursor() == nullptr) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    }
}

Pointer MousePointer()
{
    return QApplication::overrideCursor() != nullptr ? Pointer::Hourglass : Pointer::Default;
}

void SendKey(int qtKey, QWidget* fallback)
{
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target == nullptr) target = fallback;
    if (target == nullptr) return;
    // Stack events suffice, because sendEvent handles each one before it returns and takes no
    // ownership.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

}  // namespace ui

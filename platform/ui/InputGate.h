#pragma once
// While the program waits on another thread or process with its event loop going on, mouse
// and key input and the close box reach only the window that may be used meanwhile (a
// progress dialog with its "Отмена"); the rest is dropped rather than queued, so that
// nothing is carried out once the wait ends. Windows keep repainting and timers keep firing.

#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

class InputGate : public QObject {
public:
    // Filters the whole program's input from now until it is destroyed.
    InputGate();
    ~InputGate() override;
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

    // The window (and its children) that still takes input; none until one is given.
    void Allow(QWidget* window) { allowed_ = window; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool Allowed(QObject* receiver) const;
    QPointer<QWidget> allowed_;
};

}  // namespace ui

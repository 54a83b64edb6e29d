#pragma once
// Acting while a scan runs. A scan waits for its worker thread with an event loop, so a
// timer started before the scan fires on that loop: the test's steps run while the device
// is being read, as an operator's actions would.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace vt::test::scan {

// Runs `step` every 10 ms on whichever event loop is running, until it returns true.
class Ticker {
public:
    explicit Ticker(std::function<bool()> step)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, step = std::move(step)] {
            if (step()) timer_.stop();
        });
        timer_.start(10);
    }
    bool Done() const { return !timer_.isActive(); }

private:
    QTimer timer_;
};

// The visible top-level window of that object name, if any.
inline QWidget* VisibleWindow(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(objectName) && w->isVisible()) return w;
    return nullptr;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace vt::test::scan

#pragma once
// What the demonstration guide runs on: synthetic input, the names of windows and controls,
// a clock, the keyboard layout and the companion that loads the demonstration photo. Each
// part has the program's version here; tests put their own in place.

#include "ui/Injector.h"
#include "ui/KeyboardLayout.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace vt::guide {

// ---- Clock ----

class GuideClock {
public:
    virtual ~GuideClock() = default;
    // Seconds from an arbitrary start, never going back.
    virtual double Now() = 0;
    // Waits without handling any event.
    virtual void Sleep(int milliseconds) = 0;
    // Handles the pending events once.
    virtual void Yield() = 0;
    // Handles events until `done` holds (true) or `timeoutMs` has passed (false).
    virtual bool WaitUntil(const std::function<bool()>& done, int timeoutMs) = 0;
};

// The real clock. `pacing` scales every sleep: 1 keeps the script's timings, 0 sleeps not at
// all. Waiting blocks until the next event, with a timer to wake it at the time-out.
class RealClock final : public GuideClock {
public:
    explicit RealClock(double pacing = 1.0) : pacing_(pacing) {}
    double Now() override;
    void Sleep(int milliseconds) override;
    void Yield() override;
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs) override;

private:
    double pacing_;
};

// A clock whose time moves only by sleeping and waiting; nothing really sleeps. Yielding
// still handles the pending events. The hooks let a test act at a chosen moment.
class VirtualClock final : public GuideClock {
public:
    double Now() override { return double(nowMs_) / 1000.0; }
    void Sleep(int milliseconds) override;
    void Yield() override;
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs) override;

    std::function<void()> OnYield;
    std::function<void(int milliseconds)> OnSleep;
    int Yields() const { return yields_; }

private:
    long long nowMs_ = 0;  // whole milliseconds: twelve seconds are exactly twelve
    int yields_ = 0;
};

// ---- Names ----

class GuideNames {
public:
    virtual ~GuideNames() = default;
    // The widget's rectangle in global pixels.
    virtual QRect ScreenRect(const QWidget* w);
    // The active window as the guide names it: the main window stands for its active child.
    virtual QWidget* ActiveWindow();
    virtual QString ActiveWindowName();
    virtual QString FocusedControlName();
    // The control of that name ("optTool(12)") inside `window`; a missing one raises 20618.
    virtual QWidget* Control(QWidget* window, const QString& name);
};

// ---- Companion ----

// Where the outside guide program would be started, the guide starts this companion. With
// no argument it only stands ready; with "\OF" it presses Space on the focused control (the
// load button) and then types "Obrazec.bmp" and Enter into the open-file dialog.
class GuideCompanion {
public:
    virtual ~GuideCompanion() = default;
    // False when it could not be started.
    virtual bool Start(const QString& argument) = 0;
    // Ends any pending work.
    virtual void Stop() = 0;
};

// The companion driven by a timer on the user-interface thread, through the injector. It sends
// its keys only while the program has the keyboard: while another application has it, it waits.
class CompanionDriver final : public QObject, public GuideCompanion {
public:
    CompanionDriver(ui::InputInjector* input, int tickMs = 200);
    bool Start(const QString& argument) override;
    void Stop() override;
    bool Busy() const { return state_ != State::Idle; }

private:
    enum class State { Idle, PressLoad, WaitDialog };
    void Tick();
    ui::InputInjector* input_;
    QTimer timer_;
    State state_ = State::Idle;
    int ticksLeft_ = 0;
    QPointer<QWidget> button_;  // the control focused when it was called: the one it presses
    QMetaObject::Connection buttonPressed_;
    bool pressArrived_ = false;  // the button was pressed by the key sent to it
    QElapsedTimer sincePress_;
};

// ---- All parts ----

struct GuideRuntime {
    std::shared_ptr<ui::InputInjector> Input;
    std::shared_ptr<GuideNames> Names;
    std::shared_ptr<GuideClock> Clock;
    std::shared_ptr<ui::KeyboardLayout> Layout;
    std::shared_ptr<GuideCompanion> Companion;
};

// The program's parts, with the clock's pacing.
GuideRuntime MakeGuideRuntime(double pacing = 1.0);

}  // namespace vt::guide

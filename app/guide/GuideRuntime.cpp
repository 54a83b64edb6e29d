#include "guide/GuideRuntime.h"

#include "workspace/IntErrors.h"

#include "ui/MdiFrame.h"
#include "ui/Windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vt::guide {

// ---- Clocks ----

double RealClock::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::Sleep(int milliseconds)
{
    const double ms = milliseconds * pacing_;
    if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void RealClock::Yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool RealClock::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Only events change what is waited for; the timer wakes the wait at the time-out (set
    // anew each time, since any event may have ended the previous wait first).
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (done()) return true;
        const qint64 left = qint64(timeoutMs) - elapsed.elapsed();
        if (left <= 0) return false;
        wake.start(int(left) + 1);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void VirtualClock::Sleep(int milliseconds)
{
    if (milliseconds > 0) nowMs_ += milliseconds;
    if (OnSleep) OnSleep(milliseconds);
}

void VirtualClock::Yield()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ++yields_;
    if (OnYield) OnYield();
}

bool VirtualClock::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const long long end = nowMs_ + std::max(0, timeoutMs);
    for (;;) {
        Yield();
        if (done()) return true;
        if (nowMs_ >= end) return false;
        nowMs_ = std::min(end, nowMs_ + 50);
    }
}

// ---- Names ----

QRect GuideNames::ScreenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QWidget* GuideNames::ActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (auto* frame = qobject_cast<ui::MdiFrame*>(active)) {
        if (QWidget* child = frame->ActiveChild()) return child;
    }
    return active;
}

QString GuideNames::ActiveWindowName()
{
    QWidget* w = ActiveWindow();
    return w != nullptr ? w->objectName() : QString();
}

QString GuideNames::FocusedControlName()
{
    QWidget* w = QApplication::focusWidget();
    return w != nullptr ? w->objectName() : QString();
}

QWidget* GuideNames::Control(QWidget* window, const QString& name)
{
    QWidget* c = window != nullptr ? window->findChild<QWidget*>(name) : nullptr;
    if (c == nullptr) vt::RaiseError(errnum::GuideFailed, "Control not found: " + name.toStdString());
    return c;
}

// ---- Companion ----

namespace {
// The companion gives up on the open-file dialog after this long (the guide waits 90 s).
constexpr int kCompanionPatienceMs = 120000;
// A key that has not pressed the button in this time was lost on the way.
constexpr int kPressAgainMs = 2000;

QWidget* FocusedControl()
{
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active->focusWidget() : nullptr;
}
}  // namespace

CompanionDriver::CompanionDriver(ui::InputInjector* input, int tickMs) : input_(input)
{
    timer_.setInterval(tickMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

bool CompanionDriver::Start(const QString& argument)
{
    if (input_ == nullptr || QCoreApplication::instance() == nullptr) return false;
    if (argument.isEmpty()) return true;  // stands ready
    if (argument != QStringLiteral("\\OF")) return false;
    state_ = State::PressLoad;
    button_ = FocusedControl();
    QObject::disconnect(buttonPressed_);
    if (auto* button = qobject_cast<QAbstractButton*>(button_.data()))
        buttonPressed_ = QObject::connect(button, &QAbstractButton::pressed, this, [this] { pressArrived_ = true; });
    ticksLeft_ = std::max(1, kCompanionPatienceMs / std::max(1, timer_.interval()));
    timer_.start();
    return true;
}

void CompanionDriver::Stop()
{
    timer_.stop();
    state_ = State::Idle;
    QObject::disconnect(buttonPressed_);
}

void CompanionDriver::Tick()
{
    if (--ticksLeft_ < 0) {
        Stop();
        return;
    }
    switch (state_) {
    case State::Idle: timer_.stop(); break;
    case State::PressLoad:
        // The key is for the program only: while the operator works in another application, the
        // companion waits for the program to have the keyboard again and takes nothing from it.
        if (ui::FocusInAnotherApplication()) break;
        // Without a window manager a window can take the keyboard focus late, after the guide
        // has focused the load button: the key would go there. The button gets it back first.
        if (button_ && QApplication::focusWidget() != button_) {
            ui::GiveFocus(button_);
            break;
        }
        state_ = State::WaitDialog;
        pressArrived_ = false;
        sincePress_.start();
        input_->SendKeys(QStringLiteral(" "));
        break;
    case State::WaitDialog:
        if (buttonPressed_ && !pressArrived_ && QApplication::activeModalWidget() == nullptr &&
            sincePress_.elapsed() >= kPressAgainMs) {
            qWarning("guide: the load key did not reach the button, pressed again: %s", qPrintable(ui::FocusReport()));
            state_ = State::PressLoad;
            break;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The name is typed once the dialog is the active window with its focus in place.
            if (!dialog->isActiveWindow() || dialog->focusWidget() == nullptr) {
                if (!ui::FocusInAnotherApplication()) ui::BringToFront(dialog);
                break;
            }
            Stop();
            input_->SendKeys(QStringLiteral("Obrazec.bmp{ENTER}"), dialog);
        }
        break;
    }
}

GuideRuntime MakeGuideRuntime(double pacing)
{
    GuideRuntime rt;
    rt.Input = ui::MakeEventInjector();
    rt.Names = std::make_shared<GuideNames>();
    rt.Clock = std::make_shared<RealClock>(pacing);
    rt.Layout = ui::MakeKeyboardLayout();
    rt.Companion = std::make_shared<CompanionDriver>(rt.Input.get());
    return rt;
}

}  // namespace vt::guide

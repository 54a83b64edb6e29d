#pragma once
// Stand-ins for the parts the guide runs on: a keyboard layout that can refuse, a companion
// that records its starts, names with a chosen active window, and an injector that records
// the cursor, the button and the keys instead of delivering them.

#include "guide/GuideRuntime.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vt::test {

class FakeLayout final : public ui::KeyboardLayout {
public:
    QString Current() override {
        if (fail) vt::RaiseError(5);
        return current;
    }
    bool Activate(const QString& id) override {
        activated << id;
        if (refuse) return false;
        current = id;
        return true;
    }
    QString current = QStringLiteral("00000419");
    bool refuse = false;
    bool fail = false;  // the query itself fails
    QStringList activated;
};

class FakeCompanion final : public vt::guide::GuideCompanion {
public:
    bool Start(const QString& argument) override {
        started << argument;
        if (onStart) onStart(argument);
        return !fail;
    }
    void Stop() override { ++stops; }
    QStringList started;
    bool fail = false;
    int stops = 0;
    std::function<void(const QString&)> onStart;
};

// The active window is the one the test chooses; rectangles and controls are the real ones.
class FakeNames final : public vt::guide::GuideNames {
public:
    QWidget* ActiveWindow() override { return active; }
    QString ActiveWindowName() override { return active ? active->objectName() : QString(); }
    QString FocusedControlName() override { return focused; }
    QPointer<QWidget> active;
    QString focused;
};

// Records the cursor, the button and the keys; with a `forward` injector every call is passed
// on to it as well, so that the windows still get the input.
class RecordingInjector final : public ui::InputInjector {
public:
    RecordingInjector() = default;
    explicit RecordingInjector(std::shared_ptr<ui::InputInjector> forward) : forward_(std::move(forward)) {}

    QPoint CursorPos() const override { return pos; }
    void SetCursorPos(QPoint global) override {
        pos = global;
        moves.push_back(global);
        if (forward_) forward_->SetCursorPos(global);
    }
    void LeftDown() override {
        held = true;
        events << QStringLiteral("down");
        presses.push_back(pos);
        if (forward_) forward_->LeftDown();
    }
    void LeftUp() override {
        held = false;
        events << QStringLiteral("up");
        releases.push_back(pos);
        if (forward_) forward_->LeftUp();
    }
    bool LeftHeld() const override { return held; }
    void DoubleClick() override {
        events << QStringLiteral("double");
        if (forward_) forward_->DoubleClick();
    }
    void SendKeys(const QString& k, QWidget* window) override {
        keys << k;
        if (forward_) forward_->SendKeys(k, window);
    }
    void HideCursor() override {
        events << QStringLiteral("hide");
        if (forward_) forward_->HideCursor();
    }

    QPoint pos;
    bool held = false;
    std::vector<QPoint> moves;
    std::vector<QPoint> presses, releases;  // where the button went down and up
    QStringList events;
    QStringList keys;

private:
    std::shared_ptr<ui::InputInjector> forward_;
};

// A runtime of the given injector and names, a virtual clock, a fake layout and companion.
struct TestRuntime {
    TestRuntime(std::shared_ptr<ui::InputInjector> input, std::shared_ptr<vt::guide::GuideNames> names) {
        auto c = std::make_shared<vt::guide::VirtualClock>();
        auto l = std::make_shared<FakeLayout>();
        auto comp = std::make_shared<FakeCompanion>();
        clock = c.get();
        layout = l.get();
        companion = comp.get();
        runtime = vt::guide::GuideRuntime{std::move(input), std::move(names), c, l, comp};
    }
    vt::guide::GuideRuntime runtime;
    vt::guide::VirtualClock* clock;
    FakeLayout* layout;
    FakeCompanion* companion;
};

// `f` raises the numbered error `number`.
template <class F>
void ExpectNumberedError(long number, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no error " << number;
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), number);
    }
}

}  // namespace vt::test

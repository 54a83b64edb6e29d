// The guide's companion on a real X server, with and without a window manager: it presses the
// load button only while the program has the keyboard. While the operator works in another
// application's window, the companion waits, and the keyboard stays where the operator put it.

#include "XServer.h"

#include "guide/GuideRuntime.h"

#include "ui/Injector.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Another application: an X client of its own with one window.
class OtherApplication {
public:
    OtherApplication() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 500, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~OtherApplication() { xcb_disconnect(c_); }
    OtherApplication(const OtherApplication&) = delete;
    OtherApplication& operator=(const OtherApplication&) = delete;

    bool Connected() { return xcb_connection_has_error(c_) == 0; }
    bool Viewable()
    {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr), &std::free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The operator clicks into a window: its own, or `window` of the program.
    void Focus(xcb_window_t window = XCB_WINDOW_NONE)
    {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window == XCB_WINDOW_NONE ? window_ : window, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    bool HasFocus()
    {
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> f(
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
        return f && f->focus == window_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

}  // namespace

TEST(CompanionOnX, WhileAnotherApplicationHasTheKeyboardTheCompanionWaitsAndTakesNothing)
{
    VT_REQUIRE_X();
    // The workspace's load button has the focus when the guide calls the companion.
    QWidget workspace;
    auto* load = new QPushButton(QStringLiteral("Загрузить"), &workspace);
    (new QVBoxLayout(&workspace))->addWidget(load);
    workspace.setGeometry(40, 40, 400, 300);
    workspace.show();
    ui::GiveFocus(load);
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] {
        ui::FollowWindowSystemFocus();
        return QApplication::activeWindow() == &workspace && QApplication::focusWidget() == load;
    }));
    int pressed = 0;
    QObject::connect(load, &QPushButton::pressed, [&] { ++pressed; });
    const std::unique_ptr<ui::InputInjector> input = ui::MakeEventInjector();
    // A tick a second: the operator is in the other window before the first.
    vt::guide::CompanionDriver companion(input.get(), 1000);
    ASSERT_TRUE(companion.Start(QStringLiteral("\\OF")));

    OtherApplication other;
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return other.Viewable(); }));
    other.Focus();
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return other.HasFocus() && QApplication::activeWindow() == nullptr; }));

    // Over two ticks: no key is sent, and the keyboard stays in the other window.
    EXPECT_FALSE(vt::test::HandleEventsUntil([&] { return !other.HasFocus() || pressed > 0; }, 2500));
    EXPECT_TRUE(companion.Busy());

    // The operator comes back to the program: the companion presses the button.
    other.Focus(xcb_window_t(workspace.winId()));
    EXPECT_TRUE(vt::test::HandleEventsUntil([&] { return pressed > 0; }));
    companion.Stop();
}

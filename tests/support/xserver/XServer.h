#pragma once
// A private X server for tests that must see what a user sees: window activation, focus,
// window-manager key bindings and the real client area. The test process starts its own
// Xvfb on a free display (and, when asked, an openbox window manager on it) before the
// QApplication is made, and points Qt's xcb platform at it.
//
// Variant chosen by the environment (set per CTest entry by vt_x_test):
//   VT_X_SCREEN  screen size, "1600x1200" unless given
//   VT_X_WM      "openbox" to run the window manager, anything else for none
// When no X server can start, the tests skip with the reason (VT_REQUIRE_X).

#include <functional>
#include <string>

namespace vt::test {

struct XServerState {
    bool running = false;         // Xvfb answered on its display
    bool windowManager = false;   // the window manager manages the screen
    std::string display;          // ":N"
    std::string failure;          // why no server (or no window manager) is there
    int width = 0;
    int height = 0;
};

// Starts the server (and the window manager) once for the process; later calls return the
// same state. Both end with the test process.
const XServerState& StartPrivateXServer();

// The state of the server started for this process.
const XServerState& PrivateXServer();

// Handles events until `done` holds (true) or `ms` milliseconds have passed (false): what the
// window system does reaches the program as events, a little after it was asked for.
bool HandleEventsUntil(const std::function<bool()>& done, int ms = 5000);

}  // namespace vt::test

// Skips the current test when the private X server (or the window manager its variant
// asks for) did not start.
#define VT_REQUIRE_X()                                                                        \
    do {                                                                                      \
        const auto& vtXState = ::vt::test::PrivateXServer();                                  \
        if (!vtXState.running) GTEST_SKIP() << "no X server: " << vtXState.failure;           \
        if (!vtXState.failure.empty()) GTEST_SKIP() << vtXState.failure;                      \
    } while (0)

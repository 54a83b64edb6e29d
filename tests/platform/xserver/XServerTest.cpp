/*
 * Checks that the X display under the tests is the one asked for: the xcb platform, a primary
 * screen of the server's stated size, and a window manager exactly when VT_X_WM names openbox.
 */
#include "XServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// An unset variable and a different spelling such as "Openbox" both mean no window manager.
bool WantsWindowManager()
{
    const char* wm = std::getenv("VT_X_WM");
    return wm != nullptr && std::strcmp(wm, "openbox") == 0;
}

}  // namespace

TEST(PrivateXServer, ScreenHasTheVariantsSizeAndAWindowActivates)
{
    VT_REQUIRE_X();
    const auto& x = vt::test::PrivateXServer();
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(x.windowManager, WantsWindowManager());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(screen, QSize(x.width, x.height));

    QWidget w;
    w.resize(300, 200);
    w.show();
    w.activateWindow();
    // Activation comes back from the server as an event, so it is waited for.
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &w; }));
    if (x.windowManager) {
        // A managed window is framed: its frame is larger than its client area.
        ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return w.frameGeometry().height() > w.geometry().height(); }));
    }
}

// Activation as the window system hands it out, with and without a window manager: the window
// under a dialog is the active one again when the dialog goes, also when the window system
// focused it while a popup of the dialog was open.

#include "XServer.h"

#include "ui/Prompter.h"
#include "ui/Windows.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

void ShowMainWindow(QWidget& w)
{
    w.resize(600, 400);
    w.show();
    ui::BringToFront(&w);
}

xcb_connection_t* Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t ServerFocus(xcb_connection_t* c)
{
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

// The program can miss the X server's report that one of its windows got the focus (a report
// that came while a modal window was going): the server's focus is on the window and the
// program knows no active window. The server does not report a focus the window has already,
// so asking for it again is not enough; the window is active once brought to the front.
TEST(Activation, AWindowTheServerFocusedWithoutTheProgramHearingOfItIsActiveOnceBroughtToTheFront)
{
    VT_REQUIRE_X();
    xcb_connection_t* c = Connection();
    ASSERT_NE(c, nullptr);
    QWidget main;
    ShowMainWindow(main);
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &main; }));
    const xcb_window_t window = xcb_window_t(main.winId());
    ASSERT_EQ(ServerFocus(c), window);

    // The report of the focus leaving, as if it had gone elsewhere and come back unreported.
    xcb_focus_out_event_t out{};
    out.response_type = XCB_FOCUS_OUT;
    out.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    out.event = window;
    out.mode = XCB_NOTIFY_MODE_NORMAL;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_FOCUS_CHANGE, reinterpret_cast<const char*>(&out));
    xcb_flush(c);
    ASSERT_TRUE(vt::test::HandleEventsUntil([] { return QApplication::activeWindow() == nullptr; }));
    ASSERT_EQ(ServerFocus(c), window);

    ui::BringToFront(&main);
    EXPECT_TRUE(vt::test::HandleEventsUntil([&] {
        ui::FollowWindowSystemFocus();
        return QApplication::activeWindow() == &main;
    }, 2000)) << ui::FocusReport().toStdString();
    ui::GiveFocus(&main);
    EXPECT_TRUE(main.isActiveWindow());
    EXPECT_EQ(ServerFocus(c), window);
}

// A name typed into the open-file dialog opens its completer; Enter accepts the dialog while
// the completer is still open. The window it was opened over is the active one afterwards,
// with or without a window manager (one that focuses it while the completer is open leaves
// the widgets without the news).
TEST(Activation, TheWindowUnderAFileDialogAcceptedWithItsCompleterOpenIsActiveAgain)
{
    VT_REQUIRE_X();
    const QString folder = QString::fromStdString(vt::test::MakeTempDir("files").string());
    for (const char* name : {"Obrazec.bmp", "Obrazec2.bmp", "Other.bmp"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QWidget main;
    ShowMainWindow(main);
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &main; }));
    bool completerOpened = false;
    QTimer typist;
    typist.setInterval(20);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isActiveWindow() || dialog->focusWidget() == nullptr) return;
        typist.stop();
        QWidget* edit = dialog->focusWidget();
        for (const QChar c : QStringLiteral("Obrazec.bmp"))
            QTest::keyClick(edit, c.toLatin1());
        completerOpened = vt::test::HandleEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : edit, Qt::Key_Return);
    });
    typist.start();
    ui::FileRequest request;
    request.owner = &main;
    request.initialFolder = folder;
    std::unique_ptr<ui::Prompter> prompter = ui::MakeQtPrompter();
    const std::optional<ui::FileAnswer> chosen = prompter->OpenFile(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->fileName, "Obrazec.bmp");
    EXPECT_TRUE(completerOpened);
    EXPECT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &main; }));
}

TEST(Activation, AModalWindowHandsActivationBackWhenItGoes)
{
    VT_REQUIRE_X();
    QWidget main;
    ShowMainWindow(main);
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &main; }));
    QDialog dialog;
    bool wasActive = false;
    QTimer::singleShot(0, &dialog, [&] {
        wasActive = vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &dialog; });
        dialog.accept();
    });
    ui::ShowModal(&dialog, &main);
    EXPECT_TRUE(wasActive);
    EXPECT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &main; }));
}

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
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

void ShowMainWindow(QWidget& w)
{
    w.resize(600, 400);
    w.show();
    ui::BringToFront(&w);
}

}  // namespace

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

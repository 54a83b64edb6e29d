// A scan on a real X server, with and without a window manager: the progress dialog that
// comes up while the operator types in the workspace takes Enter without ending the scan;
// only "Отмена" (or Escape, or its close box) ends it.

#include "XServer.h"

#include "WorkspaceFixture.h"

#include "SaneTestDevice.h"
#include "ScanWatch.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using vt::test::scan::g_calls;
using vt::test::scan::SaneTestDeviceScope;
using vt::test::scan::Ticker;
using vt::test::scan::VisibleWindow;

class ScanOnScreen : public WorkspaceTest {};

TEST_F(ScanOnScreen, EnterDuringAScanDoesNotCancelIt)
{
    VT_REQUIRE_X();
    // 80 x 100 mm of grey at 600 dpi with a pause after every block: some seconds to read.
    SaneTestDeviceScope device({"mode Gray", "resolution 600.0", "read-delay-duration 50000"});
    gOpenPhotoFrom = QStringLiteral("3");
    gTwainName = QStringLiteral("test:0");
    gTwainPreview = 0;
    TrimAndRotate& w = Load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return QApplication::activeWindow() == &w; }));

    enum class Step { WaitForDialog, Enter, Continues, Cancelled };
    Step step = Step::WaitForDialog;
    long long atEnter = 0;
    int cancelsBeforeClick = -1;
    Ticker operatorSteps([&] {
        QWidget* dialog = VisibleWindow("frmScanProgress");
        if (!dialog) return false;
        switch (step) {
        case Step::WaitForDialog:
            // The dialog has come up in front and has the keyboard, as the window system gives it.
            if (QApplication::activeWindow() != dialog || dialog->findChild<QProgressBar*>("prgScan")->value() == 0)
                return false;
            step = Step::Enter;
            return false;
        case Step::Enter:
            atEnter = g_calls.bytes;
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Enter);
            step = Step::Continues;
            return false;
        case Step::Continues:
            // The data goes on coming after the keys; then the operator clicks "Отмена".
            if (g_calls.bytes < atEnter + 3 * 65536) return false;
            cancelsBeforeClick = g_calls.cancels;
            dialog->findChild<QPushButton*>("CancelButton")->click();
            step = Step::Cancelled;
            return true;
        case Step::Cancelled:
            return true;
        }
        return true;
    });
    w.ShootBtn_Click();

    EXPECT_EQ(step, Step::Cancelled);
    EXPECT_EQ(cancelsBeforeClick, 0);
    EXPECT_EQ(g_calls.cancelsWhileScanning.load(), 1);
    EXPECT_EQ(VisibleWindow("frmScanProgress"), nullptr);
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    EXPECT_EQ(w.LeadSource->Bitmap(), 0);
}

}  // namespace

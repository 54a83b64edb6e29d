// The camera window as File > "Сфотографировать" opens it from the workspace in the main window,
// on a real X server. Closed by its own Отмена or through the folder browser's Отмена and opened
// again, it is the window the operator sees and works in: the top-level window at its centre,
// and the active one. An X server without a window manager raises nothing by itself.

#include "XServer.h"

#include "CameraWindowFixture.h"

#include "sources/frmCamFolderDlg.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The visible top-level window named `name`, or null.
QWidget* ShownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

}  // namespace

class CameraOnScreen : public CameraWindowTest {
protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        ui::InjectTwipsPerPixel(std::nullopt);
    }
    void TearDown() override
    {
        frmCamera::UnloadLoaded();
        FileFromCommandLine = true;
        if (workspace) workspace->EndProgram = [] {};
        gFrmMain = nullptr;
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CameraWindowTest::TearDown();
    }

    // The main window maximised with the workspace in it, as the program starts.
    void Start()
    {
        main = std::make_unique<frmMain>();
        gFrmMain = main.get();
        main->MDIForm_Load();
        main->show();
        workspace = qobject_cast<TrimAndRotate*>(CurrentWorkspaceHost().Create(*main));
        ASSERT_NE(workspace, nullptr);
        workspace->show();
        main->ActivateChild(workspace);
        // As the start-up does: the load button gets the keyboard focus.
        ui::GiveFocus(workspace->ShootBtn);
        ASSERT_TRUE(vt::test::HandleEventsUntil([&] {
            return main->windowHandle()->isExposed() && QApplication::activeWindow() == main.get();
        })) << "the main window did not come up";
    }

    // Opens the camera window from the workspace; `whenShown` runs on it once it shows and
    // closes it.
    void OpenCamera(const std::function<void(frmCamera&)>& whenShown)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            frmCamera* f = frmCamera::LoadedInstance();
            if (ran || f == nullptr || !f->isVisible()) return;
            ran = true;
            whenShown(*f);
        });
        poll.start();
        std::int16_t turns = 0;
        workspace->GetPhoto(2, turns, true, QString());
        poll.stop();
        EXPECT_TRUE(ran) << "the camera window did not show";
    }

    // Waits until the window at the centre of `w` is `w` and `w` is the active window.
    static bool OnTopAndActive(QWidget* w)
    {
        return vt::test::HandleEventsUntil([&] {
            return QApplication::topLevelAt(w->frameGeometry().center()) == w && QApplication::activeWindow() == w;
        });
    }

    std::unique_ptr<frmMain> main;
    TrimAndRotate* workspace = nullptr;
};

TEST_F(CameraOnScreen, OpenedAgainAndAgainTheCameraWindowLiesOverTheMainWindow)
{
    VT_REQUIRE_X();
    Start();
    struct Way {
        const char* name;
        std::function<void(frmCamera&)> close;
    };
    const Way ways[] = {
        {"its own Отмена", [](frmCamera& f) { f.btnCancel->click(); }},
        {"the folder browser's Отмена",
         [](frmCamera& f) {
             // The browser takes the camera window's place; its Отмена ends the opening.
             QTimer::singleShot(0, [] {
                 QWidget* browser = nullptr;
                 ASSERT_TRUE(vt::test::HandleEventsUntil([&] {
                     browser = ShownWindow(QStringLiteral("frmCamFolderDlg"));
                     return browser != nullptr && OnTopAndActive(browser);
                 })) << "the folder browser is not the window on top";
                 browser->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
             });
             f.btnDownLoad->click();
         }},
    };
    for (const Way& way : ways) {
        for (int time = 1; time <= 3; ++time) {
            SCOPED_TRACE(testing::Message() << "closed by " << way.name << ", opened " << time << " times");
            OpenCamera([&](frmCamera& f) {
                EXPECT_TRUE(OnTopAndActive(&f)) << "at its centre: "
                                                << (QApplication::topLevelAt(f.frameGeometry().center())
                                                        ? QApplication::topLevelAt(f.frameGeometry().center())
                                                              ->objectName()
                                                              .toStdString()
                                                        : std::string("nothing"));
                way.close(f);
            });
            EXPECT_TRUE(ShownWindow(QStringLiteral("frmCamera")) == nullptr);
        }
    }
}

// The preview's brightness and contrast set from the keyboard: Tab reaches both sliders from
// the output choice, a click on a thumb gives that slider the keyboard too; the arrows and Page
// Up/Down move them, the preview shows every step at once, and Применить stores where they stand.
TEST_F(CameraOnScreen, TheDisplaySlidersMoveByKeysAndThePreviewFollowsEachKey)
{
    VT_REQUIRE_X();
    // A light grey: brighter with more brightness, darker with less contrast.
    cam->previewFrames = {FlatFrame(180, 180, 180)};
    Start();
    OpenCamera([&](frmCamera& f) {
        ASSERT_TRUE(OnTopAndActive(&f));
        QTest::mouseClick(f.optPrwOutput(1), Qt::LeftButton);
        ASSERT_TRUE(f.optPrwOutput(1)->isChecked());
        ASSERT_TRUE(vt::test::HandleEventsUntil([&] { return f.LEAD1->isVisible() && f.LEAD1->Bitmap() != 0; }));
        const auto tabTo = [&](QScrollBar* bar) {
            for (int press = 0; press < 30 && QApplication::focusWidget() != bar; ++press)
                QTest::keyClick(f.windowHandle(), Qt::Key_Tab);
            return QApplication::focusWidget() == bar;
        };
        struct Step {
            QScrollBar* bar;
            Qt::Key key;
            int position;
        };
        const Step steps[] = {{f.scrIntensity, Qt::Key_Right, 1},    {f.scrIntensity, Qt::Key_PageUp, 11},
                              {f.scrIntensity, Qt::Key_Left, 10},    {f.scrContrast, Qt::Key_PageDown, -10},
                              {f.scrContrast, Qt::Key_Left, -11},    {f.scrContrast, Qt::Key_PageUp, -1}};
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << s.bar->objectName().toStdString() << " to " << s.position);
            ASSERT_TRUE(tabTo(s.bar)) << "Tab does not reach it";
            const int before = ShownLevel(f.LEAD1);
            const int was = s.bar->value();
            QTest::keyClick(f.windowHandle(), s.key);
            EXPECT_EQ(s.bar->value(), s.position);
            const bool intensity = s.bar == f.scrIntensity;
            EXPECT_EQ(intensity ? f.LEAD1->PaintIntensity() : f.LEAD1->PaintContrast(), s.position * 5);
            // A page step shows plainly on the grey.
            if (s.key == Qt::Key_PageUp || s.key == Qt::Key_PageDown) {
                EXPECT_TRUE(vt::test::HandleEventsUntil([&] {
                    const int now = ShownLevel(f.LEAD1);
                    return s.position > was ? now > before : now < before;
                })) << "the preview did not follow";
            }
        }
        // A click on the brightness thumb: the slider has the keyboard.
        QTest::mouseClick(f.scrIntensity, Qt::LeftButton, Qt::NoModifier, ThumbCentre(f.scrIntensity));
        ASSERT_EQ(QApplication::focusWidget(), f.scrIntensity);
        QTest::keyClick(f.windowHandle(), Qt::Key_Right);
        EXPECT_EQ(f.LEAD1->PaintIntensity(), 55);
        f.btnApply->click();
        EXPECT_EQ(settings::GetSetting(gAppName, QStringLiteral("CamPar"), QStringLiteral("CamIntensityVal"), {}),
                  QStringLiteral("11"));
        EXPECT_EQ(settings::GetSetting(gAppName, QStringLiteral("CamPar"), QStringLiteral("CamContrastVal"), {}),
                  QStringLiteral("-1"));
        f.btnCancel->click();
    });
}

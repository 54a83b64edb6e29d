// The workspace as the program starts it: in the main window that maximises itself, on a real
// X server. A window manager frames and maximises the main window after the workspace was laid
// out; the workspace follows the client area it really gets, and every control of it stays
// inside the visible part of that area. Restored, the main window's whole frame is on the
// screen; made smaller or larger with a photo shown, the photo is fitted again; the outside
// editor's tip opens over the main window.

#include "XServer.h"

#include "WorkspaceFixture.h"

#include "correction/OutEditorHandOff.h"
#include "correction/ImageAdjustmentWindow.h"
#include "correction/frmAdjust.h"
#include "correction/frmDisplAdjustment.h"
#include "correction/frmOutEditorPrompt.h"
#include "correction/frmOvalParams.h"
#include "print/frmPrintToFileParams.h"
#include "print/frmShowAccum.h"
#include "sources/FrmParameters.h"
#include "workspace/frmPhotoFormats.h"
#include "workspace/VantorelFunctions.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmMain.h"

#include "ui/Process.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Where `w` lies on the screen, and whether every ancestor up to `top` shows all of it.
struct Placement {
    QRect global;
    bool wholeInParents = true;
};

Placement PlacementOf(QWidget* w, QWidget* top)
{
    Placement p{QRect(w->mapToGlobal(QPoint(0, 0)), w->size())};
    for (QWidget* parent = w->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        const QRect inParent(w->mapTo(parent, QPoint(0, 0)), w->size());
        if (!parent->rect().contains(inParent)) p.wholeInParents = false;
        if (parent == top) break;
    }
    return p;
}

QString Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the window manager lets the operator do with a window (its _NET_WM_ALLOWED_ACTIONS).
QString AllowedActions(QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!xprop.waitForFinished(5000)) return {};
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// Starts no program: the outside editor's hand-off records what it would start.
class NoPrograms final : public ui::ProcessService {
public:
    bool Start(const QString&, const QStringList&, ui::WindowStyle) override { return true; }
    bool OpenDocument(const QString&) override { return true; }
};

}  // namespace

class WorkspaceOnScreen : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The screen's own pixel size, as the program takes it.
        ui::InjectTwipsPerPixel(std::nullopt);
        // An A4 sheet at full size is larger than the preview area at every screen size here.
        gPrvZoom = QStringLiteral("100%");
    }
    void TearDown() override
    {
        // Closing ends the program's run without the question.
        FileFromCommandLine = true;
        if (workspace) workspace->EndProgram = [] {};
        gFrmMain = nullptr;
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkspaceTest::TearDown();
    }

    // The start-up's order: the main window maximises itself and shows, the workspace is
    // loaded into it at once, while a window manager may still be framing the main window.
    void Start()
    {
        main = std::make_unique<frmMain>();
        gFrmMain = main.get();
        main->MDIForm_Load();
        main->show();
        QApplication::processEvents();
        workspace = qobject_cast<TrimAndRotate*>(CurrentWorkspaceHost().Create(*main));
        ASSERT_NE(workspace, nullptr);
        workspace->show();
        main->ActivateChild(workspace);
        const QRect screen = main->screen()->availableGeometry();
        const bool framed = vt::test::PrivateXServer().windowManager;
        // Settled: the main window (in the window manager's frame, when there is one) covers
        // the screen, and the workspace its client area.
        ASSERT_TRUE(WaitFor([&] {
            return main->isMaximized() && main->frameGeometry() == screen &&
                   (!framed || main->frameGeometry().height() > main->geometry().height()) &&
                   workspace->size() == main->Area()->viewport()->size();
        })) << "frame " << main->frameGeometry().width() << "x" << main->frameGeometry().height() << ", workspace "
            << workspace->width() << "x" << workspace->height() << ", client area "
            << main->Area()->viewport()->width() << "x" << main->Area()->viewport()->height();
        maximised = main->geometry();
    }

    // The part of the main window's client area that the screen shows.
    QRect VisibleClientArea() const
    {
        QWidget* area = main->Area()->viewport();
        return QRect(area->mapToGlobal(QPoint(0, 0)), area->size()) & main->screen()->geometry();
    }

    // Every control of the workspace (the step frames among them) lies whole in the part of
    // the client area that the screen shows and in its frames.
    void ExpectEveryControlInReach()
    {
        const QRect visible = VisibleClientArea();
        ASSERT_FALSE(visible.isEmpty());
        std::vector<QWidget*> controls;
        for (QWidget* c : workspace->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                                 qobject_cast<QScrollBar*>(c) || qobject_cast<QLineEdit*>(c) ||
                                 qobject_cast<QGroupBox*>(c);
            if (control && c->isVisible() && !c->objectName().isEmpty()) controls.push_back(c);
        }
        ASSERT_GE(controls.size(), 40u);
        for (QWidget* c : controls) {
            const Placement p = PlacementOf(c, workspace);
            EXPECT_TRUE(visible.contains(p.global))
                << c->objectName().toStdString() << " at " << Text(p.global).toStdString() << " outside "
                << Text(visible).toStdString();
            EXPECT_TRUE(p.wholeInParents) << c->objectName().toStdString() << " is cut off by its frame";
        }
    }

    // The main window restored from its maximised state, as the window manager's restore
    // does it, and settled.
    void Restore()
    {
        // The size the window had before it was maximised, which the window manager gives back
        // some time after it was asked to (on an X server alone the window keeps its size).
        const QSize normal = main->normalGeometry().size();
        main->showNormal();
        ASSERT_TRUE(WaitFor([&] {
            return !main->isMaximized() && main->size() == normal &&
                   workspace->size() == main->Area()->viewport()->size();
        })) << "frame " << Text(main->frameGeometry()).toStdString();
    }

    // A photo drawn by the test, loaded as a file; it is fitted to the display area.
    void LoadPhoto(int width, int height)
    {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(qRgb(150, 120, 100));
        const QString path = programDir + QStringLiteral("/photo.png");
        ASSERT_TRUE(img.save(path));
        std::int16_t turns = 0;
        workspace->GetPhoto(1, turns, true, path);
        ASSERT_NE(workspace->LeadDispl->Bitmap(), 0);
    }

    // The shown photo fills the display area on one side, centred, with its proportions, and
    // the frame stands on the photo.
    void ExpectPhotoFitted(double aspect)
    {
        const imaging::LeadControl* d = workspace->LeadDispl;
        const QRectF area(ws::Left(workspace->shpDisplArea), ws::Top(workspace->shpDisplArea),
                          ws::Width(workspace->shpDisplArea), ws::Height(workspace->shpDisplArea));
        const QRectF shown(d->Left(), d->Top(), d->Width(), d->Height());
        const double pixel = ws::PixelTwipsX();
        EXPECT_TRUE(area.adjusted(-pixel, -pixel, pixel, pixel).contains(shown));
        EXPECT_TRUE(std::abs(shown.width() - area.width()) <= pixel || std::abs(shown.height() - area.height()) <= pixel);
        EXPECT_NEAR(shown.width() / shown.height(), aspect, 0.02);
        EXPECT_NEAR(d->Picture().Width(), d->width(), 1);
        EXPECT_TRUE(QRect(QPoint(0, 0), workspace->frDisplBack->size()).contains(d->geometry()));
        EXPECT_TRUE(QRectF(0, 0, d->Width(), d->Height())
                        .contains(QRectF(workspace->FrameLeft, workspace->FrameTop, workspace->FrameWidth,
                                         workspace->FrameHeight)));
    }

    std::unique_ptr<frmMain> main;
    TrimAndRotate* workspace = nullptr;
    // The main window's client rectangle when maximised.
    QRect maximised;
};

TEST_F(WorkspaceOnScreen, EveryControlAndThePapersScrollBarsLieInTheVisibleClientArea)
{
    VT_REQUIRE_X();
    Start();
    const auto& x = vt::test::PrivateXServer();
    if (x.windowManager) {
        // The window manager's frame takes its part of the screen: the client area is smaller.
        EXPECT_LT(main->geometry().height(), x.height);
    }
    const QRect visible = VisibleClientArea();
    ASSERT_FALSE(visible.isEmpty());

    // The paper at full size needs both scroll bars.
    ASSERT_EQ(workspace->cmbZoomPrv->currentText(), QStringLiteral("100%"));
    for (QWidget* c : {workspace->HScroll, workspace->VScroll})
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    ExpectEveryControlInReach();

    // The horizontal scroll bar takes the paper to its right edge.
    QScrollBar* h = workspace->HScroll;
    h->setValue(h->maximum());
    const QRect paper(workspace->pctPaper->mapToGlobal(QPoint(0, 0)), workspace->pctPaper->size());
    const QRect back(workspace->frPrvBack->mapToGlobal(QPoint(0, 0)), workspace->frPrvBack->size());
    EXPECT_LE(paper.right(), back.right());
    EXPECT_TRUE(visible.contains(back));
}

TEST_F(WorkspaceOnScreen, ASmallerMainWindowKeepsTheWorkspaceInItsClientArea)
{
    VT_REQUIRE_X();
    Start();
    const QSize before = workspace->size();
    main->showNormal();
    main->resize(main->width() - 200, main->height() - 150);
    ASSERT_TRUE(WaitFor([&] {
        return workspace->size() == main->Area()->viewport()->size() && workspace->size() != before;
    }));
    const QRect area(QPoint(0, 0), main->Area()->viewport()->size());
    for (QWidget* c : {static_cast<QWidget*>(workspace->HScroll), static_cast<QWidget*>(workspace->VScroll),
                       static_cast<QWidget*>(workspace->PrintBtn), static_cast<QWidget*>(workspace->chkPhBorder)}) {
        if (!c->isVisible()) continue;
        const QRect r(c->mapTo(main->Area()->viewport(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(area.contains(r)) << c->objectName().toStdString();
    }
}

TEST_F(WorkspaceOnScreen, RestoredFromMaximisedTheWholeFrameIsOnTheScreen)
{
    VT_REQUIRE_X();
    Start();
    const QRect screen = main->screen()->availableGeometry();
    const bool framed = vt::test::PrivateXServer().windowManager;
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        Restore();
        const QRect frame = main->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << Text(frame).toStdString() << " on " << Text(screen).toStdString();
        if (framed) {
            // Framed: the title bar above the client area, on the screen.
            EXPECT_LT(frame.top(), main->geometry().top());
        }
        ExpectEveryControlInReach();
        main->showMaximized();
        ASSERT_TRUE(WaitFor([&] {
            return main->isMaximized() && main->geometry() == maximised &&
                   workspace->size() == main->Area()->viewport()->size();
        })) << Text(main->geometry()).toStdString();
    }
}

TEST_F(WorkspaceOnScreen, MadeSmallerAndLargerWithAPhotoThePhotoFitsAndEveryControlIsInReach)
{
    VT_REQUIRE_X();
    Start();
    LoadPhoto(900, 1200);
    const double aspect = 900.0 / 1200.0;
    ExpectPhotoFitted(aspect);
    const double frameOnPhoto = workspace->FrameLeft / workspace->LeadDispl->InnerWidth();
    Restore();
    const QSize screen = main->screen()->availableGeometry().size();
    // As small as the window goes, then larger again: the window manager's frame kept on screen.
    const QSize chrome = main->frameGeometry().size() - main->size();
    for (const QSize wanted : {QSize(1, 1), screen - chrome - QSize(40, 40)}) {
        SCOPED_TRACE(wanted.width());
        const QSize before = workspace->size();
        main->resize(wanted);
        ASSERT_TRUE(WaitFor([&] {
            return workspace->size() == main->Area()->viewport()->size() && workspace->size() != before;
        })) << "workspace " << workspace->width() << "x" << workspace->height();
        if (wanted == QSize(1, 1)) {
            // Not below the size at which every control is in reach.
            EXPECT_EQ(workspace->size(), workspace->MinimumClientSize());
        }
        ExpectPhotoFitted(aspect);
        EXPECT_NEAR(workspace->FrameLeft / workspace->LeadDispl->InnerWidth(), frameOnPhoto, 0.01);
        ExpectEveryControlInReach();
    }
}

TEST_F(WorkspaceOnScreen, TheOutsideEditorsTipOpensOverTheMainWindowOnTop)
{
    VT_REQUIRE_X();
    Start();
    LoadPhoto(400, 300);
    const auto savedHooks = vt::correction::EditorHandOffHooks();
    vt::correction::EditorHandOffHooks().Wait = [](int) {};
    auto savedPrograms = ui::InstallProcessService(std::make_unique<NoPrograms>());
    gOutEditorExe = programDir + QStringLiteral("/editor");
    {
        QFile editor(gOutEditorExe);
        ASSERT_TRUE(editor.open(QIODevice::WriteOnly));
        editor.write("#!/bin/sh\n");
        ASSERT_TRUE(editor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    gOutEditorPrompt = 1;
    QRect tipFrame;
    QWidget* atTipCentre = nullptr;
    {
        ui::ModalDriverScope driver([&](QWidget* shown) {
            ASSERT_NE(qobject_cast<frmOutEditorPrompt*>(shown), nullptr);
            const bool framed = vt::test::PrivateXServer().windowManager;
            ASSERT_TRUE(WaitFor([&] {
                atTipCentre = QApplication::topLevelAt(shown->frameGeometry().center());
                return shown->windowHandle()->isExposed() && (!framed || shown->frameGeometry() != shown->geometry()) &&
                       atTipCentre == shown;
            })) << "the tip at " << Text(shown->frameGeometry()).toStdString();
            tipFrame = shown->frameGeometry();
        });
        prompts->ExpectMessage(ui::MsgResult::Cancel, QStringLiteral("Вы сохранили файл"));
        workspace->btnOutEditor_Click();
    }
    ui::InstallProcessService(std::move(savedPrograms));
    vt::correction::EditorHandOffHooks() = savedHooks;
    // Over the middle of the main window, whole within it.
    const QRect mainFrame = main->frameGeometry();
    EXPECT_TRUE(mainFrame.contains(tipFrame)) << Text(tipFrame).toStdString() << " in " << Text(mainFrame).toStdString();
    EXPECT_NEAR(tipFrame.center().x(), mainFrame.center().x(), 20);
    EXPECT_NEAR(tipFrame.center().y(), mainFrame.center().y(), 20);
}

TEST_F(WorkspaceOnScreen, FixedDialogsFitTheirTitlesAndOfferNoMaximising)
{
    VT_REQUIRE_X();
    // Without a window manager there is no title bar, and nobody offers to maximise a window.
    if (!vt::test::PrivateXServer().windowManager) return;
    Start();
    // Framed, the window manager has said what it offers for the window.
    const auto check = [](QWidget* shown) {
        QString actions;
        EXPECT_TRUE(WaitFor([&] {
            actions = shown->windowHandle()->isExposed() ? AllowedActions(shown) : QString();
            return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
        })) << shown->objectName().toStdString();
        EXPECT_FALSE(actions.contains(QStringLiteral("MAXIMIZE"))) << actions.toStdString();
        EXPECT_FALSE(actions.contains(QStringLiteral("RESIZE"))) << actions.toStdString();
        // The whole title on the bar: "П...el" is no title.
        EXPECT_GE(shown->width(), ui::TitleBarWidth(shown)) << shown->windowTitle().toStdString();
    };
    struct Dialog {
        const char* name;
        std::function<void()> open;
    };
    // The dialogs that come modal from a menu, and those shown here as they are made.
    const auto showMade = [&](QWidget* made) {
        std::unique_ptr<QWidget> window(made);
        window->show();
        check(window.get());
    };
    const Dialog dialogs[] = {
        {"the about window", [&] { main->mnuHelpAbout_Click(); }},
        {"the counter reset", [&] { workspace->mnuOptionsCounterReset_Click(); }},
        {"the oval's parameters", [&] { showMade(new frmOvalParams(workspace)); }},
        {"the monitor adjustment", [&] { showMade(new frmDisplAdjustment(workspace)); }},
        {"the live corrections", [&] { showMade(new frmAdjust(workspace, nullptr)); }},
        {"the adjustment window", [&] { showMade(new ImageAdjustment(workspace)); }},
        {"the outside editor's tip", [&] { showMade(new frmOutEditorPrompt); }},
        {"the print-to-file parameters", [&] { showMade(new frmPrintToFileParams); }},
        {"the batch folder's viewer", [&] { showMade(new frmShowAccum); }},
        {"the loading parameters", [&] { showMade(new FrmParameters); }},
        {"the format editor", [&] { showMade(new frmPhotoFormats); }}};
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        ui::ModalDriverScope driver([&](QWidget* window) { check(window); });
        d.open();
    }
    // A message box and the input box of the program's own prompter.
    int boxes = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll.stop();
        ++boxes;
        SCOPED_TRACE(box->metaObject()->className());
        check(box);
        box->reject();
        poll.start();
    });
    poll.start();
    ui::MessageRequest message;
    message.title = QStringLiteral("Vantorel");
    message.text = QStringLiteral("Проверка");
    ui::MakeQtPrompter()->Message(message);
    ui::InputRequest input;
    input.title = QStringLiteral("Vantorel");
    input.prompt = QStringLiteral("Введите название для нового профиля");
    ui::MakeQtPrompter()->Input(input);
    poll.stop();
    EXPECT_EQ(boxes, 2);
}

TEST_F(WorkspaceOnScreen, AfterAStartUpMessageTheMainWindowHasTheKeyboard)
{
    VT_REQUIRE_X();
    // A first start with a photo on the command line: there is no format table yet, and the
    // start-up says so in a message box before the workspace comes up.
    SetProgramFolderOverride(programDir);
    QImage img(300, 400, QImage::Format_RGB32);
    img.fill(qRgb(90, 140, 200));
    const QString photo = programDir + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(img.save(photo));
    auto scripted = ui::InstallPrompter(ui::MakeQtPrompter());
    int boxes = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box) continue;
            ++boxes;
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start();
    Main(QLatin1Char('"') + photo + QLatin1Char('"'));
    poll.stop();
    ui::InstallPrompter(std::move(scripted));
    SetProgramFolderOverride({});
    main.reset(gFrmMain);
    workspace = qobject_cast<TrimAndRotate*>(StartupWorkspace());
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(boxes, 1);
    // The window system's keyboard goes to the main window, to the load button in it.
    EXPECT_TRUE(WaitFor([&] {
        return QGuiApplication::focusWindow() == main->windowHandle() && QApplication::activeWindow() == main.get();
    })) << "focus window " << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString() : "none");
    EXPECT_EQ(QApplication::focusWidget(), workspace->ShootBtn);
}

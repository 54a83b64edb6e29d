/*
 * Exercises the services around the windows: unit conversion, the mouse pointer, modal windows, a
 * frame whose menu bar follows its active child, starting programs, the help window and work
 * posted to the interface thread. Where a test swaps in a screen scale, a process service or a
 * poster, it puts the former state back or clears its own at the end. A test that would block in a
 * modal window first queues the action that ends it, or installs a driver that acts in the user's
 * place.
 */
#include "ui/ComPoster.h"
#include "ui/Events.h"
#include "ui/Help.h"
#include "ui/MdiFrame.h"
#include "ui/Process.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include "com/Connection.h"
#include "core/NumberedError.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

TEST(Units, TwipsAndPixelsWithInjectedScreen)
{
    // The two axes get different scales so that a mix-up shows: 1440 twips are 1440 / 15 = 96
    // pixels across and 1440 / 12 = 120 down.
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 12});
    struct Case { double twips; int px; int py; };
    // 22.5 / 15 = 1.5 -> 2; 37.5 / 15 = 2.5 -> 2 (halves to even); 18 / 12 = 1.5 -> 2.
    for (const Case c : {Case{1440, 96, 120}, {22.5, 2, 2}, {37.5, 2, 3}, {-22.5, -2, -2}, {7, 0, 1}}) {
        EXPECT_EQ(ui::PixelsX(c.twips), c.px) << c.twips;
        // Down the screen, 37.5 / 12 = 3.125 gives 3 and -22.5 / 12 = -1.875 gives -2. For 7 twips
        // the axes differ: 7 / 12 = 0.58 gives 1, 7 / 15 = 0.47 gives 0.
        EXPECT_EQ(ui::PixelsY(c.twips), c.py) << c.twips;
    }
    EXPECT_DOUBLE_EQ(ui::TwipsX(10), 150);
    EXPECT_DOUBLE_EQ(ui::TwipsY(10), 120);
    ui::InjectTwipsPerPixel(std::nullopt);
    // Without the injected scale the value depends on the screen, so only its sign can be checked.
    EXPECT_GT(ui::TwipsPerPixelX(), 0);
    // An inch is 25.4 mm or 1440 twips, so 30 mm are 30 / 25.4 * 1440 = 1700.787.
    EXPECT_DOUBLE_EQ(ui::MmToTwips(25.4), 1440);
    EXPECT_NEAR(ui::MmToTwips(30), 1700.787, 1e-3);
}

TEST(BusyPointer, IsSetNotStacked)
{
    // Qt stacks override cursors. Two pushes and one pop would leave a cursor behind, and the
    // check for nullptr below would fail.
    ui::SetMousePointer(ui::Pointer::Hourglass);
    ui::SetMousePointer(ui::Pointer::Hourglass);
    ui::SetMousePointer(ui::Pointer::Default);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        ui::BusyPointer outer;
        {
            ui::BusyPointer inner;
            EXPECT_EQ(ui::MousePointer(), ui::Pointer::Hourglass);
        }
        // The inner scope's end already sets the normal pointer.
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
        // Set again so that the end of the outer scope has something to undo; otherwise the last
        // check would hold without it.
        ui::SetMousePointer(ui::Pointer::Hourglass);
    }
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

TEST(ShowModal, ADriverSeesTheWindowModalOverItsOwner)
{
    QWidget owner;
    owner.show();
    auto* window = new QWidget;
    bool seen = false;
    {
        // ShowModal hands the window to the driver and returns after it, so no event loop has to
        // be ended here. The flag catches a driver that was never called.
        ui::ModalDriverScope scope([&](QWidget* w) {
            seen = true;
            EXPECT_EQ(w, window);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->isWindow());
            EXPECT_EQ(w->parentWidget(), &owner);
            EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
        });
        ui::ShowModal(window, &owner);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window->isVisible());  // the window ends hidden once the driver returns
}

TEST(ShowModal, WithoutADriverReturnsWhenTheWindowHides)
{
    QWidget window;
    // Queued before ShowModal blocks; hiding the window is what ends the wait.
    QTimer::singleShot(0, &window, [&] { window.hide(); });
    ui::ShowModal(&window, nullptr);
    EXPECT_FALSE(window.isVisible());

    QDialog dialog;
    // accept hides the dialog and also sets the result that is read after ShowModal returns.
    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
    ui::ShowModal(&dialog, nullptr);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

namespace {

// A child window whose consent to closing can be switched. Ignoring the close event makes
// QWidget::close return false and leaves the window open.
class Child : public QWidget {
public:
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (refuse) e->ignore();
        else e->accept();
    }
};

QStringList Titles(const QList<QMenu*>& menus)
{
    QStringList out;
    for (QMenu* m : menus) out << m->title();
    return out;
}

// Reads what the bar really displays, whereas ShownMenus is the frame's own account of it; the
// tests compare both.
QStringList BarTitles(QMenuBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) out << a->text();
    return out;
}

}  // namespace

TEST(MdiFrame, TheActiveChildsMenusTakeTheMenuBar)
{
    ui::MdiFrame frame;
    auto* file = new QMenu("&Файл", &frame);
    auto* help = new QMenu("&?", &frame);
    frame.SetFrameMenus({file, help});
    frame.show();
    EXPECT_EQ(BarTitles(frame.menuBar()), (QStringList{"&Файл", "&?"}));

    auto* withMenus = new Child;
    // Parented to the child, these menus are destroyed along with it, so the frame must not keep
    // showing them once the child is gone.
    auto* own1 = new QMenu("&Файл", withMenus);
    auto* own2 = new QMenu("&Правка", withMenus);
    QAction* print = own1->addAction("Печать");
    print->setShortcut(QKeySequence("Ctrl+P"));
    frame.SetChildMenus(withMenus, {own1, own2});
    auto* plain = new Child;
    frame.AddChild(withMenus)->show();
    frame.AddChild(plain)->show();

    frame.ActivateChild(withMenus);
    EXPECT_EQ(frame.ActiveChild(), withMenus);
    EXPECT_EQ(frame.ShownMenus(), (QList<QMenu*>{own1, own2}));
    EXPECT_EQ(BarTitles(frame.menuBar()), (QStringList{"&Файл", "&Правка"}));

    frame.ActivateChild(plain);
    EXPECT_EQ(frame.ActiveChild(), plain);
    EXPECT_EQ(Titles(frame.ShownMenus()), (QStringList{"&Файл", "&?"}));
    // Both sets start with a menu titled "&Файл", so the titles alone cannot tell them apart; the
    // pointer can.
    EXPECT_EQ(frame.ShownMenus().first(), file);

    // Swapping did not destroy the child's menus: they come back intact.
    frame.ActivateChild(withMenus);
    EXPECT_EQ(frame.ShownMenus(), (QList<QMenu*>{own1, own2}));
    EXPECT_EQ(own1->actions().size(), 1);

    // A child that goes away gives the menu bar back to the frame.
    frame.ActivateChild(withMenus);
    withMenus->refuse = false;
    EXPECT_TRUE(frame.CloseActiveChild());
    EXPECT_NE(frame.ActiveChild(), withMenus);
    // Even if the plain child becomes active now, it has no menus of its own, so the frame's come
    // first either way.
    EXPECT_EQ(frame.ShownMenus().first(), file);
}

TEST(MdiFrame, AChildThatRefusesToCloseKeepsTheFrameOpen)
{
    ui::MdiFrame frame;
    auto* child = new Child;
    child->refuse = true;
    frame.AddChild(child)->show();
    frame.show();
    frame.ActivateChild(child);
    EXPECT_FALSE(frame.CloseActiveChild());
    // Closing the frame depends on its children: one refusal keeps it open, and the same call
    // succeeds once the child gives in.
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    child->refuse = false;
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
}

namespace {

struct Started {
    QString program;
    QStringList arguments;
    ui::WindowStyle style;
};

// Notes each request and reports success without starting anything. The log belongs to the test,
// because the service itself is handed over on installation; the log must therefore outlive the
// time it is installed.
class RecordingProcesses final : public ui::ProcessService {
public:
    explicit RecordingProcesses(std::vector<Started>* log) : log_(log) {}
    bool Start(const QString& program, const QStringList& arguments, ui::WindowStyle style) override
    {
        log_->push_back({program, arguments, style});
        return true;
    }
    bool OpenDocument(const QString& path) override
    {
        log_->push_back({path, {}, ui::WindowStyle::Normal});
        return true;
    }

private:
    std::vector<Started>* log_;
};

// Turns a thrown NumberedError into its number, and 0 stands for no error. Other exceptions pass
// through and fail the test.
long ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vt::NumberedError& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace

TEST(ProcessService, StartsOnlyAnAbsoluteExistingProgramWithArgumentsKeptApart)
{
    std::vector<Started> log;
    auto previous = ui::InstallProcessService(std::make_unique<RecordingProcesses>(&log));
    const auto dir = vt::test::MakeTempDir("proc");
    const QString exe = QString::fromStdString((dir / "Walkrun").string());
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    const QString text = QString::fromStdString((dir / "Report.txt").string());

    // Not yet executable, relative, missing: refused with "file not found".
    EXPECT_EQ(ErrorOf([&] { ui::StartProgram(exe); }), vt::err::FileNotFound);
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    // The file is executable from here on, so the bare name is refused for being relative and not
    // for its permissions.
    EXPECT_EQ(ErrorOf([&] { ui::StartProgram("Walkrun"); }), vt::err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { ui::StartProgram(exe + "x"); }), vt::err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { ui::OpenTextFile(text); }), vt::err::FileNotFound);
    // The refusals come before the installed service is reached.
    EXPECT_TRUE(log.empty());

    // The second argument holds blanks and a semicolon; it must arrive as one element, not split
    // or read as a shell command.
    ui::StartProgram(exe, {"\\OF", "a b; rm -rf /"}, ui::WindowStyle::Minimized);
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    ui::OpenTextFile(text);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].program, exe);
    EXPECT_EQ(log[0].arguments, (QStringList{"\\OF", "a b; rm -rf /"}));
    EXPECT_EQ(log[0].style, ui::WindowStyle::Minimized);
    EXPECT_EQ(log[1].program, text);
    ui::InstallProcessService(std::move(previous));
}

TEST(Help, F1OpensTheHelpFileInTheHelpWindow)
{
    const auto dir = vt::test::MakeTempDir("help");
    const QString file = QString::fromStdString((dir / "helpfile.html").string());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><h1>Справка</h1><p>Загрузка фотографии</p></body></html>");
    f.close();
    ui::SetHelpFile(file);
    ui::InstallHelpKey();
    QWidget w;
    w.show();
    ui::SendKey(Qt::Key_F1, &w);
    QTextBrowser* help = ui::HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Text from the page shows that the file was loaded, not just that a window opened.
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("Загрузка фотографии")));
    help->close();
}

TEST(ComPoster, TasksFromOtherThreadsRunOnTheUserInterfaceThreadFromItsEventLoop)
{
    ui::InstallComPoster();
    // Fetched on the test's own thread, then called from the worker, so tasks come back to the
    // thread it was fetched on.
    const com::Poster post = com::CurrentThreadPoster();
    ASSERT_TRUE(post);
    std::thread::id ranOn;
    int runs = 0;
    std::thread worker([&] {
        post([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
    });
    // With the worker finished, the post has surely been made, so a count of 0 means that the task
    // is waiting in the queue. The variables it refers to live until processEvents has run it.
    worker.join();
    EXPECT_EQ(runs, 0);  // queued, not run on the worker
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // An empty poster clears the one installed for this thread.
    com::SetThreadPoster({});
}

// The event injector and the companion on real widgets.

#include "WorkspaceFixture.h"

#include "guide/GuideRuntime.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// A widget that records the mouse events it is given.
class MouseLog final : public QWidget {
public:
    explicit MouseLog(QWidget* parent) : QWidget(parent) {}
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent* e) override { Record("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record("release", e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Record("double", e); }
    void mouseMoveEvent(QMouseEvent* e) override { Record("move", e); }

private:
    void Record(const char* what, QMouseEvent* e)
    {
        // Positions are relative to the logging widget and may lie outside it. In Qt, buttons()
        // gives the state after the event, so a left press reads "press 150,50 held" while the
        // matching release has no " held".
        events << QStringLiteral("%1 %2,%3%4")
                      .arg(QLatin1String(what))
                      .arg(e->position().toPoint().x())
                      .arg(e->position().toPoint().y())
                      .arg(e->buttons() & Qt::LeftButton ? QStringLiteral(" held") : QString());
    }
};

// Two 200x200 logs stand side by side in one 400x200 window, so a point at x = 30 in the right one
// is x = 230 in the left one. The injector is the last member and is therefore destroyed before
// the widgets.
class InjectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        top.setObjectName(QStringLiteral("top"));
        top.resize(400, 200);
        left = new MouseLog(&top);
        left->setGeometry(0, 0, 200, 200);
        right = new MouseLog(&top);
        right->setGeometry(200, 0, 200, 200);
        top.show();
        top.activateWindow();
        // Lets the show and the activation take effect before a test maps points to the screen or
        // checks the active window.
        QApplication::processEvents();
        input = ui::MakeEventInjector();
    }
    QPoint At(QWidget* w, int x, int y) { return w->mapToGlobal(QPoint(x, y)); }

    QWidget top;
    MouseLog* left = nullptr;
    MouseLog* right = nullptr;
    std::unique_ptr<ui::InputInjector> input;
};

}  // namespace

TEST_F(InjectorTest, ADragThatLeavesItsWidgetStaysWithIt)
{
    ASSERT_EQ(QApplication::activeWindow(), &top);
    // With no button down, this area belongs to the right log. Its empty log at the end is
    // therefore due to the drag and not to a wrong hit test.
    EXPECT_EQ(ui::InputTargetAt(At(right, 10, 10)), right);
    input->SetCursorPos(At(left, 150, 50));
    input->LeftDown();
    input->SetCursorPos(At(left, 190, 60));
    input->SetCursorPos(At(right, 30, 70));  // over the other widget
    input->LeftUp();
    QApplication::processEvents();
    // The third entry is the point 30,70 of the right log in the left log's coordinates: 200 + 30
    // = 230. The first SetCursorPos leaves no entry, as a widget without mouse tracking gets moves
    // only while a button is held.
    EXPECT_EQ(left->events, QStringList({"press 150,50 held", "move 190,60 held", "move 230,70 held", "release 230,70"}));
    EXPECT_TRUE(right->events.isEmpty());
    EXPECT_FALSE(input->LeftHeld());

    // A double click is press, release, double click, release in one place.
    left->events.clear();
    input->SetCursorPos(At(left, 20, 30));
    input->DoubleClick();
    QApplication::processEvents();
    // The second press arrives as "double" alone: Qt sends a double-click event in its place, and
    // the override does not pass it on to mousePressEvent as QWidget's own handler would.
    EXPECT_EQ(left->events, QStringList({"press 20,30 held", "release 20,30", "double 20,30 held", "release 20,30"}));
}

TEST_F(InjectorTest, TheCursorArrowNeverTakesTheInputNorBecomesActive)
{
    input->SetCursorPos(At(left, 100, 100));
    QApplication::processEvents();
    QWidget* arrow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("GuideCursor")) arrow = w;
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isVisible());
    // The arrow's top-left corner sits exactly on the cursor position, so the point 101,101 tested
    // below falls under the arrow window and not beside it.
    EXPECT_EQ(arrow->pos(), At(left, 100, 100));
    EXPECT_EQ(arrow->windowType(), Qt::ToolTip);
    EXPECT_TRUE(arrow->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(QApplication::activeWindow(), &top);
    // The point under the arrow belongs to the widget below it.
    EXPECT_EQ(ui::InputTargetAt(At(left, 101, 101)), left);
    input->LeftDown();
    input->LeftUp();
    QApplication::processEvents();
    // Exactly the press and the release: neither may be lost to the arrow, and placing the cursor
    // with no button down must not log a move.
    EXPECT_EQ(left->events.size(), 2);
    EXPECT_EQ(QApplication::activeWindow(), &top);
    input->HideCursor();
    EXPECT_FALSE(arrow->isVisible());
}

TEST_F(InjectorTest, KeysGoToTheFocusedControl)
{
    auto* edit = new QLineEdit(&top);
    edit->setGeometry(0, 0, 100, 20);
    // A child added after its parent was shown stays hidden until shown itself, and a hidden edit
    // could not take the focus.
    edit->show();
    edit->setFocus();
    QApplication::processEvents();
    // The names in braces are keys, not text. After the 11 typed characters four steps left put
    // the caret at 7, just before ".bmp", so the x gives "Obrazecx.bmp".
    input->SendKeys(QStringLiteral("Obrazec.bmp{LEFT}{LEFT}{LEFT}{LEFT}x"));
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), "Obrazecx.bmp");
}

TEST_F(InjectorTest, TheSecondRowOfAnOpenedComboList)
{
    auto* combo = new QComboBox(&top);
    combo->addItems({"3x4", "Паспорт РФ", "Виза"});
    combo->setGeometry(20, 20, 160, 24);
    combo->show();
    QApplication::processEvents();
    // The rectangle is in screen coordinates, as the injector expects. With a width of 160 and a
    // height of 24 the click lands 14 * 160 / 15 = 149 pixels from the left and 12 from the top,
    // near the right edge where the arrow is.
    const QRect r(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    // The drop-down arrow opens the list.
    input->SetCursorPos(QPoint(r.left() + 14 * r.width() / 15, r.top() + r.height() / 2));
    input->LeftDown();
    input->LeftUp();
    QApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // The cursor glides down to the second row of the list and clicks it.
    QAbstractItemView* view = combo->view();
    // Row index 1 is the second row. visualRect answers in viewport coordinates, so the centre is
    // mapped through the viewport and not through the view.
    const QRect item = view->visualRect(view->model()->index(1, 0));
    const QPoint row = view->viewport()->mapToGlobal(item.center());
    for (int y = r.top() + r.height() / 2; y < row.y(); y += 2) {
        input->SetCursorPos(QPoint(row.x(), y));
        QApplication::processEvents();
    }
    // The loop moves in steps of 2 and ends before row.y(), so the exact row centre is set here
    // before the click.
    input->SetCursorPos(row);
    input->LeftDown();
    input->LeftUp();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Filling the empty combo selected index 0, so 1 shows that the click chose the row and did
    // not merely close the list.
    EXPECT_EQ(combo->currentIndex(), 1);
}

class CompanionTest : public WorkspaceTest {
protected:
    // The workspace with its load button focused, as the guide leaves it for the companion.
    TrimAndRotate& ReadyToLoad()
    {
        // The 60 pixel width lets a test recognise this sample after it has been loaded.
        QImage sample(60, 80, QImage::Format_RGB32);
        sample.fill(qRgb(200, 100, 50));
        QDir().mkpath(programDir + QStringLiteral("/SampPhot"));
        EXPECT_TRUE(sample.save(programDir + QStringLiteral("/SampPhot/Obrazec.bmp")));
        TrimAndRotate& w = Load();
        w.show();
        w.activateWindow();
        QApplication::processEvents();
        w.ShootBtn->setFocus();
        w.GuideRunning = true;  // the load button opens its dialog on the sample folder
        gOpenPhotoFrom = QStringLiteral("0");
        return w;
    }
};

TEST_F(CompanionTest, TheCompanionLoadsTheSampleThroughTheRealFileDialog)
{
    TrimAndRotate& w = ReadyToLoad();
    // Keeps the prompter that was installed until now, so it can be put back after the real dialog
    // has been used.
    auto scripted = ui::InstallPrompter(ui::MakeQtPrompter());

    auto injector = ui::MakeEventInjector();
    // The companion gets a plain pointer, so the injector is declared first and outlives it.
    vt::guide::CompanionDriver companion(injector.get(), 20);
    QStringList dialogs;
    QTimer watch;
    // The timer also fires inside the modal dialog's own event loop, where the dialog can be
    // observed. Each directory is noted once, however many polls see it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            if (!dialogs.contains(d->directory().absolutePath())) dialogs << d->directory().absolutePath();
    });
    watch.start(5);
    ASSERT_TRUE(companion.Start(QString()));
    // An empty command is accepted but starts no work, unlike the load command that follows.
    EXPECT_FALSE(companion.Busy());
    ASSERT_TRUE(companion.Start(QStringLiteral("\\OF")));
    vt::guide::RealClock clock(0);
    const bool loaded = clock.WaitUntil([&] { return w.LeadDispl->Bitmap() != 0; }, 20000);
    // Restored before the check on loaded, because a failing ASSERT leaves the test at once and
    // would skip it.
    ui::InstallPrompter(std::move(scripted));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(w.LeadSource->Picture().Width(), 60);
    // A single entry means that no poll saw the dialog in any directory but the sample folder.
    EXPECT_EQ(dialogs, QStringList({QDir(programDir + QStringLiteral("/SampPhot")).absolutePath()}));
    EXPECT_FALSE(companion.Busy());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A command the companion does not know is refused with false.
    EXPECT_FALSE(companion.Start(QStringLiteral("/XY")));
}

// Without a window manager another window can take the keyboard focus after the guide has
// focused the load button and called the companion: the press must still reach the button.
TEST_F(CompanionTest, APressReachesTheLoadButtonWhenAnotherWindowTookTheFocus)
{
    TrimAndRotate& w = ReadyToLoad();
    auto scripted = ui::InstallPrompter(ui::MakeQtPrompter());
    auto injector = ui::MakeEventInjector();
    vt::guide::CompanionDriver companion(injector.get(), 20);
    ASSERT_TRUE(companion.Start(QStringLiteral("\\OF")));

    QLineEdit thief;
    thief.show();
    QApplication::setActiveWindow(&thief);
    thief.setFocus();
    // Without this the test could pass with the focus still on the load button and prove nothing
    // about the theft.
    ASSERT_EQ(QApplication::focusWidget(), &thief);

    vt::guide::RealClock clock(0);
    const bool loaded = clock.WaitUntil([&] { return w.LeadDispl->Bitmap() != 0; }, 20000);
    ui::InstallPrompter(std::move(scripted));
    EXPECT_TRUE(loaded);
    // Keys that followed the focus instead of the button or the dialog would have left text here.
    EXPECT_TRUE(thief.text().isEmpty());
    EXPECT_FALSE(companion.Busy());
}

// A key the window system lost on its way to the load button is sent again: nothing else
// would ever open the dialog the guide waits for.
TEST_F(CompanionTest, ALostPressIsSentAgain)
{
    TrimAndRotate& w = ReadyToLoad();
    struct SwallowFirstKey final : QObject {
        int swallowed = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Swallows two key events, the press and the release of one stroke, and lets later
            // ones through. Other event types pass uncounted, so focus and paint events do not use
            // up the two.
            if (swallowed >= 2 || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)) return false;
            ++swallowed;
            return true;
        }
    } lost;
    w.ShootBtn->installEventFilter(&lost);
    auto scripted = ui::InstallPrompter(ui::MakeQtPrompter());
    auto injector = ui::MakeEventInjector();
    vt::guide::CompanionDriver companion(injector.get(), 20);
    int opened = 0;  // the times a file dialog came up
    bool showing = false;
    QTimer watch;
    // Counts the change from no dialog to a dialog between polls, so one that stays open for many
    // polls counts once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool now = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        if (now && !showing) ++opened;
        showing = now;
    });
    watch.start(5);
    ASSERT_TRUE(companion.Start(QStringLiteral("\\OF")));

    vt::guide::RealClock clock(0);
    const bool loaded = clock.WaitUntil([&] { return w.LeadDispl->Bitmap() != 0; }, 20000);
    ui::InstallPrompter(std::move(scripted));
    w.ShootBtn->removeEventFilter(&lost);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(lost.swallowed, 2);
    // Sending the key again must stop once it has worked: a surplus press that opened a second
    // dialog would make this 2.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(companion.Busy());
}

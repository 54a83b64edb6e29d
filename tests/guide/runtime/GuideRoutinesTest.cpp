// The guide's input routines on a recording injector and a virtual clock, and its small
// calculations.

#include "WorkspaceFixture.h"

#include "GuideFakes.h"
#include "guide/GuideRoutines.h"
#include "guide/GuideRuntime.h"

#include "core/NumberedError.h"

#include <QSlider>
#include <QVBoxLayout>

namespace {

struct Point {
    int x, y;
};

// Lets a test write the expected cursor path as nested braces, such as Points({{2, 0}, {4, 0}}),
// and compare it directly with the moves the injector recorded.
std::vector<QPoint> Points(std::initializer_list<Point> p)
{
    std::vector<QPoint> out;
    for (const Point& q : p) out.emplace_back(q.x, q.y);
    return out;
}

}  // namespace

// Fixture for routines that normally drive the real mouse, keyboard and time. A test calls Start()
// first, which gives the loaded window a runtime made of fakes. It then acts through the window
// and reads the results through the raw pointers below, which are null until Start() has run.
class RoutineTest : public WorkspaceTest {
protected:
    TrimAndRotate& Start()
    {
        TrimAndRotate& w = Load();
        auto in = std::make_shared<vt::test::RecordingInjector>();
        auto fakeNames = std::make_shared<vt::test::FakeNames>();
        input = in.get();
        names = fakeNames.get();
        names->active = &w;
        // rt is a local, so its clock and layout pointers are copied out before it goes. The
        // runtime itself moves into the window, and the test keeps no ownership of the fakes.
        vt::test::TestRuntime rt(in, fakeNames);
        clock = rt.clock;
        layout = rt.layout;
        w.SetGuideRuntime(std::move(rt.runtime));
        return w;
    }

    vt::test::RecordingInjector* input = nullptr;
    vt::test::FakeNames* names = nullptr;
    vt::guide::VirtualClock* clock = nullptr;
    vt::test::FakeLayout* layout = nullptr;
};

// Both axes advance by the step at the same time, and each stops by itself. An axis whose distance
// is no multiple of the step first goes past its target and is set onto it by the next move.
TEST_F(RoutineTest, AGlideStepsBothAxesUntilEachArrives)
{
    struct Case {
        const char* label;
        QPoint from, to;
        int step;
        std::vector<QPoint> moves;
    };
    // In the backwards case x runs 5, 2, -1, 0 and y runs 9, 6, 3, 4, so both overshoot by one and
    // return together. In the last case x is done after 2, 4, 3 and holds at 3 while y goes on
    // through 6 and 8 to 7.
    const Case cases[] = {
        {"in place", {10, 10}, {10, 10}, 2, Points({{10, 10}})},
        {"one step beyond, then the target", {0, 0}, {5, 0}, 2, Points({{2, 0}, {4, 0}, {6, 0}, {5, 0}})},
        {"diagonal first", {0, 0}, {6, 2}, 2, Points({{2, 2}, {4, 2}, {6, 2}})},
        {"backwards", {5, 9}, {0, 4}, 3, Points({{2, 6}, {-1, 3}, {0, 4}})},
        {"the shorter axis waits", {0, 0}, {3, 7}, 2, Points({{2, 2}, {4, 4}, {3, 6}, {3, 8}, {3, 7}})},
    };
    TrimAndRotate& w = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        input->moves.clear();
        // Clock and yield count run on from case to case, so only differences from these starting
        // values mean anything.
        const double t0 = clock->Now();
        const int y0 = clock->Yields();
        w.GuideMoveCursor(c.from.x(), c.from.y(), c.to.x(), c.to.y(), c.step, 3);
        EXPECT_EQ(input->moves, c.moves);
        // A yield after every move; the delay between moves, none after the last.
        EXPECT_EQ(clock->Yields() - y0, int(c.moves.size()));
        // Five moves take four delays, 0.012 s; the single move of a glide in place takes no time
        // at all.
        EXPECT_NEAR(clock->Now() - t0, 0.003 * double(c.moves.size() - 1), 1e-9);
    }
    input->moves.clear();
    const double t0 = clock->Now();
    // A step of 1 cannot overshoot, so four pixels make exactly four moves, and a delay of zero
    // must leave the clock untouched.
    w.GuideMoveCursor(0, 0, 4, 0, 1, 0);
    EXPECT_EQ(input->moves.size(), 4u);
    EXPECT_EQ(clock->Now(), t0);
}

TEST_F(RoutineTest, AGlideLongerThanTwelveSecondsJumpsToItsEnd)
{
    TrimAndRotate& w = Start();
    w.GuideMoveCursor(0, 0, 100000, 0, 1, 3);
    // 4001 steps of 3 ms pass twelve seconds; then the cursor is put on the target.
    ASSERT_EQ(input->moves.size(), 4002u);
    // Index 4000 is the 4001st move, at one pixel each. The delay after it brings the glide to
    // 12.003 s, over the limit, so the next move is the jump.
    EXPECT_EQ(input->moves[4000], QPoint(4001, 0));
    EXPECT_EQ(input->moves.back(), QPoint(100000, 0));
}

TEST_F(RoutineTest, AStopEndsAGlideAPauseAndATipAtTheirNextCheck)
{
    TrimAndRotate& w = Start();
    const std::function<void()> routines[] = {
        [&] { w.GuideMoveCursor(0, 0, 100, 0, 1, 3); },
        [&] { w.GuidePause(5); },
        [&] { w.GuideTypeTip(QStringLiteral("подсказка"), w.txtTip); },
        [&] { w.GuideWaitForPhoto(clock->Now()); },
    };
    for (const auto& routine : routines) {
        // Set anew for each routine, so the result does not depend on whether the one before left
        // the request standing.
        w.GuideStopRequested = true;
        input->moves.clear();
        vt::test::ExpectNumberedError(20619, routine);
        // The stop is noticed before the first step, so even the glide leaves the cursor where it
        // was.
        EXPECT_TRUE(input->moves.empty());
    }
    // Without a stop request a pause takes its seconds.
    w.GuideStopRequested = false;
    const double t0 = clock->Now();
    w.GuidePause(3);
    w.GuidePause(0);
    w.GuidePause(-2);
    // Only the first pause counts: zero and negative lengths return without moving the clock.
    EXPECT_DOUBLE_EQ(clock->Now() - t0, 3.0);
}

TEST_F(RoutineTest, ATipIsTypedLetterByLetterAndAnEmptyOneChangesNothing)
{
    TrimAndRotate& w = Start();
    QStringList shown;
    // Each yield captures the text shown at that moment, so the list reveals every intermediate
    // state of the typing.
    clock->OnYield = [&] { shown << w.txtTip->toPlainText(); };
    const double t0 = clock->Now();
    w.GuideTip(QStringLiteral("Да!"), 495);
    EXPECT_EQ(shown, QStringList({"Д", "Да", "Да!"}));
    // Three letters at 9 ms each.
    EXPECT_NEAR(clock->Now() - t0, 0.027, 1e-9);
    EXPECT_EQ(ws::Height(w.txtTip), 495);
    ws::SetHeight(w.txtTip, 255);
    EXPECT_EQ(ws::Height(w.txtTip), 255);
    // Height is set in twips but the widget measures pixels: 255 at 15 twips per pixel gives 17.
    EXPECT_EQ(w.txtTip->height(), 17);
    shown.clear();
    // An empty text returns without a yield and leaves the previous tip standing, instead of
    // clearing it.
    w.GuideTypeTip(QString(), w.txtTip);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(w.txtTip->toPlainText(), "Да!");
}

// The cursor goes to 10/11 of the slider's width for keys to the right and to 1/11 for keys to the
// left, at half its height. The number of keys is the absolute value of the count.
TEST_F(RoutineTest, SliderKeysAimAtTheSliderEndTheyMoveTowards)
{
    TrimAndRotate& w = Start();
    QWidget adjust;
    adjust.setObjectName(QStringLiteral("frmAdjust"));
    auto* layoutBox = new QVBoxLayout(&adjust);
    auto* slider = new QSlider(Qt::Horizontal, &adjust);
    slider->setObjectName(QStringLiteral("Slider(1)"));
    layoutBox->addWidget(slider);
    adjust.resize(231, 40);
    adjust.show();
    // The slider needs its final place from the layout before its global rectangle is measured,
    // since the expected targets derive from it.
    QApplication::processEvents();
    const QRect r(slider->mapToGlobal(QPoint(0, 0)), slider->size());

    struct Case {
        int count;
        double fraction;
        QStringList keys;
    };
    // A count of zero sends no keys, yet the cursor still goes to the right-hand end and the
    // slider still gets the focus.
    const Case cases[] = {{0, 10.0 / 11, {}},
                          {3, 10.0 / 11, {"{RIGHT}", "{RIGHT}", "{RIGHT}"}},
                          {-2, 1.0 / 11, {"{LEFT}", "{LEFT}"}}};
    names->active = &adjust;
    w.CursorStepDelay = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        input->keys.clear();
        input->pos = QPoint(r.left() + 5, r.top() - 40);
        w.GuideMoveSlider(1, c.count);
        // The whole sum is rounded, not the offset alone, and an exact half goes to the even
        // pixel.
        const QPoint target(int(vt::RoundHalfEven(r.left() + r.width() * c.fraction)),
                            int(vt::RoundHalfEven(r.top() + r.height() / 2.0)));
        EXPECT_EQ(input->moves.back(), target);
        EXPECT_EQ(input->keys, c.keys);
        EXPECT_EQ(adjust.focusWidget(), slider);
    }
    // Only in the live corrections window, and only with that slider.
    names->active = &w;
    vt::test::ExpectNumberedError(20618, [&] { w.GuideMoveSlider(1, 1); });
    names->active = &adjust;
    vt::test::ExpectNumberedError(20618, [&] { w.GuideMoveSlider(4, 1); });
}

// The checks of the active window and of the focused control wait for them as the window
// system reports them, handling events, up to two seconds; only a wait that ends without
// them fails with 20618.
TEST_F(RoutineTest, ChecksWaitUpToTwoSecondsForTheWindowSystem)
{
    TrimAndRotate& w = Start();
    QWidget editor;
    editor.setObjectName(QStringLiteral("frmEditor"));
    struct Check {
        const char* label;
        std::function<void()> run;
    };
    const Check checks[] = {{"active window", [&] { w.GuideCheckActiveWindow(QStringLiteral("TrimAndRotate")); }},
                            {"focused control", [&] { w.GuideCheckFocus(w.PhSizeCmb); }}};
    struct Case {
        const char* label;
        int arrivesAfterMs;  // -1: never
        bool passes;
    };
    const Case cases[] = {{"at once", 0, true}, {"after 1.9 s", 1900, true}, {"after 2.1 s", 2100, false}, {"never", -1, false}};
    for (const Check& check : checks) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(check.label) + ", " + c.label);
            const double start = clock->Now();
            // Plays the window system: once the delay has passed on the virtual clock, the awaited
            // window and control are reported together, so the same cases serve both checks.
            const auto arrive = [&] {
                if (c.arrivesAfterMs < 0 || clock->Now() - start < c.arrivesAfterMs / 1000.0) return;
                names->active = &w;
                names->focused = QStringLiteral("PhSizeCmb");
            };
            names->active = &editor;
            names->focused = QStringLiteral("ShootBtn");
            // Called once before the check, so that a delay of 0 is already met at the first look
            // and no yield is needed. Later arrivals can only happen during a yield.
            arrive();
            clock->OnYield = arrive;
            const int yieldsBefore = clock->Yields();
            if (c.passes) {
                check.run();
                // The tolerance leaves room for the polling interval, as an arrival is noticed
                // only at the next look.
                EXPECT_NEAR(clock->Now() - start, std::max(0, c.arrivesAfterMs) / 1000.0, 0.05);
                if (c.arrivesAfterMs == 0) {
                    EXPECT_EQ(clock->Yields(), yieldsBefore);
                }
            } else {
                vt::test::ExpectNumberedError(20618, check.run);
                EXPECT_NEAR(clock->Now() - start, 2.0, 0.05);
                EXPECT_GT(clock->Yields(), yieldsBefore + 10);  // events were handled meanwhile
            }
            // The callback refers to the start time and case of this pass, so it must not outlive
            // them.
            clock->OnYield = nullptr;
        }
    }
}

TEST_F(RoutineTest, TwipsInsideAControlUseEachAxisOwnTwipsPerPixel)
{
    TrimAndRotate& w = Start();
    w.GuideTwipsX = 15;
    w.GuideTwipsY = 12;
    const QRect r(w.LeadDispl->mapToGlobal(QPoint(0, 0)), w.LeadDispl->size());
    // 1500 / 15 and 1200 / 12 both give 100 pixels; mixing up the axes would give 125 and 80.
    EXPECT_EQ(w.GuideTwipsPoint(w.LeadDispl, 1500, 1200), r.topLeft() + QPoint(100, 100));
    // Halves go to the even neighbour.
    EXPECT_EQ(w.GuideTwipsPoint(w.LeadDispl, 37.5, 30), r.topLeft() + QPoint(2, 2));
    // Here both axes come to 1.5 and round up to 2, while the 2.5 above rounds down to 2.
    EXPECT_EQ(w.GuideTwipsPoint(w.LeadDispl, 22.5, 18), r.topLeft() + QPoint(2, 2));
}

TEST_F(RoutineTest, TheStopNoticeBlinksThroughItsCycle)
{
    using namespace vt::guide;
    struct Case {
        long from, to;
    };
    // Five colours form a closed ring; a colour outside it is returned unchanged.
    for (const Case c : {Case{kRed, kGreen}, {kGreen, kCyan}, {kCyan, kYellow}, {kYellow, kMagenta}, {kMagenta, kRed},
                         {0x808080, 0x808080}, {0, 0}})
        EXPECT_EQ(NextBlinkColour(c.from), c.to) << c.from;

    TrimAndRotate& w = Start();
    w.TipBlinkColour = kYellow;
    w.Timer1_Timer();  // hidden: nothing changes
    EXPECT_EQ(w.TipBlinkColour, kYellow);
    w.txtTip1->show();
    std::vector<long> seen;
    for (int i = 0; i < 6; ++i) {
        w.Timer1_Timer();
        seen.push_back(w.TipBlinkColour);
    }
    EXPECT_EQ(seen, std::vector<long>({kMagenta, kRed, kGreen, kCyan, kYellow, kMagenta}));
    EXPECT_EQ(w.txtTip1->palette().color(QPalette::Base), QColor(255, 0, 255));
}

TEST_F(RoutineTest, TheLayoutSwitchActivatesOnlyWhenAnotherIsActive)
{
    TrimAndRotate& w = Start();
    layout->current = QStringLiteral("00000409");
    EXPECT_TRUE(w.SwitchToEnglishLayout(QStringLiteral("00000409")));
    EXPECT_TRUE(layout->activated.isEmpty());
    layout->current = QStringLiteral("00000419");
    EXPECT_TRUE(w.SwitchToEnglishLayout(QStringLiteral("00000409")));
    EXPECT_EQ(layout->activated, QStringList({"00000409"}));
    layout->refuse = true;
    // The refused switch returns false and the layout activated before stays current, as the id
    // read next shows.
    EXPECT_FALSE(w.SwitchToEnglishLayout(QStringLiteral("00000419")));
    QString id;
    EXPECT_TRUE(w.GetKeyboardLayoutId(id));
    EXPECT_EQ(id, "00000409");

    // The program's layout: taken from the input language, then the one activated last.
    EXPECT_EQ(ui::LayoutIdForLanguage(true), "00000419");
    EXPECT_EQ(ui::LayoutIdForLanguage(false), "00000409");
    auto real = ui::MakeKeyboardLayout();
    // Before anything is activated the id follows the input method's language: 00000419 for
    // Russian, 00000409 for all others.
    EXPECT_EQ(real->Current(), ui::LayoutIdForLanguage(QGuiApplication::inputMethod()->locale().language() ==
                                                       QLocale::Russian));
    EXPECT_TRUE(real->Activate(QStringLiteral("00000419")));
    EXPECT_EQ(real->Current(), "00000419");
}

TEST(GuideZoom, TheLargestZoomThatFitsElseTheSmallest)
{
    struct Case {
        long visible;
        int index;  // of "10%" .. "100%"
    };
    // The scaled page must be strictly smaller than the visible width: 5953 does not fit into
    // 5953, but does into 5954. At 80% it is 4762.4 wide, so 4763 gives index 7 and 4762 drops to
    // 6. At 595 even 10% (595.3) is too wide, and the smallest zoom is used anyway.
    for (const Case c : {Case{6000, 9}, {5953, 8}, {5954, 9}, {5000, 7}, {4763, 7}, {4762, 6}, {596, 0}, {595, 0}, {1, 0}})
        EXPECT_EQ(vt::guide::FittedZoomIndex(5953, c.visible, 100, 10), c.index) << c.visible;
}

TEST(GuidePage, TheDemonstrationPage)
{
    const vt::print::PageParams p = vt::guide::DemonstrationPage();
    EXPECT_EQ(std::tuple(p.OffsetX, p.OffsetY, p.MarginLeft, p.MarginTop, p.SpaceHor, p.SpaceVer, p.BlockSpace),
              std::tuple(0, 0, 170, 170, 57, 57, 285));
    // The printable area equals the paper and the offsets are zero, so this page has no
    // unprintable border.
    EXPECT_EQ(std::tuple(p.PaperWidth, p.PaperHeight, p.PrintableWidth, p.PrintableHeight), std::tuple(5953, 16838, 5953, 16838));
    EXPECT_EQ(std::tuple(p.DpiX, p.DpiY), std::tuple(std::int16_t(300), std::int16_t(300)));
    // 1440 twips per inch divided by 300 dots per inch.
    EXPECT_FLOAT_EQ(p.TwipsPerPixelX, 4.8f);
    EXPECT_FLOAT_EQ(p.TwipsPerPixelY, 4.8f);
}

TEST(GuideKeys, SendKeysNotation)
{
    using K = ui::KeyStroke;
    // Names in braces are read regardless of case, and arrow keys carry no text.
    EXPECT_EQ(ui::ParseSendKeys(QStringLiteral("{LEFT}{right}")),
              std::vector<K>({{Qt::Key_Left, {}}, {Qt::Key_Right, {}}}));
    EXPECT_EQ(ui::ParseSendKeys(QStringLiteral(" ")), std::vector<K>({{Qt::Key_Space, " "}}));
    // A letter's key code is the same for both cases; only the text keeps the case. The tilde is
    // short for {ENTER}.
    EXPECT_EQ(ui::ParseSendKeys(QStringLiteral("Ob.b~")),
              std::vector<K>({{Qt::Key_O, "O"}, {Qt::Key_B, "b"}, {Qt::Key_Period, "."}, {Qt::Key_B, "b"},
                              {Qt::Key_Return, "\r"}}));
    EXPECT_EQ(ui::ParseSendKeys(QStringLiteral("{ENTER}")), std::vector<K>({{Qt::Key_Return, "\r"}}));
    // An unknown name and a brace left open are both errors, not literal text.
    for (const char* bad : {"{NOPE}", "{LEFT"})
        vt::test::ExpectNumberedError(5, [&] { ui::ParseSendKeys(QString::fromLatin1(bad)); });
}

TEST(GuideClock, TheRealClockWaitsForAnEventOrItsTimeOut)
{
    vt::guide::RealClock clock(0);
    const double t0 = clock.Now();
    clock.Sleep(5000);  // no pacing: no sleep
    EXPECT_LT(clock.Now() - t0, 1.0);
    bool arrived = false;
    QTimer::singleShot(20, [&] { arrived = true; });
    EXPECT_TRUE(clock.WaitUntil([&] { return arrived; }, 5000));
    // Well under the 5 s limit, so the wait ended because the timer's event was handled and the
    // condition came true.
    EXPECT_LT(clock.Now() - t0, 4.0);
    const double t1 = clock.Now();
    // Zero pacing drops sleeps but not time-outs: a wait that fails still lasts its full 50 ms.
    EXPECT_FALSE(clock.WaitUntil([] { return false; }, 50));
    EXPECT_GE(clock.Now() - t1, 0.05);

    vt::guide::VirtualClock virt;
    // On the virtual clock a failed wait adds its whole time-out, 2 s, without real waiting, and
    // Sleep then adds its 0.25 s.
    EXPECT_FALSE(virt.WaitUntil([] { return false; }, 2000));
    EXPECT_DOUBLE_EQ(virt.Now(), 2.0);
    virt.Sleep(250);
    EXPECT_DOUBLE_EQ(virt.Now(), 2.25);
}

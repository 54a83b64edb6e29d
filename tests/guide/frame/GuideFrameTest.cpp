// The guide prompt and the demonstration's run frame: its checks, its preparation, the ways
// it ends, and that every way puts back what it changed.

#include "GuideFixture.h"
#include "ToolBarChoice.h"

#include "guide/GuideBackup.h"
#include "guide/GuideRoutines.h"
#include "guide/frmTutorial.h"
#include "print/PrintGlobals.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The prompter matches a fragment of the message, as the closing question shows, whose full text
// is much longer than the part expected for it.
const QString kAborted = QStringLiteral("Работа демонстрационного гида прервана пользователем");
const QString kFailed = QStringLiteral("Ошибка № 20618\rОшибка выполнения одной из процедур демонстрационного гида");

// What the guide overrides in the program's settings while it runs.
struct Snapshot {
    // The initialisers read the globals when the object is built. A Snapshot declared before the
    // run therefore holds the operator's values, and a second one built after it holds what the
    // run left; comparing the two shows a setting that was not put back. A new field needs no more
    // than such an initialiser.
    bool printToFile = gPrintToFile;
    std::int32_t offsetLeft = gPhOffsetLeft, offsetTop = gPhOffsetTop;
    vt::print::PageParams page = gPageParams;
    QString photoFrom = gOpenPhotoFrom, photoFolder = gOpenPhotoFolder;
    bool optimizePrint = gOptimizePrint, colorMode = gColorMode;
    std::int16_t fixRotate = gFixRotate;
    QString name = gSelectedImParamName, nameBW = gSelectedImParamNameBW;
    QString frameType = gAimingFrameType, zoomSetting = gPrvZoom;

    // Defaulted, so a field added above takes part in the comparison by itself.
    bool operator==(const Snapshot&) const = default;
};

// A window of another name with a slider, as the live corrections window has them.
QWidget* MakeAdjustWindow(QSlider** slider)
{
    // The window has no parent. The callers hand it to extraWindows, which TearDown deletes.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("frmAdjust"));
    auto* layout = new QVBoxLayout(w);
    *slider = new QSlider(Qt::Horizontal, w);
    (*slider)->setObjectName(QStringLiteral("Slider(1)"));
    (*slider)->setRange(0, 100);
    layout->addWidget(*slider);
    w->resize(300, 60);
    w->show();
    // The window has to be the active one before the run starts, so the pending events are handled
    // here and not left to the guide's first yield.
    w->activateWindow();
    QApplication::processEvents();
    return w;
}

// The colour mode in force, on the switch and in the menu.
void ExpectColourModeShown(TrimAndRotate& w, bool colour)
{
    // The two menu items exclude each other: item 1 stands for colour and item 0 for
    // black-and-white. The button's picture is 5 in colour and 4 without.
    EXPECT_EQ(gColorMode, colour);
    EXPECT_EQ(w.btnColorMode->property("Picture").toInt(), colour ? 5 : 4);
    EXPECT_EQ(w.mnuImageColBWType[1]->isChecked(), colour);
    EXPECT_EQ(w.mnuImageColBWType[0]->isChecked(), !colour);
}

// Single or batch printing in force, on the switch, in the preview's header and in what the
// next print uses; the batch folder the guide leaves is empty, so there is no block to view.
void ExpectPrintMode(TrimAndRotate& w, bool batch)
{
    EXPECT_EQ(w.chkMultiPrint->isChecked(), batch);
    EXPECT_EQ(w.BatchMode, batch);
    EXPECT_EQ(w.lblPrvHead->text(), batch ? "Пакетная печать" : "Одиночная печать");
    EXPECT_EQ(w.chkAllowPhRotate->isEnabled(), !batch);
    EXPECT_FALSE(w.btnShowAccum->isEnabled());
}

}  // namespace

// ---- The prompt ----

TEST_F(GuideTest, PromptShowsItsTextsAndTheStoredChoice)
{
    struct Case {
        const char* stored;
        bool ticked;
    };
    // The stored text is read as a number and any value but zero ticks the box: "2" does, "abc"
    // does not. A null pointer stands for a setting that is missing, which leaves the box clear.
    for (const Case c : {Case{nullptr, false}, {"0", false}, {"1", true}, {"abc", false}, {"2", true}}) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored)
            Store("showTutorial", QString::fromLatin1(c.stored));
        else
            settings::DeleteSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("showTutorial"));
        // A new prompt for each row, so that a tick from the row before cannot be taken for the
        // stored one.
        frmTutorial prompt;
        prompt.Form_Load();
        EXPECT_EQ(prompt.chkHide->isChecked(), c.ticked);
    }
    // Form_Load is not called on this one: the texts are there from construction, and loading adds
    // the stored choice.
    frmTutorial prompt;
    EXPECT_EQ(prompt.windowTitle(), "Первое знакомство");
    EXPECT_EQ(prompt.Label1->text(), "Демонстрационный гид");
    EXPECT_EQ(prompt.Label2->text(), "В автоматическом режиме познакомит Вас с основными этапами работы с программой Vantorel");
    EXPECT_EQ(prompt.Label3->text(), "Внимание!");
    EXPECT_EQ(prompt.Text1->toPlainText(),
              "Во время работы гида НЕ НАЖИМАЙТЕ клавиши \nна клавиатуре и НЕ ПОЛЬЗУЙТЕСЬ мышкой.\n"
              "Несоблюдение этого требования может привести к \nзависанию компьютера и порче программного обеспечения!");
    EXPECT_EQ(prompt.chkHide->text(), "Не открывать это окно при загрузке программы");
    EXPECT_EQ(prompt.OKButton->text(), "Показать");
    EXPECT_EQ(prompt.CancelButton->text(), "Выход");
}

TEST_F(GuideTest, TickThenExitStoresOneAndTheMenuStillOffersTheGuide)
{
    TrimAndRotate& w = Start();
    int runs = 0;
    w.PlayGuideScript = [&] { ++runs; };
    QStringList shown;
    QList<bool> ticked;
    // The driver is called for each modal dialog while it is in scope, so it serves both clicks on
    // the menu. The cast relies on the dialog being the prompt, which the names gathered in shown
    // confirm.
    ui::ModalDriverScope driver([&](QWidget* dlg) {
        shown << dlg->objectName();
        auto* prompt = static_cast<frmTutorial*>(dlg);
        ticked << prompt->chkHide->isChecked();
        // Ticked at the first showing only. A second click would clear the box again, and the
        // second showing is there to prove that the stored 1 is read back.
        if (shown.size() == 1) prompt->chkHide->click();
        prompt->CancelButton->click();
    });
    w.mnuOptionsStartGuide_Click();
    EXPECT_EQ(Stored("showTutorial"), "1");
    w.mnuOptionsStartGuide_Click();
    EXPECT_EQ(shown, QStringList({"frmTutorial", "frmTutorial"}));
    EXPECT_EQ(ticked, QList<bool>({false, true}));
    // Exit leaves before the run frame begins: no script, and no attempt to switch the keyboard
    // layout.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(layout->activated.isEmpty());
}

TEST_F(GuideTest, TickThenShowStoresOneAndRunsAfterThePromptIsGone)
{
    TrimAndRotate& w = Start();
    // False until the script has run, so a run that never starts fails the test too. The script
    // sets it and takes it back if it still finds a visible prompt.
    bool promptGone = false;
    w.PlayGuideScript = [&] {
        promptGone = true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("frmTutorial") && top->isVisible()) promptGone = false;
    };
    ui::ModalDriverScope driver([&](QWidget* dlg) {
        auto* prompt = static_cast<frmTutorial*>(dlg);
        prompt->chkHide->click();
        prompt->OKButton->click();
    });
    // Queued before the click, because the whole demonstration with its closing questions runs
    // inside that call.
    ExpectFinalNo();
    w.mnuOptionsStartGuide_Click();
    EXPECT_EQ(Stored("showTutorial"), "1");
    EXPECT_TRUE(promptGone);
    // One start of the companion, with an empty argument.
    EXPECT_EQ(companion->started, QStringList({QString()}));
}

TEST_F(GuideTest, TheCloseBoxIsExit)
{
    TrimAndRotate& w = Start();
    int runs = 0;
    w.PlayGuideScript = [&] { ++runs; };
    // The dialog is closed without either button, which has to count as Exit. The box is not
    // ticked, so the "0" stored by SetUp stays.
    ui::ModalDriverScope driver([&](QWidget* dlg) { dlg->close(); });
    w.mnuOptionsStartGuide_Click();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Stored("showTutorial"), "0");
}

// ---- Checks ----

TEST_F(GuideTest, WithoutTheSamplePhotoNothingChangesNotEvenTheStopFlag)
{
    TrimAndRotate& w = Start();
    QFile::remove(programDir + QStringLiteral("/SampPhot/Obrazec.bmp"));
    // Set beforehand so that a reset would show: the check for the photo comes before the flag is
    // cleared and must return with it untouched.
    w.GuideStopRequested = true;
    int runs = 0;
    w.PlayGuideScript = [&] { ++runs; };
    // The bytes of the store file are compared, which also catches a setting that was added, moved
    // or rewritten and not just a changed value of a known key.
    const QByteArray store = StoreBytes();
    const Snapshot before;
    prompts->ExpectMessage(ui::MsgResult::OK);
    w.TutorStep1();
    EXPECT_EQ(prompts->Log().back().text, "Файл образцовой фотографии, необходимый для работы гида, не найден.\r"
                                          "Попробуйте переустановить программу Vantorel");
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::None);
    EXPECT_TRUE(w.GuideStopRequested);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(layout->activated.isEmpty());
    EXPECT_TRUE(companion->started.isEmpty());
    EXPECT_EQ(StoreBytes(), store);
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(GuideTest, ARefusedLayoutShowsTheCriticalMessageAndStops)
{
    TrimAndRotate& w = Start();
    // The fake has two ways to go wrong: refuse turns the switch down and leads to the critical
    // message, while fail raises an error and leads to the general error message.
    layout->refuse = true;
    int runs = 0;
    w.PlayGuideScript = [&] { ++runs; };
    const QByteArray store = StoreBytes();
    prompts->ExpectMessage(ui::MsgResult::OK);
    w.TutorStep1();
    EXPECT_EQ(prompts->Log().back().text, "Невозможно произвести переключение клавиатуры на Английский язык."
                                          "В данной системе Гид работать не будет.");
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Critical);
    // The operator's layout is noted before the switch is tried, so it is known even when the
    // switch is refused.
    EXPECT_EQ(w.SavedKeyboardLayout, "00000419");
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(companion->started.isEmpty());
    EXPECT_EQ(StoreBytes(), store);
}

TEST_F(GuideTest, TheBatchQuestionKeepsOrEmptiesExactlyTheBatchFolder)
{
    struct Case {
        ui::MsgResult answer;
        bool runs;
    };
    // Cancel must leave the folder as it was and skip the script; OK empties it and runs the
    // guide.
    for (const Case c : {Case{ui::MsgResult::Cancel, false}, {ui::MsgResult::OK, true}}) {
        SCOPED_TRACE(int(c.answer));
        TrimAndRotate& w = Start();
        // An empty register still counts.
        WriteFile(QStringLiteral("Photos/Pictreg.str"), {});
        // Blocks are recognised by their extension without regard to case, so .stp and .STP both
        // go. The camera's picture and the .stpx file stay, since a longer extension that merely
        // begins alike is no match.
        WriteFile(QStringLiteral("Photos/A0000001.stp"), "block");
        WriteFile(QStringLiteral("Photos/B0000002.STP"), "block");
        WriteFile(QStringLiteral("Photos/VantorelTmp.jpg"), "camera");
        WriteFile(QStringLiteral("Photos/notes.stpx"), "other");
        int runs = 0;
        w.PlayGuideScript = [&] { ++runs; };
        prompts->ExpectMessage(c.answer, QStringLiteral("В папке пакетной печати обнаружены фотографии. В случае "
                                                        "запуска Гида они будут уничтожены.\rПродолжить?"));
        if (c.runs) ExpectFinalNo();
        // The log goes on growing over both rounds, so the question of this round is found by the
        // length the log had before the call.
        const std::size_t first = prompts->Log().size();
        w.TutorStep1();
        ASSERT_GT(prompts->Log().size(), first);
        EXPECT_EQ(prompts->Log()[first].buttons, ui::MsgButtons::OKCancel);
        EXPECT_EQ(prompts->Log()[first].icon, ui::MsgIcon::Information);
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        const QDir photos(programDir + QStringLiteral("/Photos"));
        // Sorting by name puts capitals before small letters, which is why notes.stpx comes last
        // in both lists.
        const QStringList left = photos.entryList(QDir::Files, QDir::Name);
        if (c.runs)
            EXPECT_EQ(left, QStringList({"VantorelTmp.jpg", "notes.stpx"}));
        else
            EXPECT_EQ(left, QStringList({"A0000001.stp", "B0000002.STP", "Pictreg.str", "VantorelTmp.jpg", "notes.stpx"}));
        // Every return after the switch puts the operator's layout back.
        EXPECT_EQ(layout->current, "00000419");
        // The window goes before the next round loads another, and the folder is removed so that
        // the second round starts from its own files.
        window.reset();
        QDir(programDir + QStringLiteral("/Photos")).removeRecursively();
    }
}

TEST_F(GuideTest, BlocksTheGuideSentToTheBatchFolderGoButOnlyWithConsent)
{
    // No register at the start: what the demonstration sends there is removed again.
    TrimAndRotate& w = Start();
    // With no register at the start there is nothing to ask about, so only the closing questions
    // are queued. The files written here belong to the demonstration, and the clean-up may take
    // them without consent.
    w.PlayGuideScript = [&] {
        WriteFile(QStringLiteral("Photos/Pictreg.str"), QByteArray(50, ' '));
        WriteFile(QStringLiteral("Photos/C0000003.stp"), "block");
    };
    ExpectFinalNo();
    w.TutorStep1();
    EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
    EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("/Photos/C0000003.stp")));
}

TEST_F(GuideTest, AnErrorBeforeTheBatchQuestionLeavesTheBatchFolderAlone)
{
    TrimAndRotate& w = Start();
    WriteFile(QStringLiteral("Photos/Pictreg.str"), QByteArray(50, ' '));
    WriteFile(QStringLiteral("Photos/A0000001.stp"), "block");
    // The error is raised at the layout switch, before the operator has been asked about the batch
    // folder. The clean-up still runs, but without that consent it must not delete the operator's
    // register and blocks.
    layout->fail = true;
    int runs = 0;
    w.PlayGuideScript = [&] { ++runs; };
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 5\r"));
    w.TutorStep1();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QFileInfo::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
    EXPECT_TRUE(QFileInfo::exists(programDir + QStringLiteral("/Photos/A0000001.stp")));
    EXPECT_TRUE(w.txtTip1->isHidden());
}

TEST_F(GuideTest, TheCleanUpReleasesOnlyAHeldButtonClosesAnOpenListAndTheHourglass)
{
    TrimAndRotate& w = Start();
    vt::test::RecordingInjector* input = UseRecordingInjector(w);
    bool press = false;
    w.PlayGuideScript = [&] {
        if (!press) return;
        // The button is pressed and not released, the list is left open and the hourglass left on,
        // as a script cut short would leave them.
        w.GuidePress();
        w.PhSizeCmb->showPopup();
        ui::SetMousePointer(ui::Pointer::Hourglass);
    };
    // The first round changes nothing and expects no "up", because releasing a button that is not
    // held would send the program a stray event. The second gives "down" from the script, then
    // "up" and "hide" from the clean-up.
    for (bool p : {false, true}) {
        SCOPED_TRACE(p);
        press = p;
        // The injector is shared by both rounds and keeps adding to its list.
        input->events.clear();
        ExpectFinalNo();
        w.TutorStep1();
        EXPECT_EQ(input->events, p ? QStringList({"down", "up", "hide"}) : QStringList({"hide"}));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }
}

// ---- Ends of the demonstration ----

struct StopCase {
    // The fields are filled by position, so their order is part of the table. The test calls
    // arrange before the run, script inside it, messages just before it and check after it. A null
    // arrange, script or check is skipped; messages is called without a test and has to be given.
    const char* name;
    // Before the call: what the case needs.
    std::function<void(GuideTest&, TrimAndRotate&)> arrange;
    // The script in place of the real one.
    std::function<void(GuideTest&, TrimAndRotate&)> script;
    // The messages it ends with.
    std::function<void(vt::test::ScriptedPrompter&)> messages;
    std::function<void(GuideTest&, TrimAndRotate&)> check;
    // When true, the test loads the sample, tilts it, sends a block to the batch folder and holds
    // the mouse button down before it calls the script. Cases whose script must not be reached
    // have no use for it.
    bool loadsPhoto = true;
    // False where the store file may rightly differ afterwards: when the exit saves the settings,
    // or when the kept profiles are still waiting for the next start-up.
    bool storeUnchanged = true;
};

// GoogleTest finds this by the argument's type and uses it to name the case in its messages;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class GuideStops : public GuideTest, public ::testing::WithParamInterface<StopCase> {};

namespace {

void ExpectAborted(vt::test::ScriptedPrompter& p) { p.ExpectMessage(ui::MsgResult::OK, kAborted); }
void ExpectFailed(vt::test::ScriptedPrompter& p) { p.ExpectMessage(ui::MsgResult::OK, kFailed); }

// The list is built before a test object exists, so the functions in it receive the fixture and
// the window as arguments and capture neither from here.
std::vector<StopCase> StopCases()
{
    std::vector<StopCase> cases;
    cases.push_back({"CompleteRun", nullptr, nullptr,
                     [](vt::test::ScriptedPrompter& p) {
                         // These repeat ExpectFinalNo, which is a method of the fixture, while
                         // this function is given the prompter alone.
                         p.ExpectMessage(ui::MsgResult::No, QStringLiteral("Хотите посмотреть еще раз?"));
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы можете сами попробовать"));
                     },
                     nullptr});
    cases.push_back({"CtrlEndAtTheFortiethLetter",
                     [](GuideTest& t, TrimAndRotate& w) {
                         // The hook runs at each yield of the virtual clock. The flag makes it
                         // post once, and the lambda is mutable so that its own copy of the flag
                         // can change.
                         t.clock->OnYield = [&w, sent = false]() mutable {
                             if (!sent && w.txtTip->toPlainText().size() == 40) {
                                 sent = true;
                                 GuideTest::PostStopKey(&w);
                             }
                         };
                     },
                     [](GuideTest&, TrimAndRotate& w) {
                         // Seventy letters leave plenty of text to come after the fortieth, so the
                         // length tells a stopped tip from a finished one.
                         w.GuideTip(QString(70, QChar(u'ж')), 495);
                     },
                     ExpectAborted,
                     [](GuideTest&, TrimAndRotate& w) {
                         // The key is handled in the yield after letter 41; letter 42's check ends it.
                         EXPECT_EQ(w.txtTip->toPlainText().size(), 42);
                         EXPECT_EQ(ws::Height(w.txtTip), 495);
                     }});
    cases.push_back({"CtrlEndInAPause",
                     [](GuideTest& t, TrimAndRotate& w) {
                         // The key is posted as soon as the virtual time reaches two seconds of
                         // the five asked for. Had the pause looked at the stop flag only at its
                         // end, the clock would show 5.
                         t.clock->OnSleep = [&t, &w, sent = false](int) mutable {
                             if (!sent && t.clock->Now() >= 2.0) {
                                 sent = true;
                                 GuideTest::PostStopKey(&w);
                             }
                         };
                     },
                     [](GuideTest&, TrimAndRotate& w) { w.GuidePause(5); },
                     ExpectAborted,
                     [](GuideTest& t, TrimAndRotate&) {
                         // Asked for at the end of the second second, seen after it.
                         EXPECT_DOUBLE_EQ(t.clock->Now(), 2.0);
                     }});
    cases.push_back({"CtrlEndMidGlide",
                     [](GuideTest& t, TrimAndRotate& w) {
                         t.clock->OnYield = [&t, &w]() {
                             // The count passes 30 once, so no flag is needed here to keep the key
                             // from being posted again.
                             if (t.clock->Yields() == 30) GuideTest::PostStopKey(&w);
                         };
                     },
                     [](GuideTest&, TrimAndRotate& w) {
                         // The cursor starts on one button and glides to another, so there is a
                         // stretch to be stopped on. A glide that ran to its end would leave it at
                         // the centre of PrintBtn.
                         w.GuidePutCursor(w.GuideCentre(w.ShootBtn));
                         w.GuideGlideTo(w.GuideCentre(w.PrintBtn), 2, 3);
                     },
                     ExpectAborted,
                     [](GuideTest& t, TrimAndRotate& w) {
                         EXPECT_NE(t.injector->CursorPos(), w.GuideCentre(w.PrintBtn));
                     }});
    cases.push_back({"CtrlEndAmongSliderKeysInAnotherWindow",
                     [](GuideTest& t, TrimAndRotate&) {
                         QSlider* slider = nullptr;
                         t.extraWindows.push_back(MakeAdjustWindow(&slider));
                         QWidget* adjust = t.extraWindows.back();
                         // The slider and the window are captured by value, since the local
                         // pointers are gone when arrange returns and the hook runs much later,
                         // during the script.
                         t.clock->OnYield = [slider, adjust, sent = false]() mutable {
                             if (!sent && slider->value() == 5) {
                                 sent = true;
                                 // The key goes to the other window and not to the workspace:
                                 // stopping has to work wherever the operator's focus is.
                                 GuideTest::PostStopKey(adjust);
                             }
                         };
                     },
                     [](GuideTest&, TrimAndRotate& w) {
                         w.GuideRunning = false;  // the adjust button clears it when it opens its window
                         w.GuideMoveSlider(1, 30);
                     },
                     ExpectAborted,
                     [](GuideTest& t, TrimAndRotate&) {
                         const auto* slider = t.extraWindows.front()->findChild<QSlider*>(QStringLiteral("Slider(1)"));
                         // The stop is posted at 5 and handled a little later, so one more step
                         // may get through. A value near the 30 asked for would mean that the keys
                         // went on after the stop.
                         EXPECT_GE(slider->value(), 5);
                         EXPECT_LE(slider->value(), 6);
                     }});
    // The photo is not loaded for this case, since the script waits for one. The ninety seconds
    // pass on the virtual clock, and the wait must give up just after them, within 0.2 of a
    // second, with the general failure message.
    cases.push_back({"NoPhotoWithinNinetySeconds", nullptr,
                     [](GuideTest& t, TrimAndRotate& w) { w.GuideWaitForPhoto(t.clock->Now()); }, ExpectFailed,
                     [](GuideTest& t, TrimAndRotate&) {
                         EXPECT_GT(t.clock->Now(), 90.0);
                         EXPECT_LT(t.clock->Now(), 90.2);
                     },
                     false});
    cases.push_back({"KeyboardRecheckFails", nullptr,
                     [](GuideTest& t, TrimAndRotate& w) {
                         // The layout is set back as if it had been changed during the run, and
                         // the fake then refuses the switch. The recheck has to leave the script
                         // at once, so the line after it must not be reached.
                         t.layout->current = QStringLiteral("00000419");
                         t.layout->refuse = true;
                         w.GuideKeyboardRecheck();
                         ADD_FAILURE() << "the script went on";
                     },
                     [](vt::test::ScriptedPrompter& p) {
                         // The critical message alone, no error message.
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("В данной системе Гид работать не будет."));
                     },
                     [](GuideTest&, TrimAndRotate& w) { EXPECT_EQ(w.SavedKeyboardLayout, "00000419"); }});
    cases.push_back({"AnotherActiveWindow", nullptr,
                     [](GuideTest&, TrimAndRotate& w) { w.GuideCheckActiveWindow(QStringLiteral("frmEditor")); },
                     ExpectFailed, nullptr});
    cases.push_back({"AnotherFocusedControl", nullptr,
                     [](GuideTest&, TrimAndRotate& w) {
                         // The first two checks must pass, with the right window and the right
                         // control. Then the focus moves to a button, and the same check on the
                         // list ends the script.
                         w.GuideCheckActiveWindow(QStringLiteral("TrimAndRotate"));
                         w.PhSizeCmb->setFocus();
                         w.GuideCheckFocus(w.PhSizeCmb);
                         w.ShootBtn->setFocus();
                         w.GuideCheckFocus(w.PhSizeCmb);
                     },
                     ExpectFailed, nullptr});
    // The companion starts before the script does, so its failure must end the run with the script
    // not called and everything put back.
    cases.push_back({"CompanionCannotStart", [](GuideTest& t, TrimAndRotate&) { t.companion->fail = true; },
                     [](GuideTest&, TrimAndRotate&) { ADD_FAILURE() << "the script ran"; },
                     [](vt::test::ScriptedPrompter& p) {
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 5\rНедопустимый вызов процедуры или недопустимый аргумент"));
                     },
                     nullptr, false});
    cases.push_back({"CompanionCannotOpenTheFile",
                     [](GuideTest& t, TrimAndRotate&) {
                         // The fake is told to fail by its argument. The start with an empty one
                         // goes through, so the run gets as far as the script; the later start
                         // with "\OF" raises the error there.
                         t.companion->onStart = [&t](const QString& arg) { t.companion->fail = !arg.isEmpty(); };
                     },
                     [](GuideTest&, TrimAndRotate& w) { w.GuideStartCompanion(QStringLiteral("\\OF")); },
                     [](vt::test::ScriptedPrompter& p) { p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 5\r")); },
                     nullptr});
    cases.push_back({"BatchFolderCannotBeEmptied",
                     [](GuideTest& t, TrimAndRotate&) {
                         t.WriteFile(QStringLiteral("Photos/Pictreg.str"), {});
                         // This creates a folder whose name looks like a block's. It matches what
                         // is to be deleted but cannot be removed as a file, so emptying the
                         // folder ends with error 75 after the operator has agreed.
                         t.WriteFile(QStringLiteral("Photos/D0000004.stp/inside"), "a folder in a block's place");
                     },
                     [](GuideTest&, TrimAndRotate&) { ADD_FAILURE() << "the script ran"; },
                     [](vt::test::ScriptedPrompter& p) {
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Продолжить?"));
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 75\rОшибка доступа к пути или файлу"));
                     },
                     nullptr, false});
    cases.push_back({"SettingsCannotBeWritten",
                     [](GuideTest& t, TrimAndRotate&) {
                         // From the companion's start on, the store is out of reach.
                         t.WriteFile(QStringLiteral("blocked"), "a file where a folder should be");
                         // The store is moved below a plain file, where no folder can be created.
                         // The kept profiles were written before the companion's start and stay in
                         // the old store; the first write after it fails, and so can the
                         // clean-up's own writes.
                         t.companion->onStart = [&t](const QString&) {
                             settings::SetStoreFolder(t.programDir + QStringLiteral("/blocked/store"));
                         };
                     },
                     [](GuideTest&, TrimAndRotate&) { ADD_FAILURE() << "the script ran"; },
                     [](vt::test::ScriptedPrompter& p) {
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 75\r"));
                     },
                     nullptr, false, false});
    cases.push_back({"WindowClosed", nullptr,
                     [](GuideTest&, TrimAndRotate& w) {
                         // A close during the run is turned down for the moment and asks for a
                         // stop, which is why the window is still visible and the pause ends
                         // early. The close itself waits until the guide has put everything back.
                         w.close();
                         EXPECT_TRUE(w.isVisible());
                         w.GuidePause(3);
                     },
                     [](vt::test::ScriptedPrompter& p) {
                         ExpectAborted(p);
                         // The program's own question about leaving comes after the guide's
                         // message, because the close is repeated once the run is over.
                         p.ExpectMessage(ui::MsgResult::OK, QStringLiteral("Завершить работу?"));
                     },
                     [](GuideTest& t, TrimAndRotate&) {
                         // Zero at this point shows that the run returned to its caller before the
                         // program ended. The saved values that follow prove the order: an exit
                         // before the clean-up would have stored the guide's settings.
                         EXPECT_EQ(t.programEnded, 0);
                         QApplication::processEvents();  // the close comes again
                         EXPECT_EQ(t.programEnded, 1);
                         // The values saved at the exit are the operator's own.
                         EXPECT_EQ(t.Stored("SelectedImParamName"), "Свой");
                         EXPECT_EQ(t.Stored("FIXROTATE"), "1");
                         EXPECT_EQ(t.Stored("pColorMode"), "0");
                         EXPECT_EQ(t.Stored("OpenPhotoFolder"), "/photos/mine");
                         EXPECT_EQ(t.Stored("FormatInd"), "1");
                         EXPECT_EQ(t.Stored("AimFrameMem"), "-1");
                     },
                     true, false});
    return cases;
}

}  // namespace

TEST_P(GuideStops, EveryEndPutsBackWhatTheGuideChanged)
{
    const StopCase& c = GetParam();
    TrimAndRotate& w = Start();
    // The chosen format brings its own colour mode, quantity and shape: the operator's
    // black-and-white work, quantity and shape come after it.
    w.PhSizeCmb->setCurrentIndex(1);
    w.PhQtySlider->setValue(7);
    w.SelectShapeOption(5);
    // These values differ from the ones the guide sets, such as offsets of 170 and colour mode on,
    // so a setting that is not put back cannot pass unnoticed.
    gFixRotate = 1;
    gColorMode = false;
    gOpenPhotoFolder = QStringLiteral("/photos/mine");
    gOpenPhotoFrom = QStringLiteral("3");
    gPrintToFile = false;
    gOptimizePrint = false;
    gPhOffsetLeft = 300;
    gPhOffsetTop = 400;
    w.mnuViewFrameMem->setChecked(true);
    w.RotateSlider->setValue(2);  // the operator's tilt, photo or not
    // Taken when the operator's values are complete and before arrange and the run can touch them.
    const Snapshot before;
    if (c.arrange) c.arrange(*this, w);
    const QByteArray store = StoreBytes();
    QStringList backupDuringRun;
    w.PlayGuideScript = [&] {
        // Read from inside the run, because the section is gone after it. The list stays empty
        // when the script is not reached.
        for (const auto& [key, value] : settings::GetAllSettings(gAppName, QStringLiteral("GuideBackup")))
            backupDuringRun << key + QLatin1Char('=') + value;
        if (c.loadsPhoto) {
            LoadFile(w, programDir + QStringLiteral("/SampPhot/Obrazec.bmp"));
            // The script tilts the photo by a degree and sends a block to the batch folder,
            // which switches batch printing on.
            w.RotateSlider->setValue(1);
            w.btnAccum_Click();
            EXPECT_TRUE(w.BatchMode);
            EXPECT_TRUE(w.btnShowAccum->isEnabled());
            // The button is pressed over the photo and left down, so the clean-up has a drag to
            // end as well as a photo, a tilt and a batch block to clear away.
            w.GuidePutCursor(w.GuideCentre(w.LeadDispl));
            w.GuidePress();
        }
        if (c.script) c.script(*this, w);
    };
    c.messages(*prompts);
    // One case moves the store during the run. The folder is set back before the checks, or they
    // would read the wrong store.
    const QString storeFolder = settings::StoreFolder();
    w.TutorStep1();
    settings::SetStoreFolder(storeFolder);

    // The case's own check comes before the common ones. For the closed window it handles the
    // repeated close first, so the state compared below is the one after the exit.
    if (c.check) c.check(*this, w);
    if (QString(c.name) == QStringLiteral("SettingsCannotBeWritten")) {
        // The profiles never left the store; their kept copy waits there for the next
        // start-up, which puts them back and forgets it.
        EXPECT_FALSE(settings::GetAllSettings(gAppName, QStringLiteral("GuideBackup")).empty());
        RestoreGuideBackup();
        // Once the start-up's restore has removed the kept copy, the file must again match the
        // bytes taken before the run.
        EXPECT_EQ(StoreBytes(), store);
    }
    if (c.storeUnchanged) {
        EXPECT_EQ(StoreBytes(), store);
    }
    if (!backupDuringRun.isEmpty()) {
        // The kept texts are the two profiles SetUp stored, not the values the demonstration puts
        // in their place.
        EXPECT_EQ(backupDuringRun, QStringList({"ТЕКУЩИЕ=5s-3s0s0s0s0s0s0s0s", "ТЕКУЩИЕ-ЧБ=0s0s0s0s0s0s0s0s7s"}));
    }
    ExpectPutBack(w);
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_TRUE(w.mnuViewFrameMem->isChecked());
    // Format 1, quantity 7 and shape 5, as chosen at the top of the test.
    vt::test::ExpectToolBarChoice(w, 1, 7, 5);
    // The box and the setting are opposites: it is ticked when gOptimizePrint is false.
    EXPECT_FALSE(w.chkAllowPhRotate->isChecked() == gOptimizePrint);
    ExpectPrintMode(w, false);
    // The tilt is not among the things put back: the operator's 2 and the script's 1 both give way
    // to 0, as no photo is left to be tilted.
    EXPECT_EQ(w.RotateSlider->value(), 0);
    EXPECT_EQ(w.lblRotValue->text(), "0");
}

// GoogleTest builds the test's name from this, so a case name has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StopPoints, GuideStops, ::testing::ValuesIn(StopCases()),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- Repetition, restored state, re-entry ----

// Batch printing chosen by the operator before the run (over an empty batch folder) is in
// force again after it, as single printing is.
TEST_F(GuideTest, BatchPrintingComesBackAsItWasBeforeTheRun)
{
    // Both starting values are tried, since the script leaves batch printing on: a clean-up that
    // just switched it off would pass the second round and fail the first.
    for (const bool batch : {true, false}) {
        SCOPED_TRACE(batch);
        TrimAndRotate& w = Start();
        w.chkMultiPrint->setChecked(batch);
        ExpectPrintMode(w, batch);
        w.PlayGuideScript = [&] {
            LoadFile(w, programDir + QStringLiteral("/SampPhot/Obrazec.bmp"));
            w.btnAccum_Click();
            w.chkMultiPrint->setChecked(true);
        };
        ExpectFinalNo();
        w.TutorStep1();
        ExpectPrintMode(w, batch);
        // The block sent by the script is gone again, so the operator's batch mode comes back over
        // an empty folder.
        EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
        window.reset();
    }
}

TEST_F(GuideTest, YesRunsAgainWithoutTheStartQuestionsAndKeepsTheFirstFormat)
{
    TrimAndRotate& w = Start();
    w.PhSizeCmb->setCurrentIndex(1);
    // An empty register is enough to bring up the batch question, which has to come once although
    // the script runs twice.
    WriteFile(QStringLiteral("Photos/Pictreg.str"), {});
    int runs = 0;
    QList<int> formatAtStart;
    w.PlayGuideScript = [&] {
        ++runs;
        formatAtStart << w.PhSizeCmb->currentIndex();
        EXPECT_FALSE(w.txtTip->isHidden());
        EXPECT_TRUE(w.GuideRunning);
        w.GuideRunning = false;  // as the adjust button leaves it
        // The first pass ends on format 0 and the second must still begin on 2, so the preparation
        // is done anew for each pass. Afterwards the list must be back at 1, the operator's choice
        // before the first pass and not what was found at the start of the second.
        w.PhSizeCmb->setCurrentIndex(0);  // the script chooses other formats
    };
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Продолжить?"));
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Хотите посмотреть еще раз?"));
    ExpectFinalNo();
    w.TutorStep1();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(formatAtStart, QList<int>({2, 2}));
    EXPECT_EQ(companion->started, QStringList({QString()}));
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 1);
    // Entry 0 of the log is the batch question, so entry 1 is the closing question of the first
    // pass.
    const QString final = prompts->Log()[1].text;
    EXPECT_TRUE(final.startsWith("Сеанс работы гида закончен.\r\rКроме того, в программе:\r"));
    EXPECT_TRUE(final.endsWith("Для вызова справки закройте зто окно и нажмите клавишу F1.\r\r\rХотите посмотреть еще раз?"));
    EXPECT_EQ(prompts->Log()[1].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(prompts->Log()[1].icon, ui::MsgIcon::Information);
    EXPECT_EQ(prompts->Log().back().text, "Вы можете сами попробовать подготовить фотографии к печати.\r"
                                          "Начните с открытия файла нажав кнопку в левой верхней углу");
}

TEST_F(GuideTest, DuringTheRunTheDemonstrationSettingsAreInForce)
{
    TrimAndRotate& w = Start();
    // The operator's values are set to the opposite of the demonstration's here, so both the
    // change and the return can be seen.
    gColorMode = false;
    gAimingFrameType = QStringLiteral("0");
    w.mnuViewFrameMem->setChecked(true);
    // A fractional scale shows that the guide works with whole twips: 12.4 becomes 12 in
    // GuideTwipsY.
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 12.4});
    bool checked = false;
    w.PlayGuideScript = [&] {
        checked = true;
        ExpectColourModeShown(w, true);
        EXPECT_EQ(gAimingFrameType, "1");
        EXPECT_FALSE(w.mnuViewFrameMem->isChecked());
        EXPECT_TRUE(gPrintToFile);
        EXPECT_EQ(gPhOffsetLeft, 170);
        EXPECT_EQ(gPhOffsetTop, 170);
        EXPECT_EQ(gPageParams.PaperWidth, 5953);
        EXPECT_EQ(gPageParams.PaperHeight, 16838);
        EXPECT_EQ(gPageParams.SpaceHor, 57);
        EXPECT_EQ(gPageParams.BlockSpace, 285);
        EXPECT_EQ(gOpenPhotoFrom, "0");
        EXPECT_EQ(gOpenPhotoFolder, programDir + "/SampPhot");
        EXPECT_TRUE(gOptimizePrint);
        EXPECT_FALSE(w.chkAllowPhRotate->isChecked());
        EXPECT_EQ(gFixRotate, 0);
        EXPECT_EQ(Profile(kCurrentProfile), "0s200s0s0s0s0s0s0s0s");
        EXPECT_EQ(Profile(kCurrentProfileBW), "0s0s0s0s0s0s0s0s0s");
        EXPECT_EQ(w.AdjustNameList->currentText(), kCurrentProfile);
        EXPECT_EQ(w.PhSizeCmb->currentIndex(), 2);
        EXPECT_EQ(w.TipBlinkColour, 0x00FFFF);
        EXPECT_EQ(w.Timer1->interval(), 1000);
        EXPECT_TRUE(w.Timer1->isActive());
        EXPECT_EQ(ws::Height(w.txtTip), 255);
        EXPECT_EQ(w.CursorStepDelay, 3);
        EXPECT_EQ(w.GuideTwipsX, 15);
        EXPECT_EQ(w.GuideTwipsY, 12);
        EXPECT_EQ(layout->current, "00000409");
        EXPECT_EQ(w.SavedKeyboardLayout, "00000419");
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    };
    ExpectFinalNo();
    w.TutorStep1();
    // The injected scale is shared by the whole process, so the even one is put back for what
    // follows.
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
    // Without this the expectations inside the script would pass silently if it were not called.
    EXPECT_TRUE(checked);
    // Afterwards the switch, the menus and the list follow the operator's values again.
    ExpectColourModeShown(w, false);
    EXPECT_EQ(gAimingFrameType, "0");
    EXPECT_TRUE(w.mnuViewFrameSimple->isChecked());
    EXPECT_FALSE(w.mnuViewFrameOval->isChecked());
    EXPECT_TRUE(w.mnuViewFrameMem->isChecked());
    QStringList listed;
    for (int i = 0; i < w.AdjustNameList->count(); ++i) listed << w.AdjustNameList->itemText(i);
    // Four profiles are stored, and the list holds the two that belong to black-and-white, which
    // is in force again.
    EXPECT_EQ(listed, QStringList({kCurrentProfileBW, "Свой-ЧБ"}));
    EXPECT_EQ(w.AdjustNameList->currentText(), "Свой-ЧБ");
    EXPECT_EQ(gSelectedImParamNameBW, "Свой-ЧБ");
}

TEST_F(GuideTest, TheZoomIsFittedAndPutBack)
{
    TrimAndRotate& w = Start();
    // The entries go up by tens, so index i stands for 10 * (i + 1) percent and index 3 for 40.
    w.cmbZoomPrv->setCurrentIndex(3);  // "40%"
    ASSERT_EQ(w.PreviewZoom, 40);
    int fitted = 0;
    w.PlayGuideScript = [&] { fitted = w.PreviewZoom; };
    ExpectFinalNo();
    w.TutorStep1();
    // What is left for the page: the width of the preview's frame less a margin of 120 and the
    // scroll bar.
    const long visible = long(vt::RoundHalfEven(ws::Width(w.frPrvBack) - 120.0 - ws::Width(w.VScroll)));
    // The index is turned back into a percentage in the same way. The width 5953 is that of the
    // demonstration's paper, which at 40%, for example, takes up about 2381.
    EXPECT_EQ(fitted, 10 * (vt::guide::FittedZoomIndex(5953, visible, 100, 10) + 1));
    EXPECT_LT(5953.0 * fitted / 100, visible);
    EXPECT_EQ(w.PreviewZoom, 40);
    EXPECT_EQ(w.cmbZoomPrv->currentText(), "40%");
    EXPECT_EQ(gPrvZoom, "40%");
}

TEST_F(GuideTest, NoSecondDemonstrationInsideTheRunningOne)
{
    TrimAndRotate& w = Start();
    int runs = 0, prompted = 0;
    ui::ModalDriverScope driver([&](QWidget*) { ++prompted; });
    w.PlayGuideScript = [&] {
        ++runs;
        EXPECT_TRUE(w.GuideCallActive());
        // Both ways in are tried from inside the run. They must return at once, the menu without
        // even showing the prompt; otherwise the script would call itself again and again. One set
        // of closing questions is queued, for the outer run.
        w.TutorStep1();
        w.mnuOptionsStartGuide_Click();
    };
    ExpectFinalNo();
    w.TutorStep1();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(prompted, 0);
    EXPECT_EQ(companion->started.size(), 1);
}

TEST_F(GuideTest, StopKeysWorkInEveryWindowOnlyDuringTheCallAndStillArrive)
{
    TrimAndRotate& w = Start();
    QSlider* slider = nullptr;
    extraWindows.push_back(MakeAdjustWindow(&slider));
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        bool stops;
    };
    // Ctrl+End stops the guide even with Shift held as well, while End alone does not. Delete
    // needs both Ctrl and Alt.
    const Key keys[] = {{Qt::Key_End, Qt::NoModifier, false},
                        {Qt::Key_Delete, Qt::ControlModifier, false},
                        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, true},
                        {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, true}};
    std::vector<bool> stopped;
    w.PlayGuideScript = [&] {
        for (const Key& k : keys) {
            w.GuideStopRequested = false;
            QKeyEvent e(QEvent::KeyPress, k.key, k.mods);
            // Sent straight to the slider and handled before the call returns, so the flag can be
            // read on the next line.
            QApplication::sendEvent(slider, &e);
            stopped.push_back(w.GuideStopRequested);
        }
        // The flag is cleared once more and then raised by the last Ctrl+End, which is left
        // standing. The run therefore ends with the message of an abort and not with the closing
        // questions.
        w.GuideStopRequested = false;
        slider->setValue(50);
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(slider, &end);
        EXPECT_EQ(slider->value(), 100);  // the slider still took its key
    };
    ExpectAborted(*prompts);
    w.TutorStep1();
    EXPECT_EQ(stopped, std::vector<bool>({false, false, true, true}));
    // Outside the call another window's keys are its own.
    w.GuideStopRequested = false;
    // The run is over, so the same key in the same window must no longer set the flag.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(slider, &e);
    EXPECT_FALSE(w.GuideStopRequested);
}

TEST_F(GuideTest, ScriptHooksAreCalledInTheCleanUp)
{
    TrimAndRotate& w = Start();
    QStringList calls;
    w.ClearEditorGuideMode = [&] { calls << "editor"; };
    w.CloseGuideWindows = [&] {
        calls << "windows";
        // Raised in the last of the two hooks, in both passes. The state checked at the end shows
        // that the rest of the clean-up was still done.
        vt::RaiseError(5);  // a failing step of the clean-up does not stop the others
    };
    w.PlayGuideScript = [&] { calls << "script"; };
    // Yes to the first question gives a second pass, and the expected calls show that the clean-up
    // follows each pass and not just the last.
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Хотите посмотреть еще раз?"));
    ExpectFinalNo();
    w.TutorStep1();
    EXPECT_EQ(calls, QStringList({"script", "editor", "windows", "script", "editor", "windows"}));
    ExpectPutBack(w);
}

// ---- Start-up ----

TEST_F(GuideTest, StartUpPutsKeptProfilesBack)
{
    // The store as a run that was cut off would leave it: the demonstration's profile in force and
    // the operator's two in the backup.
    settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), kCurrentProfile, QStringLiteral("0s200s0s0s0s0s0s0s0s"));
    vt::guide::WriteGuideBackup(QStringLiteral("5s-3s0s0s0s0s0s0s0s"), QStringLiteral("0s0s0s0s0s0s0s0s7s"));
    RestoreGuideBackup();
    EXPECT_EQ(Profile(kCurrentProfile), "5s-3s0s0s0s0s0s0s0s");
    EXPECT_EQ(Profile(kCurrentProfileBW), "0s0s0s0s0s0s0s0s7s");
    EXPECT_TRUE(settings::GetAllSettings(gAppName, QStringLiteral("GuideBackup")).empty());
    // Nothing kept: nothing changes.
    const QByteArray store = StoreBytes();
    // The second call finds no backup, so it must not take the missing texts for damaged ones and
    // write zero profiles.
    RestoreGuideBackup();
    EXPECT_EQ(StoreBytes(), store);
}


// The demonstration script played through the real windows: the whole run stage by stage,
// and the branches where it skips a step, stops or fails.

#include "ScriptFixture.h"
#include "ToolBarChoice.h"

#include "correction/ImageAdjustment.h"
#include "print/BatchRegister.h"
#include "workspace/FrameDrag.h"

#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QTest>

#include <set>

namespace {

const QString kAborted = QStringLiteral("Работа демонстрационного гида прервана пользователем");
const QString kFailed = QStringLiteral("Ошибка выполнения одной из процедур демонстрационного гида");

QByteArray FileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Pixels of the costume's colour in a picture.
int SuitPixels(const QImage& img)
{
    int n = 0;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) n += (rgb.pixel(x, y) & 0xFFFFFF) == (kSuitColour & 0xFFFFFF);
    return n;
}

// Where a block shows on the paper. A drop places it on whole pixels of the preview, so a
// block brought back may differ from its laid-out place by less than a pixel in twips.
QPoint Place(const QWidget* block) { return block->geometry().topLeft(); }

vt::workspace::FrameRect FrameOf(const TrimAndRotate& w)
{
    return {w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight};
}

}  // namespace

// What the run showed at each stage, noted as the stages begin.
struct StageNotes {
    bool photoAtTilt = false;
    int tiltAtFormat = -99;
    int formatAtFrame = -99;
    double displayW = 0, displayH = 0;  // the photo display while the frame is dragged
    vt::workspace::FrameRect frameAtTrim;
    bool trimmedAtEditor = false;
    bool editorShownInGuideMode = false;
    bool editorClosedAtCorrection = false;
    int suitPixelsAtCorrection = -1;
    std::optional<int> contrastAtOpening;
    int contrastStep = 0;
    int contrastAfter = -99;
    std::optional<QPoint> block4Before, block4AtBatch;  // where PhLead(4) shows
    bool block4Moved = false;  // somewhere else in between
    std::vector<vt::print::BatchPrintRecord> batchAtEnd;
    QStringList batchFilesAtEnd;
};

class ScriptRunTest : public ScriptTest {
protected:
    // Notes the state of the run as each stage begins and while the driven windows are open.
    void NoteStages(TrimAndRotate& w, StageNotes& notes)
    {
        onStage = [this, &w, &notes](int n) {
            switch (n) {
            case 2: notes.photoAtTilt = w.LeadDispl->Bitmap() != 0; break;
            case 3: notes.tiltAtFormat = w.RotateSlider->value(); break;
            case 4:
                notes.formatAtFrame = w.PhSizeCmb->currentIndex();
                notes.displayW = w.LeadDispl->Width();
                notes.displayH = w.LeadDispl->Height();
                break;
            case 8:
                notes.trimmedAtEditor = !w.SelRectExist && !w.NotFramed;
                notes.frameAtTrim = FrameOf(w);
                break;
            case 9: {
                frmEditor* e = EditorIfLoaded();
                notes.editorClosedAtCorrection = e == nullptr || !e->isVisible();
                notes.suitPixelsAtCorrection = SuitPixels(w.LeadSource->Picture().Image());
                break;
            }
            case 10:
                notes.contrastAfter = gImageAdj[1];
                if (w.PhLead.UBound() >= 4) notes.block4Before = Place(w.PhLead(4));
                break;
            case 12:
                // The drag back has been handled by now: the print tip yields in between.
                if (w.PhLead.UBound() >= 4) notes.block4AtBatch = Place(w.PhLead(4));
                break;
            case 14:
                notes.batchAtEnd = vt::print::ReadBatchRegister(std::filesystem::path(programDir.toStdString()));
                notes.batchFilesAtEnd = QDir(programDir + QStringLiteral("/Photos")).entryList({QStringLiteral("*.stp")});
                break;
            default: break;
            }
        };
        clock->OnYield = [this, &w, &notes] {
            if (!stages.empty() && stages.back() == 10 && notes.block4Before && w.PhLead.UBound() >= 4 &&
                Place(w.PhLead(4)) != *notes.block4Before)
                notes.block4Moved = true;
            if (frmEditor* e = EditorIfLoaded(); e != nullptr && e->isVisible() && e->GuideMode)
                notes.editorShownInGuideMode = true;
            if (frmAdjust* a = frmAdjust::Current(); a != nullptr && !notes.contrastAtOpening) {
                notes.contrastAtOpening = a->Slider(1)->value();
                notes.contrastStep = a->Slider(1)->singleStep();
            }
        };
    }

    // The three frame drags each left the frame where the frame-drag functions put it for
    // the same points; the resize ended just past 0.87 of the display's height.
    void ExpectFrameDrags(const StageNotes& notes)
    {
        const auto drags = log->Drags();
        ASSERT_GE(drags.size(), 3u);
        const PhotoFormatRecord& format = gPhotoFormats[0];
        const double dw = notes.displayW, dh = notes.displayH;
        const auto twipsX = [](double px) { return vt::workspace::Nearest(px * 15); };
        const auto twipsY = [](double px) { return vt::workspace::Nearest(px * 15); };
        std::vector<vt::workspace::FrameRect> expected;
        for (int k = 0; k < 3; ++k) {
            const auto& d = drags[std::size_t(k)];
            const vt::workspace::FrameRect start = d.press.frameBefore;
            const long x0 = twipsX(d.press.at.x()), y0 = twipsY(d.press.at.y());
            const long dx = twipsX(d.lastMove.at.x()) - x0, dy = twipsY(d.lastMove.at.y()) - y0;
            if (k == 1) {
                EXPECT_FALSE(d.lastMove.movesFrame);
                expected.push_back(vt::workspace::ResizedFrame(start, x0, dx, format, dw, dh).value_or(start));
            } else {
                EXPECT_TRUE(d.lastMove.movesFrame) << "drag " << k;
                expected.push_back(vt::workspace::MovedFrame(start, dx, dy, dw, dh));
            }
        }
        EXPECT_EQ(drags[1].press.frameBefore, expected[0]);
        EXPECT_EQ(drags[2].press.frameBefore, expected[1]);
        EXPECT_EQ(notes.frameAtTrim, expected[2]);
        const long target = vt::workspace::Nearest(dh * 0.87);
        EXPECT_GT(expected[1].Height, target);
        EXPECT_LT(expected[1].Height - target, 60) << "grown far past the chin line";
    }

    // Everything the program keeps is as before the run.
    struct Kept {
        std::map<QString, QString> settings;
        QByteArray counter;
    };
    Kept Keep() { return {StoredSettings(), FileHash(programDir + QStringLiteral("/Counter.str"))}; }

    void ExpectKept(const Kept& before)
    {
        std::map<QString, QString> after = StoredSettings();
        // The windows the run drove keep their own places and tool values.
        const auto own = [](const QString& key) {
            return key.startsWith(QStringLiteral("Editor")) || key.contains(QStringLiteral("frmEditor")) ||
                   key.contains(QStringLiteral("frmAdjust"));
        };
        std::erase_if(after, [&](const auto& kv) { return own(kv.first); });
        std::map<QString, QString> was = before.settings;
        std::erase_if(was, [&](const auto& kv) { return own(kv.first); });
        EXPECT_EQ(after, was);
        EXPECT_EQ(FileHash(programDir + QStringLiteral("/Counter.str")), before.counter);
        EXPECT_TRUE(QDir(programDir + QStringLiteral("/Photos")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(processes->started.isEmpty()) << processes->started.join(QLatin1Char(';')).toStdString();
        EXPECT_TRUE(printers->Jobs().empty());
    }
};

// The whole demonstration with the costume, through to the final question: every stage left
// its mark, three blocks reached the batch folder, and "Нет" leaves nothing of the run.
TEST_F(ScriptRunTest, WholeDemonstrationStageByStage)
{
    TrimAndRotate& w = Start();
    const Kept before = Keep();
    StageNotes notes;
    NoteStages(w, notes);
    ExpectSampleChosen();
    ExpectFinalNo();
    w.TutorStep1();

    EXPECT_EQ(stages.back(), 14);
    EXPECT_TRUE(notes.photoAtTilt);
    EXPECT_EQ(notes.tiltAtFormat, 1);
    EXPECT_EQ(notes.formatAtFrame, 0);
    ExpectFrameDrags(notes);
    EXPECT_TRUE(notes.trimmedAtEditor);
    EXPECT_TRUE(notes.editorShownInGuideMode);
    EXPECT_TRUE(notes.editorClosedAtCorrection);
    EXPECT_GT(notes.suitPixelsAtCorrection, 0);
    ASSERT_TRUE(notes.contrastAtOpening);
    EXPECT_EQ(notes.contrastAfter, *notes.contrastAtOpening + 30 * notes.contrastStep);
    ASSERT_TRUE(notes.block4Before);
    EXPECT_TRUE(notes.block4Moved);
    EXPECT_EQ(notes.block4AtBatch, notes.block4Before);
    // Passport (black-and-white, 4), foreign passport (colour, 2), visa (colour, 4).
    ASSERT_EQ(notes.batchAtEnd.size(), 3u);
    const long w35 = vt::workspace::Nearest(35 * 1440 / 25.4), w30 = vt::workspace::Nearest(30 * 1440 / 25.4);
    const std::tuple<long, int, int> want[] = {{w35, 4, 0}, {w35, 2, -1}, {w30, 4, -1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& r = notes.batchAtEnd[i];
        EXPECT_EQ(std::tuple(long(r.Width), int(r.Qty), int(r.IsColor)), want[i]) << "block " << i;
        EXPECT_TRUE(notes.batchFilesAtEnd.contains(r.FileName.trimmed() + QStringLiteral(".stp"), Qt::CaseInsensitive));
    }
    ExpectNothingOfTheGuideLeft(w);
    ExpectKept(before);
}

// Without the costume picture the editor is opened and closed with OK and the run goes on to
// the end; every other stage plays as in the whole demonstration.
TEST_F(ScriptRunTest, WithoutCostumeTheEditorIsOnlyOpenedAndAccepted)
{
    QFile::remove(programDir + QStringLiteral("/Dress/Suit4.bmp"));
    TrimAndRotate& w = Start();
    const Kept before = Keep();
    StageNotes notes;
    NoteStages(w, notes);
    ExpectSampleChosen();
    ExpectFinalNo();
    w.TutorStep1();

    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(notes.photoAtTilt);
    EXPECT_EQ(notes.tiltAtFormat, 1);
    EXPECT_EQ(notes.formatAtFrame, 0);
    ExpectFrameDrags(notes);
    EXPECT_TRUE(notes.trimmedAtEditor);
    EXPECT_TRUE(notes.editorShownInGuideMode);
    EXPECT_TRUE(notes.editorClosedAtCorrection);
    EXPECT_EQ(notes.suitPixelsAtCorrection, 0);
    ASSERT_TRUE(notes.contrastAtOpening);
    EXPECT_EQ(notes.contrastAfter, *notes.contrastAtOpening + 30 * notes.contrastStep);
    ASSERT_TRUE(notes.block4Before);
    EXPECT_TRUE(notes.block4Moved);
    EXPECT_EQ(notes.block4AtBatch, notes.block4Before);
    ExpectNothingOfTheGuideLeft(w);
    ExpectKept(before);
}

// A sheet of fewer than four blocks: no photo is dragged on the paper.
TEST_F(ScriptRunTest, FewerThanFourBlocksAreNotDragged)
{
    gPhotoFormats[0].Qty = 2;
    QFile::remove(programDir + QStringLiteral("/Dress/Suit4.bmp"));  // the run is stopped after the print tip
    TrimAndRotate& w = Start();
    std::vector<QEvent::Type> paperPresses;
    int blocks = -1;
    onStage = [&](int n) {
        if (n == 10) blocks = w.PhLead.UBound();
        if (n == 11) w.GuideStopRequested = true;
    };
    struct PaperLog : QObject {
        std::vector<QEvent::Type>* seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress && o->objectName().startsWith(QStringLiteral("PhLead")))
                seen->push_back(e->type());
            return false;
        }
    } paper;
    paper.seen = &paperPresses;
    qApp->installEventFilter(&paper);
    ExpectSampleChosen();
    prompts->ExpectMessage(ui::MsgResult::OK, kAborted);
    w.TutorStep1();
    qApp->removeEventFilter(&paper);
    EXPECT_LT(blocks, 4);
    EXPECT_GE(blocks, 1);
    EXPECT_TRUE(paperPresses.empty());
    ExpectNothingOfTheGuideLeft(w);
}

// A screen whose twips per pixel differ between the axes: horizontal positions use tpx and
// vertical ones tpy. Checked on the frame's first move, recorded on its way to the windows.
TEST_F(ScriptRunTest, UnequalTwipsPerPixelUseEachAxisOwn)
{
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 12});
    TrimAndRotate& w = Start();
    auto recorder = std::make_shared<vt::test::RecordingInjector>(input);
    recorder->pos = input->CursorPos();
    w.GuideRt().Input = recorder;
    vt::workspace::FrameRect frameAtPress;
    double displayW = 0, displayH = 0;
    QRect display;
    std::size_t pressesBefore = 0;
    onStage = [&](int n) {
        if (n == 4) {
            pressesBefore = recorder->presses.size();
            display = w.GuideRt().Names->ScreenRect(w.LeadDispl);
            displayW = w.LeadDispl->Width();
            displayH = w.LeadDispl->Height();
            frameAtPress = FrameOf(w);
        }
        if (n == 5) w.GuideStopRequested = true;
    };
    ExpectSampleChosen();
    prompts->ExpectMessage(ui::MsgResult::OK, kAborted);
    w.TutorStep1();

    ASSERT_EQ(recorder->presses.size(), pressesBefore + 1);
    ASSERT_EQ(recorder->releases.size(), pressesBefore + 1);
    const vt::workspace::FrameRect& f = frameAtPress;
    const auto round = [](double v) { return int(vt::workspace::Nearest(v)); };
    EXPECT_EQ(recorder->presses.back(), QPoint(display.left() + round((f.Left + f.Width / 2.0) / 15),
                                               display.top() + round((f.Top + f.Height / 5.0) / 12)));
    EXPECT_EQ(recorder->releases.back(),
              QPoint(display.left() + round(0.5 * displayW / 15),
                     display.top() + round(0.396 * display.height() - 0.163 * f.Height / 12)));
    EXPECT_GT(displayH, 0);
    ExpectNothingOfTheGuideLeft(w);
}

namespace {

// Copies of the current photo laid out on the single-print sheets.
int LaidOutCopies(const TrimAndRotate& w)
{
    int copies = 0;
    for (std::size_t s = 1; s < w.Layout.SingleSheets.size(); ++s)
        for (std::size_t b = 1; b < w.Layout.SingleSheets[s].Blocks.size(); ++b)
            for (std::size_t i = 1; i < w.Layout.SingleSheets[s].Blocks[b].Items.size(); ++i)
                copies += !w.Layout.SingleSheets[s].Blocks[b].Items[i].IsSignature;
    return copies;
}

}  // namespace

// Stopped at the start of a stage (0: the complete run answered "Нет"), the demonstration
// leaves the operator's format, quantity and frame shape in force, although it chose three
// formats of other quantities and shapes; the next photo is laid out with them.
class ScriptEndTest : public ScriptRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScriptEndTest, TheOperatorsFormatQuantityAndShapeComeBack)
{
    const int stopAt = GetParam();
    gPhotoFormats[0].Shape = 3;
    gPhotoFormats[1].Shape = 1;
    gPhotoFormats[2].Shape = 4;
    TrimAndRotate& w = Start();
    w.PhSizeCmb->setCurrentIndex(1);
    w.PhQtySlider->setValue(7);
    w.SelectShapeOption(5);
    const bool colour = gColorMode;
    onStage = [&](int n) {
        if (n == stopAt) w.GuideStopRequested = true;
    };
    if (stopAt != 1) ExpectSampleChosen();
    if (stopAt == 0)
        ExpectFinalNo();
    else
        prompts->ExpectMessage(ui::MsgResult::OK, kAborted);
    w.TutorStep1();

    ASSERT_EQ(stages.back(), stopAt == 0 ? 14 : stopAt);
    vt::test::ExpectToolBarChoice(w, 1, 7, 5);
    EXPECT_EQ(gColorMode, colour);
    ExpectNothingOfTheGuideLeft(w);

    LoadFile(w, programDir + QStringLiteral("/SampPhot/Obrazec.bmp"));
    w.btnCut_Click();
    EXPECT_EQ(LaidOutCopies(w), 7);
    EXPECT_EQ(gShapeType, 5);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, ScriptEndTest, ::testing::Range(0, 14),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("CompleteRun")
                                                    : "StopAtStage" + std::to_string(info.param);
                         });

// No photo ever comes: after 90 seconds the run ends with 20618 and puts everything back.
TEST_F(ScriptRunTest, NoPhotoEndsAfterNinetySeconds)
{
    TrimAndRotate& w = Start();
    auto idle = std::make_shared<vt::test::FakeCompanion>();
    w.GuideRt().Companion = idle;
    prompts->ExpectMessage(ui::MsgResult::OK, kFailed);
    w.TutorStep1();
    const double endedAt = clock->Now();
    EXPECT_EQ(stages, std::vector<int>{1});
    EXPECT_EQ(idle->started, (QStringList{QString(), QStringLiteral("\\OF")}));
    EXPECT_GT(endedAt, 90.0);
    EXPECT_LT(endedAt, 100.0);
    ExpectNothingOfTheGuideLeft(w);
}

// Each way the script fails with 20618: the message, then everything is put back.
struct FailureCase {
    const char* name;
    std::function<void(TrimAndRotate&, std::function<void(int)>& onStage)> arrange;
    int lastStage;  // 0: the script does not begin
    bool photoLoaded;
};

class ScriptFailureTest : public ScriptRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScriptFailureTest, ShowsTheFailureAndPutsEverythingBack)
{
    TrimAndRotate& w = Start();
    const int formatBefore = w.PhSizeCmb->currentIndex();
    GetParam().arrange(w, onStage);
    if (GetParam().photoLoaded) ExpectSampleChosen();
    prompts->ExpectMessage(ui::MsgResult::OK, kFailed);
    w.TutorStep1();
    EXPECT_EQ(stages.empty() ? 0 : stages.back(), GetParam().lastStage);
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), formatBefore);
    ExpectNothingOfTheGuideLeft(w);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, ScriptFailureTest,
    ::testing::Values(
        FailureCase{"TwoFormats",
                    [](TrimAndRotate& w, std::function<void(int)>&) { w.PhSizeCmb->removeItem(2); }, 0, false},
        FailureCase{"FormatListTakesNoFocus",
                    [](TrimAndRotate& w, std::function<void(int)>&) { w.PhSizeCmb->setEnabled(false); }, 3, true},
        FailureCase{"HiddenOutsideEditorButton",
                    [](TrimAndRotate& w, std::function<void(int)>&) { w.btnOutEditor->setVisible(false); }, 8, true},
        FailureCase{"FrameThatCannotGrow",
                    [](TrimAndRotate& w, std::function<void(int)>& onStage) {
                        // From the resize on, the display takes no more drags.
                        struct Deaf : QObject {
                            bool on = false;
                            bool eventFilter(QObject*, QEvent* e) override
                            {
                                return on && e->type() == QEvent::MouseMove;
                            }
                        };
                        auto* deaf = new Deaf;
                        deaf->setParent(w.LeadDispl);
                        w.LeadDispl->installEventFilter(deaf);
                        onStage = [deaf](int n) { deaf->on = n >= 5; };
                    },
                    5, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+End while the editor or the live corrections window is open: the window ends as
// Cancel, nothing it held is kept, and the workspace is usable again.
struct StopCase {
    const char* name;
    const char* window;
};

class ScriptStopTest : public ScriptRunTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScriptStopTest, StopInsideADrivenWindowClosesItAsCancel)
{
    // The stop in the editor comes before any costume step, and the costume is not needed to
    // reach the live corrections.
    QFile::remove(programDir + QStringLiteral("/Dress/Suit4.bmp"));
    TrimAndRotate& w = Start();
    const QString target = QString::fromLatin1(GetParam().window);
    bool sent = false;
    clock->OnYield = [&] {
        if (sent) return;
        QWidget* open = nullptr;
        if (target == QStringLiteral("frmEditor")) {
            if (frmEditor* e = EditorIfLoaded(); e != nullptr && e->isVisible()) open = e;
        } else if (frmAdjust* a = frmAdjust::Current(); a != nullptr && a->Slider(1)->value() != 0) {
            open = a;
        }
        if (open == nullptr) return;
        sent = true;
        QTest::keyClick(open, Qt::Key_End, Qt::ControlModifier);
    };
    ExpectSampleChosen();
    prompts->ExpectMessage(ui::MsgResult::OK, kAborted);
    w.TutorStep1();
    EXPECT_TRUE(sent);
    if (frmEditor* e = EditorIfLoaded()) {
        EXPECT_FALSE(e->isVisible());
    }
    EXPECT_EQ(frmAdjust::Current(), nullptr);
    ExpectNothingOfTheGuideLeft(w);
}

INSTANTIATE_TEST_SUITE_P(Branches, ScriptStopTest,
                         ::testing::Values(StopCase{"InEditor", "frmEditor"}, StopCase{"InCorrections", "frmAdjust"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The window goes ----

// The workspace can be deleted from the main window whatever has the focus, a demonstration
// stopped in the format list among them: no control's focus loss or change reaches the
// half-destroyed window (the format list's would undo the trim and lay the sheets out again
// with the window's parts already gone).
TEST_F(ScriptTest, TheWindowCanBeDeletedWhateverHasTheFocus)
{
    struct Case {
        const char* name;
        std::function<QWidget*(TrimAndRotate&)> focus;  // the control that has the focus
    };
    const Case cases[] = {
        {"format list", [](TrimAndRotate& w) -> QWidget* { return w.PhSizeCmb; }},
        {"open format list",
         [](TrimAndRotate& w) -> QWidget* {
             w.PhSizeCmb->showPopup();
             return w.PhSizeCmb->view();
         }},
        {"quantity box with a quantity typed",
         [](TrimAndRotate& w) -> QWidget* {
             w.PhQtyText->setText(QStringLiteral("9"));
             return w.PhQtyText;
         }},
        {"profile list", [](TrimAndRotate& w) -> QWidget* { return w.AdjustNameList; }},
        {"zoom list", [](TrimAndRotate& w) -> QWidget* { return w.cmbZoomPrv; }},
        {"quantity slider", [](TrimAndRotate& w) -> QWidget* { return w.PhQtySlider; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimAndRotate& w = Start();
        LoadFile(w, programDir + QStringLiteral("/SampPhot/Obrazec.bmp"));
        w.btnCut_Click();
        ASSERT_FALSE(w.SelRectExist);
        const std::int16_t quantity = gPhotoQty;
        QWidget* control = c.focus(w);
        control->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
        log.reset();
        window.reset();
        QApplication::processEvents();
        EXPECT_EQ(gPhotoQty, quantity);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The print command of the workspace: one job per run, the booking in the print counter,
// refused jobs, an empty layout, and batch printing with the offer to empty the batch folder.

#include "PrintWindowFixture.h"

#include "core/OleDate.h"
#include "printing/QtPrintBackend.h"

#include <QtEndian>
#include <cmath>
#include <map>

using vt::print::CounterRecord;
using vt::print::LastIndex;

namespace {
// 30 x 40 mm photos in one row from the 10 mm margin (327 twips inside the printable area,
// whose edge is 240 twips from the paper's), 2 mm apart.
QRectF SinglePhoto(int i) { return QRectF(327 + i * (1701 + 113), 327, 1701, 2268); }
}  // namespace

// Follows one press of the print button from layout to paper to booking. The fake printer records
// what was drawn, and Counter() reads back what was booked for the same run, so the two can be
// compared: six pictures on the page, and one record whose PhotoQty is 6.
TEST_F(PrintWindowTest, PrintRunPutsTheSheetOnOnePageAndBooksOneRecord)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    ASSERT_TRUE(w.PrintBtn->isEnabled());
    // The two clock readings bracket the click, so the booked PrintDate must fall between them.
    // OLE dates count days, so the 1e-6 slack below is about 86 milliseconds.
    const double before = vt::OleDateNow();
    // click() does nothing on a disabled button, which is why the enabled state is asserted first.
    // Most other tests here call the handler directly.
    w.PrintBtn->click();
    const double after = vt::OleDateNow();

    ASSERT_EQ(fake->Jobs().size(), 1u);
    const printing::RecordedJob& job = fake->Jobs()[0];
    EXPECT_EQ(job.printer, QStringLiteral("Lab"));
    EXPECT_EQ(job.documentName, QStringLiteral("Vantorel Print"));
    EXPECT_TRUE(job.ended);
    EXPECT_FALSE(job.aborted);
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].draws.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const printing::RecordedDraw& d = job.pages[0].draws[std::size_t(i)];
        // Compared exactly, in whole twips. The step is 1701 + 113 = 1814, so the sixth photo
        // starts at 327 + 5 * 1814 = 9397 and ends at 11098.
        EXPECT_EQ(d.twips, SinglePhoto(i)) << i;
        EXPECT_EQ(d.image.size(), QSize(300, 400));
        EXPECT_EQ(d.image.pixelColor(10, 200), QColor(Qt::red));
    }
    EXPECT_EQ(fake->OpenContexts(), 0);

    const auto recs = Counter();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].PhotoQty, 6);
    EXPECT_EQ(recs[0].WidthMM, 30);
    EXPECT_EQ(recs[0].HeightMM, 40);
    EXPECT_EQ(recs[0].IsColor, -1);
    EXPECT_GE(recs[0].PrintDate, before - 1e-6);
    EXPECT_LE(recs[0].PrintDate, after + 1e-6);
    EXPECT_TRUE(w.BlockPrinted);
    EXPECT_TRUE(prompts->Log().empty());
}

// BlockPrinted, set by a successful run, makes the next run ask first. No must leave both the job
// list and the counter as they were; Yes adds one job and one more record.
TEST_F(PrintWindowTest, RepeatQuestionGuardsASecondRun)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.PrintBtn_Click();
    ASSERT_EQ(Counter().size(), 1u);

    // Answers are scripted before the handler is called, because it asks and acts on the answer
    // before returning. A fragment of the text is enough to match, as the shorter expectation
    // further down shows.
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы уже отправили блок в печать.\rПовторить?"));
    w.PrintBtn_Click();
    EXPECT_EQ(fake->Jobs().size(), 1u);
    EXPECT_EQ(Counter().size(), 1u);
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);
    // The run ended early with No, and this way out must leave the normal pointer too.
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);

    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Повторить?"));
    w.PrintBtn_Click();
    EXPECT_EQ(fake->Jobs().size(), 2u);
    EXPECT_EQ(Counter().size(), 2u);
}

// Refuses the job at five successive stages. Whichever stage fails, the user sees the same error,
// no context stays open, and neither the counter nor BlockPrinted shows a run.
TEST_F(PrintWindowTest, RefusedJobIsAbortedReportedAndBooksNothing)
{
    struct Case {
        const char* what;
        // A pointer to one of the fake printer's refusal flags, so one loop body can switch on a
        // different failure for each case.
        bool printing::FakePrinter::*refusal;
    };
    // Only the first element has to name Case: the list type is deduced from it and the other
    // braces convert to it.
    for (const Case c : {Case{"device context", &printing::FakePrinter::refuseContext},
                         {"start of document", &printing::FakePrinter::refuseStartDoc},
                         {"start of page", &printing::FakePrinter::refuseStartPage},
                         {"end of page", &printing::FakePrinter::refuseEndPage},
                         {"end of document", &printing::FakePrinter::refuseEndDoc}}) {
        SCOPED_TRACE(c.what);
        TrimAndRotate& w = Load();
        PutTrimmedPhoto(w);
        // Jobs pile up over the cases, and an early refusal may leave no job behind. The count
        // taken here tells whether the last recorded job belongs to this case.
        const std::size_t jobsBefore = fake->Jobs().size();
        fake->Find(QStringLiteral("Lab"))->*c.refusal = true;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка связи программы с принтером"));
        w.PrintBtn_Click();
        // Reset before the next case, which must fail at its own stage and not at this one.
        fake->Find(QStringLiteral("Lab"))->*c.refusal = false;

        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_TRUE(prompts->Log().back().text.contains(QStringLiteral("20616")));
        // Nothing in this test prints successfully, so the counter file must still be absent after
        // every case.
        EXPECT_FALSE(CounterExists());
        EXPECT_FALSE(w.BlockPrinted);
        EXPECT_EQ(fake->OpenContexts(), 0);
        if (fake->Jobs().size() > jobsBefore) {
            EXPECT_TRUE(fake->Jobs().back().aborted);
            EXPECT_FALSE(fake->Jobs().back().ended);
        }
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }
}

// Runs the same queue checks in single and batch mode. Prepare() resets the disk state, so one
// test can go through several cases without records or blocks left from the case before.
class PrintQueueStateTest : public PrintWindowTest {
protected:
    // A photo (single mode) or one 30 x 40 mm block of six (batch mode), nothing booked yet.
    TrimAndRotate& Prepare(bool batch)
    {
        QDir(programDir + QStringLiteral("/Photos")).removeRecursively();
        QFile::remove(programDir + QStringLiteral("/Counter.str"));
        // The block has to be on disk before Load(), which takes batch mode from what it finds in
        // the folder. The single photo is the other way round: it goes into a window that is
        // already loaded.
        if (batch) AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
        TrimAndRotate& w = Load();
        if (!batch) PutTrimmedPhoto(w);
        EXPECT_EQ(w.BatchMode, batch);
        return w;
    }
    // Looks for the register and for the block's own file, since emptying the folder removes both.
    bool RegisterKept()
    {
        return QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")) &&
               QFile::exists(programDir + QStringLiteral("/Photos/AAAAAAAA.stp"));
    }
};

TEST_F(PrintQueueStateTest, JobTheQueueRefusesIsReportedWithItsReasonAndChangesNothing)
{
    const QString reason = QStringLiteral("Destination \"Lab\" is not accepting jobs.");
    struct Case {
        bool batch;
        bool printedBefore;
    };
    for (const Case c : {Case{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << ", printed before " << c.printedBefore);
        TrimAndRotate& w = Prepare(c.batch);
        // Setting the flag by hand imitates an earlier print without booking one, so the check for
        // a missing counter file below still holds in all four cases.
        w.BlockPrinted = c.printedBefore;
        printing::FakePrinter& lab = *fake->Find(QStringLiteral("Lab"));
        lab.refuseEndDoc = true;
        lab.refusalReason = reason;
        // The log keeps the prompts of earlier cases, so only the growth from here on belongs to
        // this run.
        const std::size_t shownBefore = prompts->Log().size();
        if (c.printedBefore) prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Повторить?"));
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20616"));
        w.PrintBtn_Click();
        lab.refuseEndDoc = false;

        // The error and nothing after it: no clean-up question in batch mode.
        EXPECT_EQ(prompts->Pending(), 0u);
        // With an earlier print there are two prompts, the repeat question and then the error;
        // otherwise just the error.
        EXPECT_EQ(prompts->Log().size(), shownBefore + (c.printedBefore ? 2 : 1));
        // The full text is compared here: error number, general message and the printer's own
        // reason, in that order and separated by carriage returns.
        EXPECT_EQ(prompts->Log().back().text,
                  QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\r") + reason);
        EXPECT_TRUE(fake->Jobs().back().aborted);
        EXPECT_FALSE(CounterExists());
        // A failed run leaves the flag alone in both directions: a first print stays unprinted,
        // and a block printed earlier still counts as printed.
        EXPECT_EQ(w.BlockPrinted, c.printedBefore);
        if (c.batch) {
            EXPECT_TRUE(RegisterKept());
            EXPECT_TRUE(w.btnShowAccum->isEnabled());
            // With one sheet the last index is 1, so the sheets count from one. An emptied batch
            // gives 0, as the batch printing test shows.
            EXPECT_EQ(LastIndex(w.Layout.BatchSheets), 1);
        }
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }
}

// A stopped queue is not a failure: the job ends normally and is marked as waiting, the run is
// booked, and the user gets a single notice.
TEST_F(PrintQueueStateTest, StoppedQueueTakesTheJobSaysOnceThatItWaitsAndTheRunIsBooked)
{
    const QString waits = QStringLiteral("Принтер Lab остановлен: задание ждёт в очереди");
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        TrimAndRotate& w = Prepare(batch);
        fake->Find(QStringLiteral("Lab"))->stopped = true;
        const std::size_t shownBefore = prompts->Log().size();
        // In batch mode the order of the two expectations matters: the notice about the waiting
        // job comes before the question about emptying the folder.
        prompts->ExpectMessage(ui::MsgResult::OK, waits);
        // The job exists and prints once the queue is started: the batch may be emptied.
        if (batch) prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Если печать прошла успешно"));
        w.PrintBtn_Click();

        EXPECT_EQ(prompts->Pending(), 0u);
        ASSERT_EQ(prompts->Log().size(), shownBefore + (batch ? 2 : 1));
        // The entry at the old log size is the first prompt of this run, which must be the notice.
        const vt::test::RecordedPrompt& said = prompts->Log()[shownBefore];
        EXPECT_EQ(said.text, waits);
        EXPECT_EQ(said.icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(said.buttons, ui::MsgButtons::OK);
        EXPECT_TRUE(fake->Jobs().back().ended);
        EXPECT_TRUE(fake->Jobs().back().waiting);
        const auto recs = Counter();
        ASSERT_EQ(recs.size(), 1u);
        // The record's own PrintDate is put into the expected value, so the comparison tests the
        // other four fields. Six photos of 30 x 40 mm book the same way in single and batch mode.
        EXPECT_EQ(recs[0], (CounterRecord{recs[0].PrintDate, 6, 30, 40, -1}));
        EXPECT_TRUE(w.BlockPrinted);
    }

    // Started again, the queue prints without a word.
    fake->Find(QStringLiteral("Lab"))->stopped = false;
    // The batch pass answered No and left its folder in place. Prepare(false) removes it and the
    // counter, so the window opens in single mode and the one record below comes from this run.
    TrimAndRotate& w = Prepare(false);
    w.PrintBtn_Click();
    EXPECT_FALSE(fake->Jobs().back().waiting);
    EXPECT_EQ(Counter().size(), 1u);
    EXPECT_EQ(prompts->Pending(), 0u);
}

// The menu command and the button handler must both stop at an empty layout with the same message,
// before a job is opened.
TEST_F(PrintWindowTest, NoSheetPrintsNothingAndSaysSo)
{
    TrimAndRotate& w = Load();  // no photo: the layout is empty
    EXPECT_FALSE(w.PrintBtn->isEnabled());
    // The handlers are called through member pointers because the button is disabled, and a click
    // on it would never reach the code under test.
    for (auto run : {&TrimAndRotate::PrintBtn_Click, &TrimAndRotate::mnuFilePrint_Click}) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Нет листов для печати"));
        (w.*run)();
    }
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_TRUE(fake->Jobs().empty());
    EXPECT_FALSE(CounterExists());
    EXPECT_FALSE(w.BlockPrinted);
}

TEST_F(PrintWindowTest, FilePrintOnAnUntrimmedPhotoAsksFirst)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // The photo is already trimmed, so the flag is set by hand to bring up the question. Answering
    // No does not clear it: the second call asks again.
    w.NotFramed = true;
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Фотография не откадрирована!\rПродолжить?"));
    w.mnuFilePrint_Click();
    EXPECT_TRUE(fake->Jobs().empty());
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Продолжить?"));
    w.mnuFilePrint_Click();
    EXPECT_EQ(fake->Jobs().size(), 1u);
    EXPECT_EQ(Counter().size(), 1u);
}

// Two blocks of different sizes share one page and one job but are booked separately. The answer
// to the closing question decides what happens to the folder, not whether the run counts as
// printed.
TEST_F(PrintWindowTest, BatchPrintBooksOneRecordPerBlockAndOffersToEmptyTheFolder)
{
    struct Case {
        ui::MsgResult answer;
        bool emptied;
    };
    for (const Case c : {Case{ui::MsgResult::Yes, true}, {ui::MsgResult::No, false}}) {
        SCOPED_TRACE(c.emptied);
        // The case before has left a counter and perhaps its blocks, so both are removed before
        // the new ones are added.
        QDir(programDir + QStringLiteral("/Photos")).removeRecursively();
        QFile::remove(programDir + QStringLiteral("/Counter.str"));
        // 1701 x 2268 twips = 30 x 40 mm; 1984 x 2551 = 35 x 45 mm.
        AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
        AddBatchBlock(QStringLiteral("BBBBBBBB"), 1984, 2551, 4, 0);
        const std::size_t jobsBefore = fake->Jobs().size();
        TrimAndRotate& w = Load();
        ASSERT_TRUE(w.BatchMode);
        ASSERT_TRUE(w.PrintBtn->isEnabled());
        prompts->ExpectMessage(c.answer, QStringLiteral("Если печать прошла успешно, то нажмите ОК для удаления "
                                                        "фотографий из папки пакетной печати."));
        w.PrintBtn_Click();
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(prompts->Log().back().buttons, ui::MsgButtons::YesNo);

        ASSERT_EQ(fake->Jobs().size(), jobsBefore + 1);
        ASSERT_EQ(fake->Jobs().back().pages.size(), 1u);
        // Six pictures from the first block and four from the second, on the same page.
        EXPECT_EQ(fake->Jobs().back().pages[0].draws.size(), 10u);
        const auto recs = Counter();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_EQ(recs[0], (CounterRecord{recs[0].PrintDate, 6, 30, 40, -1}));
        // Uses the first record's PrintDate on purpose: both records of a run must carry the same
        // time. The size comes back from twips, 1984 * 25.4 / 1440 = 34.996, booked as 35 mm.
        EXPECT_EQ(recs[1], (CounterRecord{recs[0].PrintDate, 4, 35, 45, 0}));
        EXPECT_TRUE(w.BlockPrinted);

        EXPECT_EQ(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")), !c.emptied);
        EXPECT_EQ(QFile::exists(programDir + QStringLiteral("/Photos/AAAAAAAA.stp")), !c.emptied);
        EXPECT_EQ(w.btnShowAccum->isEnabled(), !c.emptied);
        // The window must follow the disk without a reload: after Yes it has no sheets, and the
        // label reads sheet 0 of 0.
        EXPECT_EQ(LastIndex(w.Layout.BatchSheets), c.emptied ? 0 : 1);
        EXPECT_EQ(w.lblPageNo->text(), c.emptied ? QStringLiteral("Лист 0 из 0") : QStringLiteral("Лист 1 из 1"));
    }
}

TEST_F(PrintWindowTest, BatchBlockWithoutItsPictureStopsTheRunAndBooksNothing)
{
    // The final false registers the block without its picture file. The message expected next
    // comes from Load(), so it has to be scripted before the window is loaded.
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 2, -1, false);
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Ошибка открытия файла фотографии из папки пакетной печати."));
    TrimAndRotate& w = Load();
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Critical);
    // Printing meets the missing picture a second time and reports it under its own number.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20010"));
    w.PrintBtn_Click();
    EXPECT_EQ(prompts->Pending(), 0u);
    ASSERT_EQ(fake->Jobs().size(), 1u);
    // The job was already open when the picture turned out to be missing, so it has to be aborted
    // rather than left half printed.
    EXPECT_TRUE(fake->Jobs()[0].aborted);
    EXPECT_FALSE(CounterExists());
    EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
}

TEST_F(PrintWindowTest, CounterThatCannotBeWrittenIsReportedAndLeavesTheBlockUnprinted)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // A folder takes the name of the counter file, so no file can be opened under it. The
    // subfolder keeps it from being empty, so a plain removal of the folder would fail too.
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("/Counter.str/held")));
    prompts->ExpectMessage(ui::MsgResult::OK);
    w.PrintBtn_Click();
    EXPECT_EQ(prompts->Pending(), 0u);
    // The sheet goes to the printer before the booking, so the job exists although the counter
    // could not be written.
    EXPECT_EQ(fake->Jobs().size(), 1u);
    EXPECT_FALSE(w.BlockPrinted);
}

// ---- End to end into a PDF file ----

namespace {

// The size in points of every picture drawn on the pages of a PDF written by Qt: content
// streams are inflated and their q/Q/cm operators followed up to each "Do".
std::vector<QSizeF> PdfPictureSizes(const QByteArray& pdf)
{
    std::vector<QSizeF> sizes;
    qsizetype pos = 0;
    while ((pos = pdf.indexOf("stream", pos)) >= 0) {
        qsizetype start = pos + 6;
        // In a PDF the keyword is followed by CR LF or a single LF, which is not part of the data.
        // Left in, it would spoil the zlib header.
        if (pdf.mid(start, 2) == "\r\n")
            start += 2;
        else if (pdf.at(start) == '\n')
            ++start;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0) break;
        // Skips the nine letters of "endstream". Otherwise the next search would find the "stream"
        // inside it and take the bytes between two objects for data.
        pos = end + 9;
        const QByteArray raw = pdf.mid(start, end - start);
        QByteArray withSize(4, '\0');
        // qUncompress expects the unpacked length as four big-endian bytes before the zlib data.
        // The PDF does not give that length here, so it is estimated: 1000 packed bytes give
        // 21024.
        qToBigEndian<quint32>(quint32(raw.size() * 20 + 1024), withSize.data());
        QByteArray content = qUncompress(withSize + raw);
        // A stream that does not inflate is read as it is, which covers content written without
        // compression.
        if (content.isEmpty()) content = raw;
        if (!content.contains(" Do")) continue;

        using M = std::array<double, 6>;
        std::vector<M> stack;
        M ctm{1, 0, 0, 1, 0, 0};
        // PDF operators follow their operands, so numbers are gathered until an operator arrives
        // to use them.
        std::vector<double> operands;
        for (const QByteArray& token : content.simplified().split(' ')) {
            bool number = false;
            const double v = token.toDouble(&number);
            if (number) {
                operands.push_back(v);
                continue;
            }
            if (token == "q") {
                stack.push_back(ctm);
            } else if (token == "Q") {
                if (!stack.empty()) {
                    ctm = stack.back();
                    stack.pop_back();
                }
            } else if (token == "cm" && operands.size() >= 6) {
                const double* m = operands.data() + operands.size() - 6;
                // The new matrix is applied before the current one. With ctm {2,0,0,2,5,5}, the
                // operands 100 0 0 50 10 20 give {200,0,0,100,25,45}. The result is built in n
                // because every term still needs the old ctm.
                const M n{m[0] * ctm[0] + m[1] * ctm[2], m[0] * ctm[1] + m[1] * ctm[3],
                          m[2] * ctm[0] + m[3] * ctm[2], m[2] * ctm[1] + m[3] * ctm[3],
                          m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], m[4] * ctm[1] + m[5] * ctm[3] + ctm[5]};
                ctm = n;
            } else if (token == "Do") {
                // PDF draws a picture into a unit square, so the lengths of the two transformed
                // sides are its size in points. Taking lengths also handles flipped axes:
                // {85,0,0,-113.4} gives 85 x 113.4.
                sizes.emplace_back(std::hypot(ctm[0], ctm[1]), std::hypot(ctm[2], ctm[3]));
            }
            // A name such as a picture's is itself an operand, so it leaves the numbers in place;
            // an operator uses them up.
            if (!token.startsWith('/')) operands.clear();
        }
    }
    return sizes;
}

}  // namespace

TEST_F(PrintWindowTest, PdfPrinterGetsSixPhotosOfThirtyByFortyMillimetres)
{
    const QString pdf = QString::fromStdString((vt::test::MakeTempDir("pdf") / "job.pdf").string());
    // Replaces the fake printer with the Qt backend writing to this path. It must happen before
    // the settings are read and the window is loaded, as both depend on the installed printer.
    printing::InstallBackend(std::make_unique<printing::QtPrintBackend>(pdf));
    ASSERT_TRUE(vt::print::GetPrinterSettings(printing::kPdfPrinterName, vt::print::PrinterDevMode));
    TrimAndRotate& w = Load();
    ASSERT_TRUE(gPrinterAvailable);
    PutTrimmedPhoto(w);
    w.PrintBtn_Click();
    EXPECT_TRUE(prompts->Log().empty());

    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<QSizeF> sizes = PdfPictureSizes(f.readAll());
    ASSERT_EQ(sizes.size(), 6u);
    const double mmPerPoint = 25.4 / 72.0;
    for (const QSizeF& s : sizes) {
        // 30 mm is about 85 points. The half millimetre allows for rounding to the device's
        // pixels.
        EXPECT_NEAR(s.width() * mmPerPoint, 30.0, 0.5);
        EXPECT_NEAR(s.height() * mmPerPoint, 40.0, 0.5);
    }
    const auto recs = Counter();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].WidthMM, 30);
    EXPECT_EQ(recs[0].HeightMM, 40);
}

TEST_F(PrintWindowTest, PrintedPictureIsTheFullResolutionPhotoNotTheDisplay)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // The display holds a reduced copy; the printed blocks come from the photo itself.
    QImage full(600, 800, QImage::Format_RGB32);
    full.fill(Qt::green);
    // The photo is swapped after it was laid out. Green pictures of 600 x 800 on the page
    // therefore prove that printing reads LeadSource at that moment, not the red 300 x 400 photo
    // other tests print.
    w.LeadSource->SetBitmap(imaging::Picture(full));
    w.PrintBtn->click();

    ASSERT_EQ(fake->Jobs().size(), 1u);
    ASSERT_FALSE(fake->Jobs()[0].pages.empty());
    for (const printing::RecordedDraw& d : fake->Jobs()[0].pages[0].draws) {
        EXPECT_EQ(d.image.size(), QSize(600, 800));
        EXPECT_EQ(d.image.pixelColor(300, 400), QColor(Qt::green));
    }
}

// Printing end to end through a real CUPS queue: a scheduler of the test's own, the
// program's printing layer pointed at it by CUPS_SERVER, the print button's whole path
// through the Qt backend, and the sheet measured in the file the queue wrote.

#include "PrintWindowFixture.h"
#include "PrivateCups.h"

#include "print/SheetPrinting.h"
#include "print/frmPrinterSetup.h"
#include "printing/ModeDialog.h"
#include "printing/QtPrintBackend.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"
#include "workspace/PhotoFormats.h"
#include "workspace/VantorelFunctions.h"
#include "workspace/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <cups/cups.h>

#include <csignal>
#include <cstdlib>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

vt::test::PrivateCups* gCups = nullptr;
QString gCupsProblem;

// A photo printer that feeds A5 by default and prints to the edge; an office printer with A4
// by default and 4.2 mm it cannot print on at either side; the same A4 printer set up by its
// administrator for landscape pages at 600 dpi; and five more A5 photo printers: one whose
// queue rejects jobs, one whose queue is stopped, one whose queue a test closes itself, one
// whose queue holds every job until it is released, and one a test deletes.
constexpr double kOfficeSideMm = 4.2;
const QString kClosedReason = QStringLiteral("Moved to the second floor");
std::vector<vt::test::QueueSpec> Queues()
{
    using vt::test::QueuePaper;
    const std::vector<QueuePaper> a5{QueuePaper{QStringLiteral("A5")}};
    return {{QStringLiteral("Photo"), {QueuePaper{QStringLiteral("A5")}, QueuePaper{QStringLiteral("A4")},
                                       QueuePaper{QStringLiteral("Letter")}}},
            {QStringLiteral("Office"), {QueuePaper{QStringLiteral("A4"), kOfficeSideMm},
                                        QueuePaper{QStringLiteral("A5"), kOfficeSideMm}}},
            {QStringLiteral("Wide"), {QueuePaper{QStringLiteral("A4"), kOfficeSideMm}}, 600,
             {QStringLiteral("orientation-requested 4")}},
            {QStringLiteral("Closed"), a5, 0, {}, false, false, kClosedReason},
            {QStringLiteral("Held"), a5, 0, {}, true, true},
            {QStringLiteral("Turning"), a5},
            {QStringLiteral("Holding"), a5, 0, {QStringLiteral("job-hold-until indefinite")}},
            {QStringLiteral("Gone"), a5}};
}

constexpr double kTwipsPerMm = 1440.0 / 25.4;

// Runs a poppler tool; its standard output, or an empty text when it failed.
QByteArray RunTool(const QString& tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " (poppler-utils) is not installed";
        return {};
    }
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// The photos are red and blue on white paper (with a blended column where the halves meet).
bool IsPhoto(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 600; }

// What a queue put out: its pages, the first page's size in points, and the first photo on
// it (millimetres from the paper's top-left corner), measured on the page rasterised at
// 300 dpi.
struct PrintedSheet {
    int pages = 0;
    QSizeF sizePt;
    QRectF photoMm;
    QRgb photoLeftHalf = 0;
};

PrintedSheet MeasurePdf(const QString& pdf)
{
    PrintedSheet sheet;
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != "%PDF-") {
        ADD_FAILURE() << "no PDF in " << pdf.toStdString();
        return sheet;
    }
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    sheet.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(info).captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    EXPECT_TRUE(size.hasMatch()) << info.toStdString();
    sheet.sizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());

    const QString png = QString::fromStdString((vt::test::MakeTempDir("raster") / "page").string());
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"),
                                     QStringLiteral("-png"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    if (page.isNull()) {
        ADD_FAILURE() << "the page could not be rasterised";
        return sheet;
    }
    QPoint corner(-1, -1);
    for (int y = 0; y < page.height() && corner.x() < 0; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsPhoto(page.pixel(x, y))) {
                corner = QPoint(x, y);
                break;
            }
    if (corner.x() < 0) {
        ADD_FAILURE() << "no photo on the page";
        return sheet;
    }
    int right = corner.x(), bottom = corner.y();
    while (right + 1 < page.width() && IsPhoto(page.pixel(right + 1, corner.y() + 20))) ++right;
    while (bottom + 1 < page.height() && IsPhoto(page.pixel(corner.x() + 20, bottom + 1))) ++bottom;
    const double mmPerPixel = 25.4 / 300.0;
    sheet.photoMm = QRectF(corner.x() * mmPerPixel, corner.y() * mmPerPixel, (right - corner.x() + 1) * mmPerPixel,
                           (bottom - corner.y() + 1) * mmPerPixel);
    sheet.photoLeftHalf = page.pixel(corner.x() + 20, corner.y() + 100);
    return sheet;
}

int JobsOn(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

}  // namespace

class CupsQueueTest : public PrintWindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The scheduler also sets CUPS_SERVER for the process, before anything asks CUPS.
        gCups = new vt::test::PrivateCups(Queues());
        gCups->Start(gCupsProblem);
    }
    static void TearDownTestSuite()
    {
        delete gCups;
        gCups = nullptr;
    }

    void SetUp() override
    {
        if (!gCupsProblem.isEmpty()) GTEST_SKIP() << "private CUPS scheduler: " << gCupsProblem.toStdString();
        PrintWindowTest::SetUp();
        printing::InstallBackend(std::make_unique<printing::QtPrintBackend>());
        fake = nullptr;
    }
    void TearDown() override
    {
        if (gCupsProblem.isEmpty()) {
            setup.reset();
            PrintWindowTest::TearDown();
        }
    }

    frmPrinterSetup& OpenSetup()
    {
        setup = std::make_unique<frmPrinterSetup>(window.get());
        setup->Pause = [](int) {};
        setup->Form_Load();
        return *setup;
    }

    // Prints the trimmed photo with the print button and measures what the queue put out.
    PrintedSheet PrintOn(TrimAndRotate& w, const QString& queue)
    {
        const int jobsBefore = JobsOn(queue);
        w.PrintBtn_Click();
        const QString title = gCups->WaitForJob(queue, std::chrono::seconds(60));
        EXPECT_EQ(title, QStringLiteral("Vantorel Print")) << gCups->LogTail().toStdString();
        EXPECT_EQ(JobsOn(queue), jobsBefore + 1);
        if (title.isEmpty()) return {};
        return MeasurePdf(gCups->OutputFile(queue));
    }

    // The workspace over a mode stored for `queue`, with a trimmed photo (single mode) or one
    // 30 x 40 mm block of six in the batch register (batch mode), and nothing booked yet.
    TrimAndRotate& PrepareOn(const QString& queue, bool batch)
    {
        QDir(programDir + QStringLiteral("/Photos")).removeRecursively();
        QFile::remove(programDir + QStringLiteral("/Counter.str"));
        EXPECT_TRUE(vt::print::GetPrinterSettings(queue, vt::print::PrinterDevMode)) << gCups->LogTail().toStdString();
        if (batch) AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
        TrimAndRotate& w = Load();
        EXPECT_EQ(printing::CurrentPrinter(), queue);
        EXPECT_EQ(w.BatchMode, batch);
        if (!batch) PutTrimmedPhoto(w);
        return w;
    }

    // Where the layout put the first photo, millimetres from the paper's top-left corner.
    QPointF LaidOutMm(TrimAndRotate& w)
    {
        const vt::print::SheetList& sheets = w.BatchMode ? w.Layout.BatchSheets : w.Layout.SingleSheets;
        const vt::print::ItemPlacement& item = sheets[1].Blocks[1].Items[1];
        return QPointF((gPageParams.OffsetX + item.Left) / kTwipsPerMm, (gPageParams.OffsetY + item.Top) / kTwipsPerMm);
    }

    std::unique_ptr<frmPrinterSetup> setup;
};

TEST_F(CupsQueueTest, NewUserGetsTheQueuesPaperAndMarginsEverywhere)
{
    struct Case {
        const char* queue;
        double widthMm, heightMm;
        double sideMarginMm;
        double widthPt, heightPt;  // the printed page
    };
    const Case cases[] = {
        {"Photo", 148, 210, 0, 419.53, 595.28},
        {"Office", 210, 297, kOfficeSideMm, 595.28, 841.89},
    };
    // Offsets at or above both queues' margins in whole millimetres (4.2 mm counts as 5).
    gPhOffsetLeft = 283;  // 5 mm
    gPhOffsetTop = 57;    // 1 mm
    for (const Case& c : cases) {
        const QString queue = QString::fromLatin1(c.queue);
        SCOPED_TRACE(c.queue);
        // No stored mode yet: the start-up takes the mode of the system's printer.
        printing::SetCurrentPrinter(queue);
        ASSERT_FALSE(QFile::exists(programDir + QStringLiteral("/PrntrIni.STR")));
        vt::print::LoadPrinterSettings(vt::print::PrinterDevMode, programDir.toStdString());
        const auto mode = printing::DecodeMode(vt::print::PrinterDevMode);
        ASSERT_TRUE(mode) << gCups->LogTail().toStdString();
        EXPECT_EQ(mode->queueName, c.queue);
        EXPECT_NEAR(mode->paperWidthUm / 1000.0, c.widthMm, 0.5);
        EXPECT_NEAR(mode->paperHeightUm / 1000.0, c.heightMm, 0.5);
        EXPECT_EQ(mode->orientation, printing::Orientation::Portrait);

        // The page geometry is the queue's paper less its edge.
        TrimAndRotate& w = Load();
        ASSERT_TRUE(gPrinterAvailable);
        // Within a device pixel, and Qt's papers are whole points (A5 is 420 x 595 pt there).
        const double pixel = gPageParams.TwipsPerPixelX;
        const double paper = 10 + pixel;
        EXPECT_NEAR(gPageParams.PaperWidth, c.widthMm * kTwipsPerMm, paper);
        EXPECT_NEAR(gPageParams.PaperHeight, c.heightMm * kTwipsPerMm, paper);
        EXPECT_NEAR(gPageParams.OffsetX, c.sideMarginMm * kTwipsPerMm, pixel);
        EXPECT_EQ(gPageParams.OffsetY, 0);
        EXPECT_NEAR(gPageParams.PrintableWidth, (c.widthMm - 2 * c.sideMarginMm) * kTwipsPerMm, paper + pixel);
        EXPECT_NEAR(gPageParams.PrintableHeight, c.heightMm * kTwipsPerMm, paper);

        // The setup window shows the same paper and finds the offsets within the margins.
        frmPrinterSetup& s = OpenSetup();
        EXPECT_EQ(s.cmbPrinterName->currentText(), queue);
        EXPECT_EQ(s.lblPaperWidth->text(), QString::number(c.widthMm));
        EXPECT_EQ(s.lblPaperHeight->text(), QString::number(c.heightMm));
        EXPECT_NEAR(s.PhysOffsetLeft, c.sideMarginMm * kTwipsPerMm, pixel);
        EXPECT_EQ(s.PhysOffsetTop, 0);
        EXPECT_EQ(s.txtBlockVals(0)->text(), QStringLiteral("5"));
        EXPECT_EQ(s.txtBlockVals(1)->text(), QStringLiteral("1"));
        EXPECT_TRUE(prompts->MessageTexts().isEmpty()) << prompts->MessageTexts().join(QStringLiteral(" | ")).toStdString();
        setup.reset();

        // The job is one page of that paper with the photo where the layout put it.
        PutTrimmedPhoto(w);
        const PrintedSheet sheet = PrintOn(w, queue);
        EXPECT_EQ(sheet.pages, 1);
        EXPECT_NEAR(sheet.sizePt.width(), c.widthPt, 0.5);
        EXPECT_NEAR(sheet.sizePt.height(), c.heightPt, 0.5);
        const QPointF laidOut = LaidOutMm(w);
        EXPECT_NEAR(laidOut.x(), 5.0, 0.1);
        EXPECT_NEAR(laidOut.y(), 1.0, 0.1);
        EXPECT_NEAR(sheet.photoMm.left(), laidOut.x(), 0.5);
        EXPECT_NEAR(sheet.photoMm.top(), laidOut.y(), 0.5);
        EXPECT_NEAR(sheet.photoMm.width(), 30.0, 0.5);
        EXPECT_NEAR(sheet.photoMm.height(), 40.0, 0.5);
        EXPECT_TRUE(prompts->Log().empty());
    }
}

TEST_F(CupsQueueTest, ChoosingAnotherQueueTakesItsOwnPaperAndMargins)
{
    ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Photo"), vt::print::PrinterDevMode));
    gPhOffsetLeft = 57;  // 1 mm
    gPhOffsetTop = 57;
    Load();
    frmPrinterSetup& s = OpenSetup();
    ASSERT_EQ(s.cmbPrinterName->currentText(), QStringLiteral("Photo"));
    EXPECT_EQ(s.lblPaperWidth->text(), QStringLiteral("148"));
    EXPECT_EQ(s.txtBlockVals(0)->text(), QStringLiteral("1"));
    EXPECT_TRUE(prompts->Log().empty());

    // The office queue cannot print on its outer 4.2 mm: 1 mm becomes 5 mm.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Левая физическая граница печати принтера \"Office\" "
                                                             "не может быть меньше 5 мм."));
    s.cmbPrinterName->setCurrentIndex(s.cmbPrinterName->findText(QStringLiteral("Office")));
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(s.lblPaperWidth->text(), QStringLiteral("210"));
    EXPECT_EQ(s.lblPaperHeight->text(), QStringLiteral("297"));
    EXPECT_EQ(s.txtBlockVals(0)->text(), QStringLiteral("5"));
    EXPECT_EQ(s.txtBlockVals(1)->text(), QStringLiteral("1"));
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
    const auto office = printing::DecodeMode(s.WorkDevMode);
    ASSERT_TRUE(office);
    EXPECT_EQ(office->paperName, "A4");

    // Back on the photo printer the edge is gone again: no message.
    s.cmbPrinterName->setCurrentIndex(s.cmbPrinterName->findText(QStringLiteral("Photo")));
    EXPECT_EQ(s.lblPaperHeight->text(), QStringLiteral("210"));
    EXPECT_EQ(s.PhysOffsetLeft, 0);
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
}

TEST_F(CupsQueueTest, QueuesDefaultOrientationAndResolutionAreTakenWithTheMarginsTurned)
{
    printing::ModeBytes mode;
    ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Wide"), mode)) << gCups->LogTail().toStdString();
    const auto m = printing::DecodeMode(mode);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->orientation, printing::Orientation::Landscape);
    EXPECT_EQ(vt::print::ModeOrientation(mode), 2);  // what the setup window's buttons show
    EXPECT_EQ(m->resolution, 600);
    EXPECT_EQ(m->paperName, "A4");

    // Measured without a mode of ours, and with the mode it reports: the page lies turned,
    // so the sheet's unprintable sides are the page's top and bottom.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        auto dc = printing::Backend().CreateContext(QStringLiteral("Wide"));
        ASSERT_TRUE(dc);
        if (reset) {
            ASSERT_TRUE(vt::print::SetPrinterSettings(QStringLiteral("Wide"), mode, *dc));
        }
        vt::print::PrinterPageParams page;
        ASSERT_EQ(vt::print::GetPrinterPageParameters(*dc, page, vt::print::kScaleTwips), 1);
        EXPECT_EQ(page.DpiX, 600);
        const double pixel = page.TwipsPerPixelX, paper = 10 + pixel;
        EXPECT_NEAR(page.PhysWidth, 297 * kTwipsPerMm, paper);
        EXPECT_NEAR(page.PhysHeight, 210 * kTwipsPerMm, paper);
        EXPECT_EQ(page.OffsetX, 0);
        EXPECT_NEAR(page.OffsetY, kOfficeSideMm * kTwipsPerMm, pixel);
        EXPECT_NEAR(page.HorzRes, 297 * kTwipsPerMm, paper);
        EXPECT_NEAR(page.VertRes, (210 - 2 * kOfficeSideMm) * kTwipsPerMm, paper + pixel);
    }
}

TEST_F(CupsQueueTest, PrintButtonPutsTheSheetOnTheQueueWithTheStoredPaper)
{
    // The queues show up in the program as the machine's printers.
    ASSERT_TRUE(printing::Backend().Printers().contains(QStringLiteral("Office"))) << gCups->LogTail().toStdString();
    EXPECT_EQ(printing::Backend().DefaultPrinter(), QStringLiteral("Photo"));

    // The operator stored A5 for the office queue, whose own paper is A4; the start-up loads
    // it and the workspace makes the queue the current printer.
    printing::ModeBytes mode;
    ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Office"), mode));
    auto m = printing::DecodeMode(mode);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->paperName, "A4");
    m->fields |= printing::ModeField::Paper;
    m->paperName = "A5";
    m->paperWidthUm = 148000;
    m->paperHeightUm = 210000;
    vt::print::SavePrinterSettings(printing::EncodeMode(*m), programDir.toStdString());
    vt::print::LoadPrinterSettings(vt::print::PrinterDevMode, programDir.toStdString());
    TrimAndRotate& w = Load();
    ASSERT_TRUE(gPrinterAvailable);
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Office"));
    // A5 keeps the queue's side margins.
    EXPECT_NEAR(gPageParams.PaperWidth, 148 * kTwipsPerMm, 10 + gPageParams.TwipsPerPixelX);
    EXPECT_NEAR(gPageParams.OffsetX, kOfficeSideMm * kTwipsPerMm, gPageParams.TwipsPerPixelX);
    PutTrimmedPhoto(w);

    const PrintedSheet sheet = PrintOn(w, QStringLiteral("Office"));
    EXPECT_TRUE(prompts->Log().empty());

    // One page of A5 (148 x 210 mm) with the 30 x 40 mm photo where the layout put it.
    EXPECT_EQ(sheet.pages, 1);
    const double mmPerPt = 25.4 / 72.0;
    EXPECT_NEAR(sheet.sizePt.width() * mmPerPt, 148.0, 0.5);
    EXPECT_NEAR(sheet.sizePt.height() * mmPerPt, 210.0, 0.5);
    EXPECT_NEAR(sheet.photoMm.width(), 30.0, 0.5);
    EXPECT_NEAR(sheet.photoMm.height(), 40.0, 0.5);
    EXPECT_NEAR(sheet.photoMm.left(), LaidOutMm(w).x(), 0.5);
    EXPECT_NEAR(sheet.photoMm.top(), LaidOutMm(w).y(), 0.5);
    // The left half of the photo is red, as the picture given to the printer.
    EXPECT_GT(qRed(sheet.photoLeftHalf), 200);
    EXPECT_LT(qBlue(sheet.photoLeftHalf), 80);

    // The run was booked like any printer run.
    const auto recs = Counter();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].WidthMM, 30);
    EXPECT_EQ(recs[0].HeightMM, 40);
    EXPECT_TRUE(w.BlockPrinted);
}

TEST_F(CupsQueueTest, PropertyDialogOffersTheQueuesPapersAndTheContextFollowsTheChoice)
{
    printing::ModeBytes mode;
    ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Photo"), mode)) << gCups->LogTail().toStdString();
    QStringList papers;
    ui::ModalDriverScope driver([&](QWidget* w) {
        auto* d = qobject_cast<printing::ModeDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < d->cmbPaper->count(); ++i) papers << d->cmbPaper->itemText(i);
        d->cmbPaper->setCurrentIndex(d->cmbPaper->findText(QStringLiteral("A5"), Qt::MatchStartsWith));
        d->btnOK->click();
    });
    ASSERT_TRUE(printing::Backend().EditMode(QStringLiteral("Photo"), mode, nullptr));
    EXPECT_EQ(papers.size(), 3) << papers.join(QStringLiteral(", ")).toStdString();
    for (const char* name : {"A4", "A5", "Letter"})
        EXPECT_FALSE(papers.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(name))).isEmpty()) << name;
    auto m = printing::DecodeMode(mode);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->paperName, "A5");
    EXPECT_EQ(m->queueName, "Photo");

    auto dc = printing::Backend().CreateContext(QStringLiteral("Photo"));
    ASSERT_TRUE(vt::print::SetPrinterSettings(QStringLiteral("Photo"), mode, *dc));
    vt::print::PrinterPageParams page;
    ASSERT_EQ(vt::print::GetPrinterPageParameters(*dc, page, vt::print::kScaleTwips), 1);
    EXPECT_NEAR(page.PhysWidth / 1440.0 * 25.4, 148.0, 0.5);
    EXPECT_NEAR(page.PhysHeight / 1440.0 * 25.4, 210.0, 0.5);
}

TEST_F(CupsQueueTest, QueueThatRejectsJobsGetsNoJobAndTheRunIsReportedAndNotBooked)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        TrimAndRotate& w = PrepareOn(QStringLiteral("Closed"), batch);
        const int jobsBefore = JobsOn(QStringLiteral("Closed"));
        const std::size_t shownBefore = prompts->Log().size();
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20616"));
        w.PrintBtn_Click();

        // The error with the queue's reason, and nothing after it (no clean-up question).
        EXPECT_EQ(prompts->Pending(), 0u);
        ASSERT_EQ(prompts->Log().size(), shownBefore + 1);
        EXPECT_EQ(prompts->Log().back().text,
                  QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rПринтер Closed не принимает "
                                 "задания: ") +
                      kClosedReason);
        EXPECT_EQ(JobsOn(QStringLiteral("Closed")), jobsBefore);
        EXPECT_FALSE(CounterExists());
        EXPECT_FALSE(w.BlockPrinted);
        if (batch) {
            EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
            EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("/Photos/AAAAAAAA.stp")));
        }
    }
}

TEST_F(CupsQueueTest, JobRefusedWhenItIsHandedOverCarriesTheSchedulersReason)
{
    const QString queue = QStringLiteral("Turning");
    auto dc = printing::Backend().CreateContext(queue);
    ASSERT_TRUE(dc);
    const auto drawPage = [&] {
        ASSERT_TRUE(dc->StartDoc(vt::print::kPrintJobName)) << dc->Refusal().toStdString();
        ASSERT_TRUE(dc->StartPage());
        QImage red(60, 80, QImage::Format_RGB32);
        red.fill(Qt::red);
        dc->DrawImage(red, QRectF(567, 567, 1701, 2268));
        ASSERT_TRUE(dc->EndPage());
    };
    drawPage();
    // The administrator closes the queue while the job is drawn: the scheduler refuses it.
    ASSERT_TRUE(gCups->Command(queue, vt::test::QueueCommand::Reject)) << gCups->LogTail().toStdString();
    const int jobsBefore = JobsOn(queue);
    EXPECT_FALSE(dc->EndDoc());
    EXPECT_TRUE(dc->Refusal().contains(queue)) << dc->Refusal().toStdString();
    EXPECT_EQ(dc->JobWaits(), printing::JobWait::None);
    EXPECT_EQ(JobsOn(queue), jobsBefore);
    // Before drawing the next job, the queue is asked first.
    EXPECT_FALSE(dc->StartDoc(vt::print::kPrintJobName));
    EXPECT_TRUE(dc->Refusal().startsWith(QStringLiteral("Принтер Turning не принимает задания")))
        << dc->Refusal().toStdString();

    // Open again, the queue takes the next job and prints it.
    ASSERT_TRUE(gCups->Command(queue, vt::test::QueueCommand::Accept));
    drawPage();
    EXPECT_TRUE(dc->EndDoc()) << dc->Refusal().toStdString();
    EXPECT_TRUE(dc->Refusal().isEmpty());
    EXPECT_EQ(gCups->WaitForJob(queue, std::chrono::seconds(60)), vt::print::kPrintJobName)
        << gCups->LogTail().toStdString();
    EXPECT_EQ(JobsOn(queue), jobsBefore + 1);
}

TEST_F(CupsQueueTest, StoppedQueueHoldsTheJobTheRunSaysSoAndIsBookedAndTheJobPrintsOnceStarted)
{
    const QString queue = QStringLiteral("Held");
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        TrimAndRotate& w = PrepareOn(queue, batch);
        const int waitingBefore = gCups->WaitingJobs(queue);
        const std::size_t shownBefore = prompts->Log().size();
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Принтер Held остановлен: задание ждёт в очереди"));
        if (batch) prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Если печать прошла успешно"));
        w.PrintBtn_Click();

        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(prompts->Log().size(), shownBefore + (batch ? 2 : 1));
        EXPECT_EQ(gCups->WaitingJobs(queue), waitingBefore + 1);
        EXPECT_TRUE(gCups->WaitForJob(queue, std::chrono::seconds(0)).isEmpty());
        const auto recs = Counter();
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0], (vt::print::CounterRecord{recs[0].PrintDate, 6, 30, 40, -1}));
        EXPECT_TRUE(w.BlockPrinted);

        // Started again, the queue prints the job as the layout has it.
        ASSERT_TRUE(gCups->Command(queue, vt::test::QueueCommand::Start));
        EXPECT_EQ(gCups->WaitForJob(queue, std::chrono::seconds(60)), vt::print::kPrintJobName)
            << gCups->LogTail().toStdString();
        const PrintedSheet sheet = MeasurePdf(gCups->OutputFile(queue));
        EXPECT_EQ(sheet.pages, 1);
        EXPECT_NEAR(sheet.sizePt.width(), 419.53, 0.5);
        EXPECT_NEAR(sheet.photoMm.left(), LaidOutMm(w).x(), 0.5);
        EXPECT_NEAR(sheet.photoMm.top(), LaidOutMm(w).y(), 0.5);
        EXPECT_NEAR(sheet.photoMm.width(), 30.0, 0.5);
        EXPECT_NEAR(sheet.photoMm.height(), 40.0, 0.5);
        ASSERT_TRUE(gCups->Command(queue, vt::test::QueueCommand::Stop));
    }
}

TEST_F(CupsQueueTest, BatchPrintOnAnAcceptingQueueAsksOnlyTheCleanUpQuestion)
{
    TrimAndRotate& w = PrepareOn(QStringLiteral("Photo"), true);
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Если печать прошла успешно"));
    const PrintedSheet sheet = PrintOn(w, QStringLiteral("Photo"));
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(prompts->Log().size(), 1u);

    EXPECT_EQ(sheet.pages, 1);
    EXPECT_NEAR(sheet.sizePt.width(), 419.53, 0.5);
    EXPECT_NEAR(sheet.sizePt.height(), 595.28, 0.5);
    EXPECT_NEAR(sheet.photoMm.left(), LaidOutMm(w).x(), 0.5);
    EXPECT_NEAR(sheet.photoMm.top(), LaidOutMm(w).y(), 0.5);
    EXPECT_NEAR(sheet.photoMm.width(), 30.0, 0.5);
    EXPECT_NEAR(sheet.photoMm.height(), 40.0, 0.5);
    EXPECT_EQ(Counter().size(), 1u);
    EXPECT_TRUE(w.BlockPrinted);
}

namespace {

// How long a run that waits for a silent print service may take beyond the service's wait.
constexpr auto kRunSlack = std::chrono::milliseconds(2500);

std::chrono::milliseconds Since(const QElapsedTimer& t) { return std::chrono::milliseconds(t.elapsed()); }

// An attribute of a job as the scheduler keeps it (also once the job has printed).
int JobAttribute(int jobId, const char* name)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int value = -1;
    if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO)) value = ippGetInteger(a, 0);
    ippDelete(response);
    return value;
}

int LastJobId(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int id = 0;
    for (int i = 0; i < count; ++i) id = std::max(id, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return id;
}

// The test's scheduler frozen (SIGSTOP) for a scope; it goes on again at the end, also when
// the test fails.
struct SuspendedScheduler {
    SuspendedScheduler() { gCups->Suspend(); }
    ~SuspendedScheduler() { gCups->Resume(); }
    SuspendedScheduler(const SuspendedScheduler&) = delete;
    SuspendedScheduler& operator=(const SuspendedScheduler&) = delete;
};

// Presses "Отмена" in the window of a wait for the print service as soon as it shows.
class CancelWhenAsked {
public:
    CancelWhenAsked()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("frmPrintServiceWait") && w->isVisible())
                    if (auto* cancel = w->findChild<QPushButton*>(QStringLiteral("CancelButton")); cancel && cancel->isEnabled()) {
                        cancel->click();
                        pressed_ = true;
                    }
        });
        timer_.start(50);
    }
    bool Pressed() const { return pressed_; }

private:
    QTimer timer_;
    bool pressed_ = false;
};

// File names created in a folder while it is watched.
class CreatedIn {
public:
    explicit CreatedIn(const char* folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder, IN_CREATE);
    }
    ~CreatedIn()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    QStringList Names() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0) names << QString::fromLocal8Bit(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names;
    }

private:
    int fd_;
};

}  // namespace

TEST_F(CupsQueueTest, RunThatCannotHandOverEndsWithTheReasonWithinTheBoundAndBooksNothing)
{
    struct Case {
        const char* name;
        const char* queue;
        bool batch;
        std::function<void()> before;  // once the workspace is up
        std::function<void()> after;   // undoes it, also when the case fails
        QStringList messages;          // the messages of the run, in order (each by its beginning)
        bool booked;                   // the queue took the job, which is booked
        bool waitsTheBound;            // the run waited for the service as long as it may
    };
    const QString silent = QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rСлужба печати не отвечает");
    const std::string server = qgetenv("CUPS_SERVER").toStdString();
    const Case cases[] = {
        {"held by the queue", "Holding", false, {}, {},
         {QStringLiteral("Принтер Holding задержал задание: задание ждёт в очереди")}, true, false},
        {"queue deleted", "Gone", false, [] { ASSERT_TRUE(gCups->Command(QStringLiteral("Gone"), vt::test::QueueCommand::Delete)); }, {},
         {QStringLiteral("Error changing Page settings. Error Code: 1801"),
          QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rПринтер Gone в системе не обнаружен")},
         false, false},
        {"service not running", "Photo", false,
         [] { ::setenv("CUPS_SERVER", (vt::test::MakeTempDir("nocups") / "cups.sock").c_str(), 1); },
         [server] { ::setenv("CUPS_SERVER", server.c_str(), 1); },
         {QStringLiteral("Error changing Page settings. Error Code: 1722"),
          QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rСлужба печати недоступна: ")},
         false, false},
        {"service suspended", "Photo", true, [] { gCups->Suspend(); }, [] { gCups->Resume(); },
         {QStringLiteral("Error changing Page settings. Error Code: 1460"), silent}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString queue = QString::fromLatin1(c.queue);
        TrimAndRotate& w = PrepareOn(queue, c.batch);
        const int jobsBefore = JobsOn(queue);
        const int waitingBefore = gCups->WaitingJobs(queue);
        const std::size_t shownBefore = prompts->Log().size();
        for (const QString& m : c.messages) prompts->ExpectMessage(ui::MsgResult::OK, m.left(20));
        if (c.booked && c.batch) prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Если печать прошла успешно"));

        // The window's event loop goes on while the run waits.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(100);
        QElapsedTimer clock;
        {
            if (c.before) c.before();
            const struct Undo {
                const std::function<void()>& f;
                ~Undo()
                {
                    if (f) f();
                }
            } undo{c.after};
            clock.start();
            w.PrintBtn_Click();
        }
        const auto took = Since(clock);
        ticker.stop();

        EXPECT_EQ(prompts->Pending(), 0u);
        ASSERT_GE(prompts->Log().size(), shownBefore + std::size_t(c.messages.size()));
        for (int i = 0; i < c.messages.size(); ++i)
            EXPECT_TRUE(prompts->Log()[shownBefore + std::size_t(i)].text.startsWith(c.messages[i]))
                << prompts->Log()[shownBefore + std::size_t(i)].text.toStdString();
        if (c.waitsTheBound) {
            EXPECT_GE(took, printing::kServiceWait - std::chrono::milliseconds(100));
            EXPECT_GT(ticks, int(printing::kServiceWait.count() / 100 / 2)) << took.count() << " ms";
        }
        EXPECT_LE(took, printing::kServiceWait + kRunSlack);
        if (c.booked) {
            EXPECT_EQ(Counter().size(), 1u);
            EXPECT_TRUE(w.BlockPrinted);
            EXPECT_EQ(gCups->WaitingJobs(queue), waitingBefore + 1);
        } else {
            EXPECT_FALSE(CounterExists());
            EXPECT_FALSE(w.BlockPrinted);
            if (queue != QStringLiteral("Gone")) {
                EXPECT_EQ(JobsOn(queue), jobsBefore);
            }
        }
        if (c.batch) {
            EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
            EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("/Photos/AAAAAAAA.stp")));
        }
    }
}

TEST_F(CupsQueueTest, OperatorWhoStopsWaitingForASuspendedServiceEndsTheRunAtOnce)
{
    TrimAndRotate& w = PrepareOn(QStringLiteral("Photo"), false);
    const int jobsBefore = JobsOn(QStringLiteral("Photo"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Error changing Page settings"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20616"));
    QElapsedTimer clock;
    {
        const SuspendedScheduler suspended;
        CancelWhenAsked cancel;
        clock.start();
        w.PrintBtn_Click();
        EXPECT_TRUE(cancel.Pressed());
    }
    EXPECT_LT(Since(clock), std::chrono::milliseconds(printing::kServiceProgressDelayMs) + std::chrono::seconds(2));
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(prompts->MessageTexts().last(),
              QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rОжидание службы печати прервано"));
    EXPECT_FALSE(CounterExists());
    EXPECT_FALSE(w.BlockPrinted);
    EXPECT_EQ(JobsOn(QStringLiteral("Photo")), jobsBefore);
}

TEST_F(CupsQueueTest, StartUpWithASuspendedServiceReachesTheWorkspaceAndPrintingSaysWhy)
{
    // A program folder with its formats and the mode stored for the photo printer.
    ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Photo"), vt::print::PrinterDevMode));
    vt::print::SavePrinterSettings(vt::print::PrinterDevMode, programDir.toStdString());
    SavePhotoFormats(BuiltInPhotoFormats());
    settings::SaveSetting(QStringLiteral("Vantorel"), QStringLiteral("PARAMS"), QStringLiteral("showTutorial"),
                          QStringLiteral("1"));
    SetProgramFolderOverride(programDir + QStringLiteral("/"));
    SetSplashPauseSlice(0);
    vt::print::PrinterDevMode = {0, 0};
    // The process's view of the service starts afresh, as in a program just started.
    printing::InstallBackend(std::make_unique<printing::QtPrintBackend>());
    const struct Cleanup {
        ~Cleanup()
        {
            delete gFrmMain;
            gFrmMain = nullptr;
            SetProgramFolderOverride({});
            printing::SetServiceWait(printing::kServiceWait);
        }
    } cleanup;

    TrimAndRotate* w = nullptr;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Error changing Page settings. Error Code: 1460"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20616"));
    {
        const SuspendedScheduler suspended;
        QElapsedTimer clock;
        clock.start();
        Main({});
        EXPECT_LE(Since(clock), printing::kStartupServiceWait + kRunSlack);
        EXPECT_EQ(printing::ServiceWait(), printing::kServiceWait);
        w = qobject_cast<TrimAndRotate*>(StartupWorkspace());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(prompts->Log().empty()) << prompts->MessageTexts().join(QStringLiteral(" | ")).toStdString();
        // The stored mode and its printer stay; the page is not measured yet.
        EXPECT_EQ(printing::ModePrinterName(vt::print::PrinterDevMode), QStringLiteral("Photo"));
        EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Photo"));
        EXPECT_FALSE(gPrintToFile);
        EXPECT_FALSE(gPrinterAvailable);

        // The operator prints at once: the run asks the service anew and says why it ends.
        PutTrimmedPhoto(*w);
        ASSERT_TRUE(w->PrintBtn->isEnabled());
        clock.restart();
        w->PrintBtn->click();
        EXPECT_LE(Since(clock), printing::kServiceWait + kRunSlack);
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(prompts->MessageTexts().last(),
                  QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rСлужба печати не отвечает"));
        EXPECT_FALSE(CounterExists());
        EXPECT_FALSE(w->BlockPrinted);
    }

    // Once the service answers again, the print button measures the page, lays the sheet out
    // and prints it.
    const int jobsBefore = JobsOn(QStringLiteral("Photo"));
    w->PrintBtn->click();
    EXPECT_TRUE(gPrinterAvailable);
    EXPECT_EQ(gCups->WaitForJob(QStringLiteral("Photo"), std::chrono::seconds(60)), vt::print::kPrintJobName)
        << gCups->LogTail().toStdString();
    EXPECT_EQ(JobsOn(QStringLiteral("Photo")), jobsBefore + 1);
    EXPECT_EQ(Counter().size(), 1u);
    EXPECT_EQ(prompts->Log().size(), 2u);
}

TEST_F(CupsQueueTest, JobCarriesTheOrientationOfThePageAsDrawn)
{
    struct Case {
        const char* queue;
        printing::Orientation chosen;
        int orientationRequested;
    };
    // The photo printer's default is portrait, the wide printer's landscape.
    const Case cases[] = {{"Photo", printing::Orientation::Landscape, IPP_ORIENT_LANDSCAPE},
                          {"Wide", printing::Orientation::Portrait, IPP_ORIENT_PORTRAIT}};
    for (const Case& c : cases) {
        const QString queue = QString::fromLatin1(c.queue);
        SCOPED_TRACE(c.queue);
        printing::ModeBytes mode;
        ASSERT_TRUE(vt::print::GetPrinterSettings(queue, mode));
        auto m = printing::DecodeMode(mode);
        ASSERT_TRUE(m);
        m->fields |= printing::ModeField::Orientation;
        m->orientation = c.chosen;
        vt::print::PrinterDevMode = printing::EncodeMode(*m);
        TrimAndRotate& w = Load();
        ASSERT_EQ(printing::CurrentPrinter(), queue);
        PutTrimmedPhoto(w);

        const PrintedSheet sheet = PrintOn(w, queue);
        EXPECT_EQ(sheet.sizePt.width() > sheet.sizePt.height(), c.chosen == printing::Orientation::Landscape);
        EXPECT_EQ(JobAttribute(LastJobId(queue), "orientation-requested"), c.orientationRequested);
        const QString options = gCups->LastJobOptions(queue);
        EXPECT_TRUE(options.contains(QStringLiteral("orientation-requested=%1").arg(c.orientationRequested)))
            << options.toStdString();
        EXPECT_FALSE(options.contains(QStringLiteral("landscape"))) << options.toStdString();
    }
}

TEST_F(CupsQueueTest, SpoolFileNeverLandsAtTheRootAndOneWrittenShortGoesNowhere)
{
    TrimAndRotate& w = PrepareOn(QStringLiteral("Photo"), false);

    // A temporary folder that does not exist: the job is drawn in the system's own.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    {
        ::setenv("TMPDIR", (vt::test::MakeTempDir("spool") / "missing").c_str(), 1);
        const struct Restore {
            const QByteArray& value;
            ~Restore()
            {
                if (value.isNull())
                    ::unsetenv("TMPDIR");
                else
                    ::setenv("TMPDIR", value.constData(), 1);
            }
        } restore{tmpdir};
        const CreatedIn root("/"), systemTemp("/tmp");
        const PrintedSheet sheet = PrintOn(w, QStringLiteral("Photo"));
        EXPECT_EQ(sheet.pages, 1);
        EXPECT_TRUE(root.Names().filter(QStringLiteral("vantorel-job")).isEmpty());
        EXPECT_FALSE(systemTemp.Names().filter(QStringLiteral("vantorel-job")).isEmpty());
        EXPECT_EQ(Counter().size(), 1u);
    }

    // A spool file the file system takes only the start of: no job, nothing booked, and the
    // reason names the file.
    QFile::remove(programDir + QStringLiteral("/Counter.str"));
    w.BlockPrinted = false;
    const int jobsBefore = JobsOn(QStringLiteral("Photo"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20616"));
    {
        rlimit previous{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const struct Restore {
            rlimit limit;
            void (*signal)(int);
            ~Restore()
            {
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, signal);
            }
        } restore{previous, previousSignal};
        w.PrintBtn_Click();
    }
    EXPECT_EQ(prompts->Pending(), 0u);
    const QString shown = prompts->MessageTexts().last();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ошибка № 20616\rОшибка связи программы с принтером\rНе удалось записать "
                                                "файл ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("vantorel-job-"))) << shown.toStdString();
    EXPECT_EQ(JobsOn(QStringLiteral("Photo")), jobsBefore);
    EXPECT_FALSE(CounterExists());
    EXPECT_FALSE(w.BlockPrinted);
}

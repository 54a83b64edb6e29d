// Printing end to end through a real CUPS queue: a scheduler of the test's own, the
// program's printing layer pointed at it by CUPS_SERVER, the print button's whole path
// through the Qt backend, and the sheet measured in the file the queue wrote.

#include "PrintWindowFixture.h"
#include "PrivateCups.h"

#include "printing/ModeDialog.h"
#include "printing/QtPrintBackend.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cups/cups.h>

#include <cstdlib>

namespace {

vt::test::PrivateCups* gCups = nullptr;
QString gCupsProblem;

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

}  // namespace

class CupsQueueTest : public PrintWindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The scheduler also sets CUPS_SERVER for the process, before anything asks CUPS.
        gCups = new vt::test::PrivateCups;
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
        if (gCupsProblem.isEmpty()) PrintWindowTest::TearDown();
    }
};

TEST_F(CupsQueueTest, PrintButtonPutsTheSheetOnTheQueueWithTheStoredPaper)
{
    // The queue shows up in the program as the machine's printer.
    ASSERT_TRUE(printing::Backend().Printers().contains(QStringLiteral("Photo"))) << gCups->LogTail().toStdString();
    EXPECT_EQ(printing::Backend().DefaultPrinter(), QStringLiteral("Photo"));

    // The operator stored A5 for this queue; the start-up loads it and the workspace makes
    // the queue the current printer.
    printing::ModeBytes mode;
    ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Photo"), mode));
    auto m = printing::DecodeMode(mode);
    ASSERT_TRUE(m);
    m->fields |= printing::ModeField::Paper;
    m->paperName = "A5";
    m->paperWidthUm = 148000;
    m->paperHeightUm = 210000;
    vt::print::SavePrinterSettings(printing::EncodeMode(*m), programDir.toStdString());
    vt::print::LoadPrinterSettings(vt::print::PrinterDevMode, programDir.toStdString());
    TrimAndRotate& w = Load();
    ASSERT_TRUE(gPrinterAvailable);
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Photo"));
    PutTrimmedPhoto(w);

    w.PrintBtn_Click();

    EXPECT_TRUE(prompts->Log().empty());
    const QString title = gCups->WaitForJob(std::chrono::seconds(60));
    ASSERT_EQ(title, QStringLiteral("Vantorel Print")) << gCups->LogTail().toStdString();

    // One job of that name on the queue.
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Photo", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(jobs[0].title, "Vantorel Print");
    cupsFreeJobs(count, jobs);

    // One page of A5 (148 x 210 mm).
    const QString pdf = gCups->OutputFile();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.read(5) == "%PDF-");
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    const double mmPerPt = 25.4 / 72.0;
    EXPECT_NEAR(size.captured(1).toDouble() * mmPerPt, 148.0, 0.5);
    EXPECT_NEAR(size.captured(2).toDouble() * mmPerPt, 210.0, 0.5);

    // The first placed photo, measured on the page rasterised at 300 dpi: 30 x 40 mm.
    const QString png = QString::fromStdString((vt::test::MakeTempDir("raster") / "page").string());
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"),
                                     QStringLiteral("-png"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    QPoint corner(-1, -1);
    for (int y = 0; y < page.height() && corner.x() < 0; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsPhoto(page.pixel(x, y))) {
                corner = QPoint(x, y);
                break;
            }
    ASSERT_GE(corner.x(), 0) << "no photo on the page";
    int right = corner.x(), bottom = corner.y();
    while (right + 1 < page.width() && IsPhoto(page.pixel(right + 1, corner.y() + 20))) ++right;
    while (bottom + 1 < page.height() && IsPhoto(page.pixel(corner.x() + 20, bottom + 1))) ++bottom;
    const double mmPerPixel = 25.4 / 300.0;
    EXPECT_NEAR((right - corner.x() + 1) * mmPerPixel, 30.0, 0.5);
    EXPECT_NEAR((bottom - corner.y() + 1) * mmPerPixel, 40.0, 0.5);
    // The left half of the photo is red, as the picture given to the printer.
    const QRgb left = page.pixel(corner.x() + 20, corner.y() + 100);
    EXPECT_GT(qRed(left), 200);
    EXPECT_LT(qBlue(left), 80);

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

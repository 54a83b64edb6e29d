// The print counter's reports: the period report window (its rows, column groups, totals
// and the printed pages) and Report.txt with the editor it opens in.

#include "PrintWindowFixture.h"

#include "core/Cp1251.h"
#include "core/OleDate.h"
#include "print/CounterReports.h"
#include "print/frmCounterAnnualReport.h"
#include "print/frmPrinterSetup.h"
#include "ui/Process.h"
#include "ui/Windows.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmMain.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLocale>
#include <QStandardPaths>

#include <csignal>
#include <map>
#include <set>
#include <sys/resource.h>

using namespace vt::print;

namespace {

// Feeds print counter records to the two reports and checks what comes out. Records built here are
// written as Counter.str into the program folder, where the report window and the text report find
// them. Printing ends in a fake backend whose recorded jobs are examined afterwards, and a message
// has to be announced to prompts before the call that shows it. The grouping, layout and text
// functions are also called directly, without a window or a file. The last tests start from the
// main window's menus, where closing a report must bring the workspace back.
CounterRecord Rec(int w, int h, int qty, bool colour, double date = 46095.378)  // 14 March 2026 09:04:19
{
    CounterRecord r;
    r.PrintDate = date;
    r.WidthMM = std::int16_t(w);
    r.HeightMM = std::int16_t(h);
    r.PhotoQty = std::int16_t(qty);
    r.IsColor = colour ? -1 : 0;
    return r;
}

// Replaces the whole file, so an empty list leaves an existing counter of zero bytes, which the
// tests use next to a missing one. A failed ASSERT_TRUE leaves only this helper, not the test that
// called it.
void WriteCounter(const QString& folder, const std::vector<CounterRecord>& recs)
{
    QFile f(folder + QStringLiteral("/Counter.str"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const CounterRecord& r : recs) {
        const std::string b = EncodeCounterRecord(r);
        f.write(b.data(), qint64(b.size()));
    }
}

}  // namespace

// ---- Grouping ----

TEST(GroupCounterRecords, RowsBySizeAndColourInFirstSeenOrder)
{
    // The dates are deliberately out of order: the earliest, d2, belongs to the second record, so
    // taking the first and last records as the period would fail.
    const double d1 = vt::ToOleDate({2026, 3, 2, 10, 0, 0});
    const double d2 = vt::ToOleDate({2026, 1, 5, 9, 0, 0});
    const double d3 = vt::ToOleDate({2026, 4, 1, 18, 30, 0});
    const CounterSummary s = GroupCounterRecords({Rec(30, 40, 6, true, d1), Rec(30, 40, 4, false, d2),
                                                  Rec(35, 45, 2, true, d3), Rec(30, 40, 8, true, d1)});
    // Size and colour together form the key. The first and fourth records share 30x40 in colour
    // and become one row of 2 blocks and 6 + 8 = 14 photos, while 30x40 without colour keeps a row
    // of its own.
    const std::vector<ReportRow> want{{QStringLiteral("30x40"), 2, 14, -1},
                                      {QStringLiteral("30x40"), 1, 4, 0},
                                      {QStringLiteral("35x45"), 1, 2, -1}};
    EXPECT_EQ(s.Rows, want);
    EXPECT_EQ(s.FirstDate, d2);
    EXPECT_EQ(s.LastDate, d3);
    EXPECT_EQ(s.TotalBlocks, 4);
    // The totals run over all records: 6 + 4 + 2 + 8 = 20 photos in 4 blocks.
    EXPECT_EQ(s.TotalPhotos, 20);

    const CounterSummary one = GroupCounterRecords({Rec(30, 40, 6, true, d1)});
    EXPECT_EQ(one.FirstDate, one.LastDate);
    EXPECT_TRUE(GroupCounterRecords({}).Rows.empty());
}

TEST(LayoutAnnualReport, RowsFillColumnGroupsThenRunOnBelow)
{
    // The offsets are the printer's edges. The printable area ends at 240 + 16358 = 16598 from the
    // top of the sheet, which is the limit that decides how many rows fit.
    PrinterPageParams page;
    page.HorzRes = 11426;
    page.VertRes = 16358;
    page.OffsetX = page.OffsetY = 240;
    const ReportDesign d;
    const ReportGeometry g = LayoutAnnualReport(200, page, d);
    EXPECT_EQ(g.GroupWidth, 4700);
    EXPECT_EQ(g.TableTop, 1440);
    EXPECT_EQ(g.FirstRowTop, 2010);
    // (16598 - 2010) / 285 = 51.2: 51 rows a group; two groups fit the page's width.
    ASSERT_EQ(g.GroupLeft.size(), 2u);
    // The second group starts at 5140. A third would start at 10040 and end at 14740, beyond the
    // right edge at 240 + 11426 = 11666, so there are only two.
    EXPECT_EQ(g.GroupLeft[1], 240 + 4700 + 200);
    // Row indexes count from 0 here: 0 to 50 fill the first group, and 51 starts the second at the
    // same height as row 0.
    EXPECT_EQ(g.Rows[50].Group, 0);
    EXPECT_EQ(g.Rows[51].Group, 1);
    EXPECT_EQ(g.Rows[51].Top, 2010);
    EXPECT_EQ(g.Rows[199].Group, 1);
    // The last group takes whatever is left and does not stop at the page's bottom. It holds 200 -
    // 51 = 149 rows, so its last one is 148 steps below its first.
    EXPECT_EQ(g.Rows[199].Top, 2010 + 148 * 285);  // run on below the page
    // The totals leave half a row of space under the last row: 142 is 285 / 2 in whole numbers.
    EXPECT_EQ(g.TotalTop, g.Rows[199].Top + 285 + 142);

    // Exactly one group's worth of rows: an empty group follows, the totals stand under it.
    const ReportGeometry full = LayoutAnnualReport(51, page, d);
    ASSERT_EQ(full.GroupLeft.size(), 2u);
    EXPECT_EQ(full.TotalLeft, full.GroupLeft[1]);
    // With no rows in the second group, the totals need only the half row of space below
    // FirstRowTop, which gives 2152.
    EXPECT_EQ(full.TotalTop, 2010 + 142);
}

// ---- The window ----

class ReportWindowTest : public PrintWindowTest {
protected:
    // Runs the load step by hand, since no main window does it here. The workspace is shown first
    // so that a test can see whether loading the report hid it. Anything the load reads, such as
    // the counter file or expected messages, must be in place before this call.
    frmCounterAnnualReport& Open()
    {
        workspace = std::make_unique<QWidget>();
        workspace->show();
        report = std::make_unique<frmCounterAnnualReport>(workspace.get());
        report->Form_Load();
        return *report;
    }
    // The report goes first because it was built with a pointer to the workspace, and the base
    // class cleans up only after both are gone.
    void TearDown() override
    {
        report.reset();
        workspace.reset();
        PrintWindowTest::TearDown();
    }
    // Captions printed on each page.
    std::vector<std::multiset<QString>> PrintedPages()
    {
        std::vector<std::multiset<QString>> out;
        // Gives an empty list when nothing was printed. Otherwise only the latest job is read, and
        // multisets keep repeated captions countable.
        if (fake->Jobs().empty()) return out;
        for (const printing::RecordedPage& p : fake->Jobs().back().pages) {
            std::multiset<QString> texts;
            for (const printing::RecordedText& t : p.texts) texts.insert(t.text);
            out.push_back(texts);
        }
        return out;
    }

    std::unique_ptr<QWidget> workspace;
    std::unique_ptr<frmCounterAnnualReport> report;
};

TEST_F(ReportWindowTest, ThreeRecordsGiveTwoRowsWithTheirTotals)
{
    WriteCounter(programDir, {Rec(30, 40, 6, true), Rec(30, 40, 4, false), Rec(30, 40, 8, true)});
    frmCounterAnnualReport& r = Open();
    EXPECT_FALSE(r.CloseOnActivate);
    EXPECT_TRUE(workspace->isHidden());
    EXPECT_EQ(r.windowTitle(), QStringLiteral("Отчет"));
    struct Row {
        const char *size, *blocks, *photos, *colour;
    };
    // The two colour records add up to 2 blocks and 14 photos; the one without colour stays a
    // separate row with 4.
    const Row want[] = {{"30x40", "2", "14", "Да"}, {"30x40", "1", "4", "Нет"}};
    // Row labels are numbered from 1, unlike the rows of the geometry, which count from 0.
    for (int i = 1; i <= 2; ++i) {
        const Row& w = want[i - 1];
        EXPECT_EQ(r.lblPhSize(i)->text(), QString::fromUtf8(w.size));
        EXPECT_EQ(r.lblBlockQty(i)->text(), QString::fromUtf8(w.blocks));
        EXPECT_EQ(r.lblPhotoQty(i)->text(), QString::fromUtf8(w.photos));
        EXPECT_EQ(r.lblIsColor(i)->text(), QString::fromUtf8(w.colour));
    }
    // Labels exist only for rows that have data, so number 3 must not have been created.
    EXPECT_FALSE(r.lblPhSize.Exists(3));
    EXPECT_EQ(r.lblBlockQtyTot->text(), QStringLiteral("3"));
    EXPECT_EQ(r.lblPhotoQtyTot->text(), QStringLiteral("18"));
    // The expected date is formatted with the same default locale as the window, so the test does
    // not depend on the machine's regional settings. All records share one day, hence the same
    // text at both ends.
    const QString day = QLocale().toString(QDate(2026, 3, 14), QLocale::ShortFormat);
    EXPECT_EQ(r.lblPeriodFrom->text(), day);
    EXPECT_EQ(r.lblPeriodTo->text(), day);
    // The page frame is the printable area; the period stands at the printer's edges.
    EXPECT_EQ(ws::Width(r.FrPage), 11426);
    EXPECT_EQ(ws::Left(r.frPeriod), 240);
    EXPECT_EQ(ws::Top(r.lblPhSize(1)), 2010);
    EXPECT_EQ(ws::Top(r.lblPhSize(2)), 2010 + 285);
    // Two rows of 285 and the half row of space put the totals at 2010 + 570 + 142 = 2722.
    EXPECT_EQ(ws::Top(r.frTotal), 2010 + 2 * 285 + 142);

    // Escape closes the window and the workspace comes back.
    r.Form_KeyUp(27);
    EXPECT_FALSE(workspace->isHidden());
}

TEST_F(ReportWindowTest, NoRecordsCloseTheWindowOnActivation)
{
    // A missing counter and an empty one must look the same to the user.
    for (bool fileExists : {false, true}) {
        if (fileExists) WriteCounter(programDir, {});
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("В реестре печати нет записей.\rС момента обнуления "
                                                                  "отчета не было напечатано ни одной фотографии."));
        frmCounterAnnualReport& r = Open();
        EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Information);
        // Loading only raises the flag. The window closes later, when Form_Activate runs, so the
        // caller of Form_Load still holds a living window.
        EXPECT_TRUE(r.CloseOnActivate);
        EXPECT_FALSE(workspace->isHidden());
        // Shown first, because otherwise the check that activation hides the window would pass
        // without proving anything.
        r.show();
        r.Form_Activate();
        EXPECT_FALSE(r.isVisible()) << fileExists;
    }
}

TEST_F(ReportWindowTest, WithoutAPrinterTheReportShows20616AndCloses)
{
    WriteCounter(programDir, {Rec(30, 40, 6, true)});
    // The printer of the stored mode was removed from the system.
    auto empty = std::make_unique<printing::FakePrintBackend>();
    empty->SetDefault(QStringLiteral("Gone"));
    auto previous = printing::InstallBackend(std::move(empty));
    // Two messages are expected in this order: the failed page settings, then the report's own
    // error naming the printer.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Error changing Page settings"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Принтер Gone в системе не обнаружен"));
    frmCounterAnnualReport& r = Open();
    EXPECT_TRUE(prompts->Log().back().text.contains(QStringLiteral("20616")));
    EXPECT_TRUE(r.CloseOnActivate);
    EXPECT_FALSE(workspace->isHidden());
    // The backend set aside above goes back before the fixture's own cleanup, so later tests do
    // not meet the empty one.
    printing::InstallBackend(std::move(previous));
}

TEST_F(ReportWindowTest, PrintingCentresEachCaptionOnItsLabel)
{
    WriteCounter(programDir, {Rec(30, 40, 6, true), Rec(35, 45, 2, false)});
    frmCounterAnnualReport& r = Open();
    r.PrintAnualReport();
    ASSERT_EQ(fake->Jobs().size(), 1u);
    const printing::RecordedJob& job = fake->Jobs()[0];
    EXPECT_EQ(job.documentName, QStringLiteral("Vantorel Print"));
    EXPECT_TRUE(job.ended);
    ASSERT_EQ(job.pages.size(), 1u);
    // Device contexts opened for printing must all be closed again once the job has ended.
    EXPECT_EQ(fake->OpenContexts(), 0);
    std::map<QString, printing::RecordedText> byText;
    // emplace keeps the first text when a caption occurs twice, so the checks below use captions
    // that occur once: 35x45 is the size of one row, and 8 is the total 6 + 2, equal to no single
    // count.
    for (const printing::RecordedText& t : job.pages[0].texts) byText.emplace(t.text, t);

    // The expected left edge is the label's own left plus half the space that the text leaves free
    // in it, measured with the font recorded for the printed text. The result is in the
    // coordinates of the label's frame; each check then adds its frame's shift.
    auto centred = [](const QLabel* l, const printing::RecordedText& t) {
        return ws::Left(l) + (ws::Width(l) - printing::FakePrintBackend::TextExtentOf(t.text, t.font).width()) / 2;
    };
    // In the period frame: the frame's own coordinates.
    const printing::RecordedText& caption = byText.at(QStringLiteral("Итоговый отчет за период"));
    EXPECT_DOUBLE_EQ(caption.twips.x(), centred(r.lblReportCaption, caption));
    EXPECT_DOUBLE_EQ(caption.twips.y(), ws::Top(r.lblReportCaption));
    EXPECT_TRUE(caption.font.bold);
    // In the page frame: less the printer's edges, plus the frame's top.
    const printing::RecordedText& size = byText.at(QStringLiteral("35x45"));
    EXPECT_DOUBLE_EQ(size.twips.x(), centred(r.lblPhSize(2), size) - 240);
    // The second row's label stands at 2010 + 285 = 2295 in the frame, so its caption is printed
    // at 2295 + 120 - 240 = 2175.
    EXPECT_DOUBLE_EQ(size.twips.y(), ws::Top(r.lblPhSize(2)) + 120 - 240);
    EXPECT_EQ(size.font.name, QStringLiteral("Arial"));
    EXPECT_EQ(size.font.points, 10);
    // In the totals frame: the frame's place, less the printer's edges.
    const printing::RecordedText& total = byText.at(QStringLiteral("8"));
    EXPECT_DOUBLE_EQ(total.twips.x(), centred(r.lblPhotoQtyTot, total) + ws::Left(r.frTotal) - 240);
    EXPECT_DOUBLE_EQ(total.twips.y(), ws::Top(r.lblPhotoQtyTot) + ws::Top(r.frTotal) - 240);
    EXPECT_EQ(byText.count(QStringLiteral("Итого:")), 1u);
}

TEST_F(ReportWindowTest, ManyRowsTakeASecondGroupAndASecondPageWithNoRowLost)
{
    // 150 sizes: 51 rows a group, two groups across the page, the rest beyond its bottom.
    std::vector<CounterRecord> recs;
    // The widths run from 10 to 159, so each record has a size of its own and makes its own row,
    // and a row can be found again by its caption.
    for (int i = 0; i < 150; ++i) recs.push_back(Rec(10 + i, 20, 1, true));
    WriteCounter(programDir, recs);
    frmCounterAnnualReport& r = Open();
    ASSERT_EQ(r.Geometry().GroupLeft.size(), 2u);
    EXPECT_TRUE(r.lblPhSizeTitle.Exists(2));
    // Label 52 is the first row of the second group: one group width and one gap to the right of
    // label 1, at the same height.
    EXPECT_EQ(ws::Left(r.lblPhSize(52)), ws::Left(r.lblPhSize(1)) + 4700 + 200);
    EXPECT_EQ(ws::Top(r.lblPhSize(52)), ws::Top(r.lblPhSize(1)));

    r.PrintAnualReport();
    const auto pages = PrintedPages();
    ASSERT_EQ(pages.size(), 2u);
    // Every row once, on some page; the rows beyond the page's bottom on the second.
    std::multiset<QString> all;
    for (const auto& p : pages) all.insert(p.begin(), p.end());
    // Exactly one hit rules out both a row lost at the page break and a row printed on both pages.
    for (int i = 0; i < 150; ++i) EXPECT_EQ(all.count(QString::number(10 + i) + QStringLiteral("x20")), 1u) << i;
    EXPECT_EQ(pages[1].count(QStringLiteral("159x20")), 1u);
    EXPECT_EQ(pages[0].count(QStringLiteral("10x20")), 1u);
    // The second page repeats the titles of the groups it continues; the totals follow
    // the last row, the period stays on the first page.
    EXPECT_EQ(pages[0].count(QStringLiteral("Размер")), 2u);
    EXPECT_GE(pages[1].count(QStringLiteral("Размер")), 1u);
    EXPECT_EQ(pages[1].count(QStringLiteral("Итого:")), 1u);
    // Each record is one block with one photo, so the block total and the photo total are both 150
    // and the caption must appear twice.
    EXPECT_EQ(pages[1].count(QStringLiteral("150")), 2u);  // both totals
    EXPECT_EQ(pages[1].count(QStringLiteral("Итоговый отчет за период")), 0u);
    // The totals stand in the last group's column, under its last row.
    const printing::RecordedPage& last = fake->Jobs().back().pages.back();
    // The zeros serve as a check too: if the totals caption were missing, totalX would stay 0 and
    // fail the comparison with the second group's left edge.
    double lastRowY = 0, totalX = 0, totalY = 0;
    for (const printing::RecordedText& t : last.texts) {
        if (t.text == QStringLiteral("159x20")) lastRowY = t.twips.y();
        if (t.text == QStringLiteral("Итого:")) {
            totalX = t.twips.x();
            totalY = t.twips.y();
        }
    }
    // Printed positions are measured from the printable area, so the printer's edge of 240 is
    // taken off the layout's value.
    EXPECT_GE(totalX, r.Geometry().GroupLeft[1] - 240);
    EXPECT_GT(totalY, lastRowY);
    // No caption is printed below the printable area.
    for (const printing::RecordedPage& p : fake->Jobs().back().pages)
        for (const printing::RecordedText& t : p.texts) EXPECT_LE(t.twips.y() + 200, 16358) << t.text.toStdString();
}

TEST_F(ReportWindowTest, AJobThePrinterRefusesIsAbortedAndReported)
{
    WriteCounter(programDir, {Rec(30, 40, 6, true)});
    frmCounterAnnualReport& r = Open();
    // Set only after Open, so the window loads normally and the refusal first shows up when a page
    // is started.
    fake->Find(QStringLiteral("Lab"))->refuseStartPage = true;
    fake->Find(QStringLiteral("Lab"))->refusalReason = QStringLiteral("Бумага кончилась");
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Бумага кончилась"));
    // This failure is handled inside: the call returns normally after showing the printer's reason
    // together with number 20616.
    r.PrintAnualReport();
    EXPECT_TRUE(prompts->Log().back().text.contains(QStringLiteral("20616")));
    ASSERT_EQ(fake->Jobs().size(), 1u);
    // The job had already been started when the page was refused, so it has to be aborted, not
    // ended, and its context released.
    EXPECT_TRUE(fake->Jobs()[0].aborted);
    EXPECT_EQ(fake->OpenContexts(), 0);
}

TEST_F(ReportWindowTest, AModeThePrinterRefusesGoesToTheCaller)
{
    WriteCounter(programDir, {Rec(30, 40, 6, true)});
    frmCounterAnnualReport& r = Open();
    // The stored mode is changed to 100 bytes after the window has loaded, so only the printing
    // step meets it.
    PrinterDevMode.resize(100);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка записи параметров принтера Lab."));
    // Unlike a refused page, this error is both shown and passed on to the caller, and it happens
    // before a job exists.
    EXPECT_THROW(r.PrintAnualReport(), vt::NumberedError);
    EXPECT_TRUE(fake->Jobs().empty());
}

// ---- Report.txt ----

namespace {

// The report is written in this single-byte code page, where a Cyrillic letter takes one byte, so
// string positions in the tests are equal to columns.
std::string Cp(const char* utf8) { return vt::Utf8ToCp1251(utf8); }

// Records the programs the report starts.
class RecordingProcesses final : public ui::ProcessService {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };
    // Points into the fixture, so the list can be read after the service has been handed over. The
    // list must live longer than the service.
    std::vector<Started>* starts;
    explicit RecordingProcesses(std::vector<Started>* s) : starts(s) {}
    // Claims success without starting anything, which leaves the report procedure on its normal
    // path.
    bool Start(const QString& program, const QStringList& arguments, ui::WindowStyle) override
    {
        starts->push_back({program, arguments});
        return true;
    }
    bool OpenDocument(const QString&) override { return false; }
};

}  // namespace

TEST(DetailReport, LinesStandInZonesOfFourteenColumns)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // Both records share one moment, so the two rows differ only in size, quantity and colour.
    const double at = vt::ToOleDate({2026, 3, 14, 9, 5, 0});
    const std::string got = DetailReportBytes({Rec(35, 45, 4, true, at), Rec(30, 40, 12, false, at)}, ru,
                                              {2026, 3, 20, 12, 0, 0});
    const auto sp = [](int n) { return std::string(std::size_t(n), ' '); };
    // Each field starts at a multiple of 14. The title begins at 14 and is 23 characters long, so
    // it ends at 37 and five blanks lead to 42. A quantity has a blank before it inside its zone:
    // after 35x45 come 9 blanks up to 14 and one more before the 4. The longer values 12 and "Нет"
    // take correspondingly fewer blanks behind them.
    const std::string want = sp(14) + Cp("Отчет печати фотографий") + sp(5) + Cp("20 марта 2026") + "\r\n" +  //
                             "\r\n" +                                                                           //
                             Cp("Размер(мм)") + sp(4) + Cp("Количество") + sp(4) + Cp("Цвет") + sp(10) + Cp("Дата") +
                             sp(10) + Cp("Время") + "\r\n" +                                                     //
                             "35x45" + sp(10) + "4" + sp(12) + Cp("Да") + sp(12) + "14.03.26" + sp(6) + "09:05\r\n" +
                             "30x40" + sp(10) + "12" + sp(11) + Cp("Нет") + sp(11) + "14.03.26" + sp(6) + "09:05\r\n";
    EXPECT_EQ(got, want);
    // The title's date begins in column 43.
    EXPECT_EQ(got.find(Cp("20 марта")), 42u);
}

TEST(DetailReport, DatesAndTimesTakeTheLocalesSeparators)
{
    struct Case {
        QLocale locale;
        const char* date;
        const char* time;
    };
    // Only the date separator changes between locales. Day, month and two-digit year keep that
    // order even for the United States, and the time stays in 24-hour form.
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "14.03.26", "21:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "14/03/26", "21:05"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "14-03-26", "21:05"},
        {QLocale::c(), "14/03/26", "21:05"},
    };
    // The 40 seconds are there to show that the time is cut to minutes and not rounded up to
    // 21:06.
    const double at = vt::ToOleDate({2026, 3, 14, 21, 5, 40});
    for (const Case& c : cases) {
        const std::string text = DetailReportBytes({Rec(35, 45, 4, true, at)}, c.locale, {2026, 3, 20, 12, 0, 0});
        const std::string last = text.substr(text.rfind("35x45"));
        // The row starts at its size text, so offset 42 is the fourth zone, where the date begins.
        // Comparing to the end of the string also fixes the six blanks and the line ending.
        EXPECT_EQ(last.substr(42), std::string(c.date) + std::string(6, ' ') + c.time + "\r\n")
            << c.locale.name().toStdString();
    }
}

class DetailReportTest : public PrintWindowTest {
protected:
    void SetUp() override
    {
        PrintWindowTest::SetUp();
        previousProcesses = ui::InstallProcessService(std::make_unique<RecordingProcesses>(&starts));
        // Saved before the change below, because the variable belongs to the whole process and
        // would otherwise affect every later test.
        savedPath = qgetenv("PATH");
        // A folder on the search path holding the desktop's opener.
        bin = QString::fromStdString(vt::test::MakeTempDir("bin").string());
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        // Without the execute permission the file would not count as a program on the search path.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The folder becomes the entire search path, so an opener installed on the machine cannot
        // be found by accident.
        qputenv("PATH", bin.toUtf8());
    }
    void TearDown() override
    {
        // The path and the process service are put back before the base class cleans up, in the
        // reverse of the order in which they were set up.
        qputenv("PATH", savedPath);
        ui::InstallProcessService(std::move(previousProcesses));
        PrintWindowTest::TearDown();
    }
    // Sets both names of the folder: the helpers write and read through programDir, while the
    // program itself goes by gAppPath. Changing one alone would part the counter from the report.
    void UseProgramFolder(const QString& name)
    {
        programDir = QString::fromStdString((vt::test::MakeTempDir("report") / name.toStdString()).string());
        QDir().mkpath(programDir);
        gAppPath = programDir;
    }
    // A missing report and an empty one both give an empty array, so tests that need the
    // difference ask whether the file exists.
    QByteArray ReportBytes()
    {
        QFile f(programDir + QStringLiteral("/Report.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Announces only a part of the text; the message goes on, and a test below checks its ending.
    void ExpectIntroduction() { prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Детальный отчет формируется")); }

    std::vector<RecordingProcesses::Started> starts;
    std::unique_ptr<ui::ProcessService> previousProcesses;
    QByteArray savedPath;
    QString bin;
};

TEST_F(DetailReportTest, ReportOpensInTheDesktopsEditorWithItsPathAsOneArgument)
{
    TrimAndRotate& w = Load();
    // Blanks and quotation marks in the folder name would split or damage the path if it were
    // pasted into a command line.
    UseProgramFolder(QStringLiteral("Фото \"студия\" 1"));
    WriteCounter(programDir, {Rec(35, 45, 4, true)});
    ExpectIntroduction();
    w.MakeDetailCounterReport();
    EXPECT_TRUE(prompts->Log().back().text.endsWith(QStringLiteral("текстового редактора \"Блокнот\"")));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, bin + QStringLiteral("/xdg-open"));
    // The list must have exactly one element, the full path with its quotation marks untouched.
    EXPECT_EQ(starts[0].arguments, QStringList{programDir + QStringLiteral("/Report.txt")});
    EXPECT_TRUE(ReportBytes().endsWith("\r\n"));
    EXPECT_TRUE(ReportBytes().contains("35x45"));
}

TEST_F(DetailReportTest, WithoutAnEditorTheReportStaysWritten)
{
    TrimAndRotate& w = Load();
    WriteCounter(programDir, {Rec(35, 45, 4, true)});
    // An empty folder as the search path means that no opener can be found.
    qputenv("PATH", QString::fromStdString(vt::test::MakeTempDir("empty").string()).toUtf8());
    ExpectIntroduction();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Для вывода отчета печати фотографий на Вашкм компьютере "
                                                              "должна быть установлена программа \"Блокнот\""));
    w.MakeDetailCounterReport();
    EXPECT_TRUE(starts.empty());
    // The report is written before the editor is looked for, so the user still has the file.
    EXPECT_TRUE(ReportBytes().contains("35x45"));
}

TEST_F(DetailReportTest, AnOpenerThatFailsGivesTheMissingEditorMessageAndOneThatSucceedsNothing)
{
    // The desktop's opener really runs: it ends with a failure when it finds no editor for
    // text files or cannot start one. That end comes after the report procedure has returned.
    struct Case {
        const char* what;
        const char* script;
        bool message;
    };
    // The scripts use only the shell and its built-in commands, because the search path holds
    // nothing but the opener. The last one succeeds only if its first argument is an existing
    // file, so it also proves that the path arrived whole.
    const Case cases[] = {
        {"exits with a failure", "#!/bin/sh\nexit 3\n", true},
        {"cannot be started", "#!/nonexistent/interpreter\n", true},
        {"dies", "#!/bin/sh\nkill -9 $$\n", true},
        {"opens the report", "#!/bin/sh\n[ -f \"$1\" ] && exit 0\nexit 1\n", false},
    };
    TrimAndRotate& w = Load();
    WriteCounter(programDir, {Rec(35, 45, 4, true)});
    // Real processes are needed here, so the recording service is set aside and put back at the
    // end for the fixture to replace.
    auto recording = ui::InstallProcessService(ui::MakeSystemProcessService());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile opener(bin + QStringLiteral("/xdg-open"));
        // Rewriting the existing file keeps the execute permission given in SetUp, so it need not
        // be set again.
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        opener.write(c.script);
        opener.close();
        const std::size_t before = prompts->Log().size();
        ExpectIntroduction();
        if (c.message)
            prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Для вывода отчета печати фотографий на Вашкм "
                                                                      "компьютере должна быть установлена программа "
                                                                      "\"Блокнот\""));
        w.MakeDetailCounterReport();
        // Only the introduction has been shown so far. A start failure must not be reported
        // earlier than any other failure.
        EXPECT_EQ(prompts->Log().size(), before + 1) << "nothing is said before the opener has ended";
        // The opener's end arrives as events.
        QElapsedTimer t;
        t.start();
        // Handles events until the program's end has been noticed, but for at most ten seconds, so
        // a hanging opener fails the test instead of blocking it.
        while (ui::WatchedProgramsRunning() > 0 && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(ui::WatchedProgramsRunning(), 0);
        EXPECT_EQ(prompts->Pending(), 0u);
        // A failing opener adds the introduction and one more message; a successful one adds the
        // introduction alone.
        EXPECT_EQ(prompts->Log().size(), before + (c.message ? 2 : 1));
    }
    ui::InstallProcessService(std::move(recording));
}

TEST_F(DetailReportTest, EmptyOrMissingCounterWritesNothing)
{
    TrimAndRotate& w = Load();
    for (bool fileExists : {false, true}) {
        if (fileExists) WriteCounter(programDir, {});
        // No introduction is expected: the check for records comes before it.
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("В реестре печати нет записей."));
        w.MakeDetailCounterReport();
        EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/Report.txt"))) << fileExists;
    }
    EXPECT_TRUE(starts.empty());
}

TEST_F(DetailReportTest, AReportThatCannotBeWrittenKeepsTheOldOne)
{
    TrimAndRotate& w = Load();
    // A report row is 42 + 8 + 6 + 5 + 2 = 63 bytes, so 200 rows need 12600 bytes, far beyond the
    // limit of 1024 set below.
    std::vector<CounterRecord> recs(200, Rec(35, 45, 4, true));
    WriteCounter(programDir, recs);
    {
        // The braces close the file, so the old text is on disk before the limit takes effect.
        QFile old(programDir + QStringLiteral("/Report.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report\r\n");
    }
    // Files of this process may not grow beyond 1 KiB for a moment (root ignores modes).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write fail with an ordinary error that the program can report.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, which is what allows an ordinary user to
    // raise it again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectIntroduction();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка №"));
    // Called through the menu handler, which has to turn the failure into a message instead of
    // letting the error out.
    w.mnuOptionsDetailCounterReport_Click();
    // Limit and signal are put back before the checks, so that the test's own output is not cut
    // short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(ReportBytes(), QByteArray("old report\r\n"));
    EXPECT_TRUE(starts.empty());
    QDir dir(programDir);
    // The new text goes to a temporary file first, and the failed attempt must remove it.
    EXPECT_EQ(dir.entryList({QStringLiteral("Report.txt.tmp*")}, QDir::Files).size(), 0);
}

// ---- From the workspace's menus, inside the main window ----

class MainWindowReportTest : public PrintWindowTest {
protected:
    void SetUp() override
    {
        PrintWindowTest::SetUp();
        main = std::make_unique<frmMain>();
        main->resize(1280, 800);
        main->show();
        // The global pointer is set before the workspace is created, so code that runs during its
        // creation can already find the main window.
        gFrmMain = main.get();
        workspace = static_cast<TrimAndRotate*>(CurrentWorkspaceHost().Create(*main));
        workspace->parentWidget()->show();
        main->ActivateChild(workspace);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Cleared before the window is destroyed, so nothing that runs during destruction can
        // reach it through the global pointer.
        gFrmMain = nullptr;
        main.reset();
        // Objects marked for later deletion are deleted only when such events are delivered. No
        // event loop runs here, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintWindowTest::TearDown();
    }
    // Asks the surrounding sub-window, because that is what is shown or hidden inside the main
    // window.
    bool WorkspaceShown() const { return workspace->parentWidget()->isVisible(); }

    std::unique_ptr<frmMain> main;
    // Not owned by the fixture: the workspace lives inside the main window and goes with it.
    TrimAndRotate* workspace = nullptr;
};

TEST_F(MainWindowReportTest, ReportReplacesTheWorkspaceAndPrintsFromTheMainWindowsCommand)
{
    WriteCounter(programDir, {Rec(30, 40, 6, true), Rec(30, 40, 4, false)});
    workspace->mnuOptionsCounterReport_Click();
    QWidget* active = main->ActiveChild();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->objectName(), QStringLiteral("frmCounterAnnualReport"));
    EXPECT_FALSE(WorkspaceShown());
    // It fills the main window's client area.
    EXPECT_EQ(active->parentWidget()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(active->parentWidget()->size(), main->Area()->viewport()->size());

    // File > Print (Ctrl+P) of the main window prints the report.
    main->mnuFilePrint->trigger();
    ASSERT_EQ(fake->Jobs().size(), 1u);
    std::multiset<QString> texts;
    for (const printing::RecordedText& t : fake->Jobs()[0].pages.at(0).texts) texts.insert(t.text);
    EXPECT_EQ(texts.count(QStringLiteral("Итоговый отчет за период")), 1u);
    // One row in colour and one without share this size, so the caption is printed twice; the 10
    // below is the photo total 6 + 4.
    EXPECT_EQ(texts.count(QStringLiteral("30x40")), 2u);
    EXPECT_EQ(texts.count(QStringLiteral("10")), 1u);

    static_cast<frmCounterAnnualReport*>(active)->Form_KeyUp(27);
    // Closing leaves the report's deletion pending. Delivering it here lets the next lines see the
    // final state, and the pointer active must not be used any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(WorkspaceShown());
    EXPECT_EQ(main->ActiveChild(), workspace);
}

TEST_F(MainWindowReportTest, AFailedReportClosesAtOnceAndTheWorkspaceStays)
{
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("В реестре печати нет записей."));
    workspace->mnuOptionsCounterReport_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(WorkspaceShown());
    EXPECT_EQ(main->ActiveChild(), workspace);
    // The window was created although there was nothing to report, so it must be gone from the
    // main window's children, not just hidden.
    EXPECT_TRUE(main->findChildren<frmCounterAnnualReport*>().isEmpty());
}

TEST_F(MainWindowReportTest, SetupFromTheMenuShowsTheFileSymbolAfterFilesWereChosen)
{
    ASSERT_EQ(workspace->PrintBtn->property("Picture").toInt(), 6);
    // Installed before the menu command, because the dialog is modal and the trigger does not
    // return until it closes. The callback fills in the dialog and presses OK from inside.
    ui::ModalDriverScope driver([](QWidget* w) {
        auto* setup = qobject_cast<frmPrinterSetup*>(w);
        ASSERT_NE(setup, nullptr);
        setup->cmbPrinterName->setCurrentIndex(0);
        setup->btnOK->click();
    });
    workspace->mnuFilePrinterSetup->trigger();
    EXPECT_TRUE(gPrintToFile);
    // The symbol on the print button has to follow the choice at once, going from 6 to 7 without a
    // restart.
    EXPECT_EQ(workspace->PrintBtn->property("Picture").toInt(), 7);
    // The choice is also stored, with -1 standing for true.
    EXPECT_EQ(settings::GetSetting(gAppName, "PARAMS", "PrintToFile"), QStringLiteral("-1"));
}

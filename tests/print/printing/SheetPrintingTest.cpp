/*
 * Follows a print job from laid-out sheets to finished pages, then checks the bookkeeping around
 * it: counter records, clearing the batch folder and font sizes on a canvas. The print tests
 * install a backend, fetch a mode, build sheets for that printer and pass them with a picture
 * producer to the print call. The fake backend records jobs, pages and draws for inspection, while
 * one test writes a real PDF through Qt. Outcomes separate printed, failed and nothing to print,
 * and failed jobs must end aborted with no context left open.
 */
#include "print/SheetPrinting.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"
#include "printing/FakePrintBackend.h"
#include "printing/QtPrintBackend.h"

#include <QFile>
#include <fstream>
#include <gtest/gtest.h>

using namespace vt::print;
using printing::FakePrintBackend;
namespace fs = std::filesystem;

namespace {

// Works for the fake and the Qt backend alike: constructor arguments are forwarded to the backend,
// which is installed for the lifetime of the scope. The pointer kept here does not own it.
template <typename Backend>
class BackendScope {
public:
    template <typename... A>
    explicit BackendScope(A&&... args)
    {
        auto b = std::make_unique<Backend>(std::forward<A>(args)...);
        backend_ = b.get();
        previous_ = printing::InstallBackend(std::move(b));
    }
    ~BackendScope() { printing::InstallBackend(std::move(previous_)); }
    Backend* operator->() { return backend_; }

private:
    Backend* backend_;
    std::unique_ptr<printing::PrintBackend> previous_;
};

QImage Photo(int w, int h)
{
    // Left half red, right half blue: shows which way a turned picture went.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) img.setPixelColor(x, y, Qt::red);
    return img;
}

// The layout of a 30 x 40 mm photo, `qty` copies, on the page of `printer`.
SheetList Layout30x40(const QString& printer, ModeBytes& mode, std::int16_t qty, const QString& signature = {})
{
    PageSettings s;
    s.PhOffsetLeft = s.PhOffsetTop = 567;  // 10 mm
    s.PhSpaceHor = s.PhSpaceVer = 113;     // 2 mm
    PageParams page;
    // This opens the named printer through the installed backend, so a backend scope and a valid
    // mode must exist before the layout helper is called.
    ComputePageParameters(s, printer, mode, page);
    // The inputs hold only a pointer to the measure; being static, one object serves every call
    // and outlives the local records.
    static QtTextMeasure measure;
    LayoutState state;
    LayoutInputs in;
    in.PrinterAvailable = true;
    in.Page = page;
    in.HasPicture = true;
    in.PictureWidth = 300;
    in.PictureHeight = 400;
    in.FormatWidthMM = 30;
    in.PhotoQty = qty;
    in.OptimizePrint = false;
    // A signature text switches the signature on; with the default empty text the blocks hold
    // photos only.
    in.BlSgType = signature.isEmpty() ? 0 : 1;
    in.BlSgText = signature;
    in.Font.Size = 10;
    in.Measure = &measure;
    RebuildLayout(state, in, false);
    return state.SingleSheets;
}

}  // namespace

TEST(PrintSheets, SixPhotosOfThirtyByFortyOnOnePage)
{
    BackendScope<FakePrintBackend> fake;
    fake->AddPrinter("Lab");
    vt::test::PrompterScope prompts;
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("Lab", mode));
    const SheetList sheets = Layout30x40("Lab", mode, 6);
    // The request keeps pointers to the mode and the sheets, so both must live until the print
    // call returns.
    PrintRequest req{"Lab", &mode, &sheets, [](const BlockPlan&) { return Photo(300, 400); }, {}};
    vt::ErrorInfo failure;
    ASSERT_EQ(PrintSheetsOnPrinter(req, failure), PrintOutcome::Printed);
    ASSERT_EQ(fake->Jobs().size(), 1u);
    const auto& job = fake->Jobs()[0];
    EXPECT_EQ(job.documentName, "Vantorel Print");
    EXPECT_TRUE(job.ended);
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].draws.size(), 6u);
    for (const auto& d : job.pages[0].draws) {
        // Twips are turned into millimetres, 1440 to the inch of 25.4 mm. The half millimetre of
        // tolerance absorbs rounding in the layout.
        EXPECT_NEAR(d.twips.width() / 1440 * 25.4, 30.0, 0.5);
        EXPECT_NEAR(d.twips.height() / 1440 * 25.4, 40.0, 0.5);
        // Inside the printable area.
        EXPECT_GE(d.twips.left(), 0);
        // Draw positions count from the corner of the printable area, so the limits are 0 and its
        // width, 4760 pixels * 2.4 = 11424 twips.
        EXPECT_LE(d.twips.right(), 11424);
        EXPECT_EQ(d.image.size(), QSize(300, 400));
    }
    // The device context must be released after a successful job too, not only after a failure.
    EXPECT_EQ(fake->OpenContexts(), 0);
}

TEST(PrintSheets, TurnedBlocksAreTurnedClockwiseOnceAndSignaturesAreWhiteAreas)
{
    BackendScope<FakePrintBackend> fake;
    fake->AddPrinter("Lab");
    vt::test::PrompterScope prompts;
    SheetList sheets = EmptySheetList();
    // Entry 0 is not printed, so a second entry is needed to get one real sheet, filled by hand at
    // index 1.
    sheets.resize(2);
    BlockPlan b;
    ItemPlacement photo;
    photo.Width = 4000;
    photo.Height = 3000;
    photo.Rotated = true;
    b.Items.push_back(photo);
    // The same record is changed and added again, giving a second turned copy 100 twips to the
    // right of the first, which ends at 4000.
    photo.Left = 4100;
    b.Items.push_back(photo);
    ItemPlacement sig;
    sig.Top = 3000;
    sig.Width = 2000;
    sig.Height = 300;
    sig.IsSignature = true;
    b.Items.push_back(sig);
    b.SignatureText = "Ivanov";
    b.SignatureFontSize = 10;
    sheets[1].Blocks.push_back(b);
    int produced = 0;
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("Lab", mode));
    PrintRequest req{"Lab", &mode, &sheets, [&](const BlockPlan&) { ++produced; return Photo(30, 40); }, {}};
    vt::ErrorInfo failure;
    ASSERT_EQ(PrintSheetsOnPrinter(req, failure), PrintOutcome::Printed);
    // The picture is produced once for the block and shared by both photos. Turning it again for
    // the second copy would leave that one upside down or unturned.
    EXPECT_EQ(produced, 1);
    const auto& draws = fake->Jobs()[0].pages[0].draws;
    ASSERT_EQ(draws.size(), 3u);
    // Turned clockwise: the red left half is now on top.
    EXPECT_EQ(draws[0].image.size(), QSize(40, 30));
    EXPECT_EQ(draws[0].image.pixelColor(20, 2), QColor(Qt::red));
    EXPECT_EQ(draws[0].image.pixelColor(20, 27), QColor(Qt::blue));
    EXPECT_EQ(draws[1].twips, QRectF(4100, 0, 4000, 3000));
    // The signature: its own white area of the item's size at 600 dpi, with dark text.
    EXPECT_EQ(draws[2].twips, QRectF(0, 3000, 2000, 300));
    const QImage& s = draws[2].image;
    // 2000 twips * 600 / 1440 = 833.3, cut to 833 pixels, and 300 * 600 / 1440 = 125.
    EXPECT_EQ(s.size(), QSize(833, 125));
    EXPECT_EQ(s.pixelColor(0, 0), QColor(Qt::white));
    // The exact place and shape of the letters depend on the installed fonts, so one dark pixel
    // anywhere is enough to prove that text was drawn.
    bool dark = false;
    for (int y = 0; y < s.height() && !dark; ++y)
        for (int x = 0; x < s.width() && !dark; ++x) dark = s.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(dark);
}

TEST(PrintSheets, RefusedJobsAreAbortedAndReportNoSuccess)
{
    struct Case { const char* what; bool printing::FakePrinter::*flag; };
    // Each case refuses a different step of the job, in the order in which printing reaches them,
    // and all must give the same outcome and error number.
    for (const Case c : {Case{"context", &printing::FakePrinter::refuseContext},
                         {"document", &printing::FakePrinter::refuseStartDoc},
                         {"page", &printing::FakePrinter::refuseStartPage},
                         {"page end", &printing::FakePrinter::refuseEndPage},
                         {"document end", &printing::FakePrinter::refuseEndDoc}}) {
        BackendScope<FakePrintBackend> fake;
        fake->AddPrinter("Lab");
        vt::test::PrompterScope prompts;
        ModeBytes mode;
        ASSERT_TRUE(GetPrinterSettings("Lab", mode));
        const SheetList sheets = Layout30x40("Lab", mode, 40);
        // The refusal is switched on only after the mode and the layout are ready, since both use
        // the same printer and have to succeed first.
        fake->Find("Lab")->*c.flag = true;
        PrintRequest req{"Lab", &mode, &sheets, [](const BlockPlan&) { return Photo(3, 4); }, {}};
        vt::ErrorInfo failure;
        EXPECT_EQ(PrintSheetsOnPrinter(req, failure), PrintOutcome::Failed) << c.what;
        EXPECT_EQ(failure.number, kErrPrinting) << c.what;
        // A refusal before any job is recorded leaves this list empty, so the outcome above and
        // the context count below carry the check in that case.
        for (const auto& job : fake->Jobs()) {
            EXPECT_TRUE(job.aborted) << c.what;
            EXPECT_FALSE(job.ended) << c.what;
        }
        EXPECT_EQ(fake->OpenContexts(), 0) << c.what;
    }
}

TEST(PrintSheets, AFailingPictureStopsTheJob)
{
    BackendScope<FakePrintBackend> fake;
    fake->AddPrinter("Lab");
    vt::test::PrompterScope prompts;
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("Lab", mode));
    const SheetList sheets = Layout30x40("Lab", mode, 6);
    // The producer throws in the middle of a page. Its own number, 20010, must reach the caller
    // instead of the general printing error.
    PrintRequest req{"Lab", &mode, &sheets, [](const BlockPlan&) -> QImage { vt::RaiseError(20010); }, {}};
    vt::ErrorInfo failure;
    EXPECT_EQ(PrintSheetsOnPrinter(req, failure), PrintOutcome::Failed);
    EXPECT_EQ(failure.number, 20010);
    ASSERT_EQ(fake->Jobs().size(), 1u);
    EXPECT_TRUE(fake->Jobs()[0].aborted);
    // The page had already begun when the picture failed, so it is recorded, but with no draws.
    EXPECT_TRUE(fake->Jobs()[0].pages[0].draws.empty());
}

TEST(PrintSheets, NoSheetStartsNoJob)
{
    BackendScope<FakePrintBackend> fake;
    fake->AddPrinter("Lab");
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("Lab", mode));
    // The empty list still has its unused entry 0, so the test also shows that this entry is not
    // taken for a page.
    const SheetList empty = EmptySheetList();
    PrintRequest req{"Lab", &mode, &empty, [](const BlockPlan&) { return Photo(3, 4); }, {}};
    vt::ErrorInfo failure;
    EXPECT_EQ(PrintSheetsOnPrinter(req, failure), PrintOutcome::NothingToPrint);
    EXPECT_TRUE(fake->Jobs().empty());
}

TEST(PrintSheets, EndToEndIntoPdfWithOnePagePerSheet)
{
    const QString pdf = QString::fromStdString((vt::test::MakeTempDir("pdf") / "job.pdf").string());
    BackendScope<printing::QtPrintBackend> qt(pdf);
    vt::test::PrompterScope prompts;
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings(printing::kPdfPrinterName, mode));
    const SheetList sheets = Layout30x40(printing::kPdfPrinterName, mode, 40, "Sample");
    // The last index equals the number of sheets because numbering starts at 1; the PDF must
    // therefore hold two pages.
    ASSERT_EQ(LastIndex(sheets), 2);
    PrintRequest req{printing::kPdfPrinterName, &mode, &sheets, [](const BlockPlan&) { return Photo(30, 40); }, {}};
    vt::ErrorInfo failure;
    ASSERT_EQ(PrintSheetsOnPrinter(req, failure), PrintOutcome::Printed) << failure.description;
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    // The character after the word is part of each pattern so that the page tree's "/Type /Pages"
    // entry is not counted as a page.
    EXPECT_EQ(data.count("/Type /Page\n") + data.count("/Type /Page\r") + data.count("/Type /Page "), 2);
}

TEST(CounterBooking, SingleModeBooksTheFormatSizeWithHalvesToEven)
{
    struct Case { float w, h; std::int16_t ew, eh; };
    // Exact halves go to the even neighbour: 29.5 and 30.5 both become 30, and 45.5 becomes 46.
    // Other values go to the nearest whole millimetre. Colour is booked as -1 for true and 0 for
    // false.
    for (const Case c : {Case{29.5f, 40.0f, 30, 40}, {30.5f, 45.5f, 30, 46}, {35.4f, 44.6f, 35, 45}}) {
        const CounterRecord r = SingleModeRecord(45000.25, c.w, c.h, 6, true);
        EXPECT_EQ(r.WidthMM, c.ew) << c.w;
        EXPECT_EQ(r.HeightMM, c.eh) << c.h;
        EXPECT_EQ(r.PhotoQty, 6);
        EXPECT_EQ(r.IsColor, -1);
        EXPECT_EQ(r.PrintDate, 45000.25);
    }
    EXPECT_EQ(SingleModeRecord(1, 30, 40, 2, false).IsColor, 0);
}

// The input lists width, height, quantity and colour, while a record has the date and quantity
// before the size. Sizes arrive in twips and are booked in whole millimetres, so 1984 becomes 35.
TEST(CounterBooking, BatchModeBooksOneRecordPerBlock)
{
    // 1701 twips = 30.0 mm, 2268 = 40.0 mm, 2551 = 45.0 mm, 1984 = 34.99 mm.
    const auto recs = BatchModeRecords(45000.5, {{1701, 2268, 6, -1}, {1984, 2551, 4, 0}});
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0], (CounterRecord{45000.5, 6, 30, 40, -1}));
    EXPECT_EQ(recs[1], (CounterRecord{45000.5, 4, 35, 45, 0}));
}

TEST(EmptyBatchFolder, FilesAlreadyGoneCountAsDeleted)
{
    const fs::path prog = vt::test::MakeTempDir();
    fs::create_directories(prog / "Photos");
    // The extension must match in either case, and a file with another extension has to survive.
    for (const char* name : {"Pictreg.str", "AAAAAAAA.stp", "BBBBBBBB.STP", "keep.jpg"})
        std::ofstream(prog / "Photos" / name) << "x";
    EXPECT_TRUE(EmptyBatchFolder(prog));
    EXPECT_FALSE(fs::exists(prog / "Photos" / "Pictreg.str"));
    EXPECT_FALSE(fs::exists(prog / "Photos" / "AAAAAAAA.stp"));
    EXPECT_FALSE(fs::exists(prog / "Photos" / "BBBBBBBB.STP"));
    EXPECT_TRUE(fs::exists(prog / "Photos" / "keep.jpg"));
    // Everything already gone, even the folder.
    EXPECT_TRUE(EmptyBatchFolder(prog));
    // A program folder that never had a photo folder counts as emptied too, not as a failure.
    EXPECT_TRUE(EmptyBatchFolder(vt::test::MakeTempDir()));
    // A register that cannot be removed keeps the pictures its blocks need.
    fs::create_directories(prog / "Photos" / "Pictreg.str" / "held");
    // The register's name now belongs to a folder with another folder inside, which a plain
    // removal cannot delete. The picture added here must stay, so the register has to be removed
    // before any picture is touched.
    std::ofstream(prog / "Photos" / "CCCCCCCC.stp") << "x";
    EXPECT_FALSE(EmptyBatchFolder(prog));
    EXPECT_TRUE(fs::exists(prog / "Photos" / "CCCCCCCC.stp"));
}

TEST(CanvasFontSize, TheDisplaysSizeIsScaledToThePageResolution)
{
    struct Case {
        std::int32_t fitted;
        std::int16_t dpi;
        double twipsPerPixel;
        std::int32_t points;
    };
    // 10 x 300 / 1440 x 15 = 31.25; 10 x 96 / 1440 x 15 = 10; 3 x 72 / 1440 x 15 = 2.25;
    // 1 x 48 / 1440 x 15 = 0.5 rounds to 0, which becomes 1; 6 x 240 / 1440 x 15 = 15.
    const Case cases[] = {{10, 300, 15, 31}, {10, 96, 15, 10}, {3, 72, 15, 2}, {1, 48, 15, 1},
                          {0, 300, 15, 1},   {6, 240, 15, 15}, {10, 300, 12, 25}};
    // The last case has 12 twips per display pixel instead of 15: 10 x 300 / 1440 x 12 = 25. A
    // fitted size of 0 also ends at 1, since the result is never allowed below one point.
    for (const Case& c : cases)
        EXPECT_EQ(CanvasFontSize(c.fitted, c.dpi, c.twipsPerPixel), c.points) << c.fitted << " pt at " << c.dpi;
}

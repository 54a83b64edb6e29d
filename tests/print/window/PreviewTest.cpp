// The paper preview of the workspace: the zoomed paper with its printable outline, one
// control per item at its place, size labels, the page line, and the layout's rebuild.

#include "PrintWindowFixture.h"

#include "ui/Events.h"

using vt::print::LastIndex;

TEST_F(PrintWindowTest, PreviewAtFortyPerCentPlacesThePaperAndEveryItem)
{
    TrimAndRotate& w = Load();
    ASSERT_EQ(w.PreviewZoom, 40);
    PutTrimmedPhoto(w);
    // A4 at 600 dpi: 4961 pixels = 11906 twips, shown 4762.4 wide.
    ASSERT_EQ(gPageParams.PaperWidth, 11906);
    EXPECT_EQ(ws::Width(w.pctPaper), 4762);
    // The printable area starts 1/6 inch (240 twips) in: 96 at 40 %.
    EXPECT_EQ(ws::Left(w.shpPageMargin), 96);
    EXPECT_EQ(ws::Top(w.shpPageMargin), 96);

    ASSERT_EQ(w.PhLead.UBound(), 6);
    const vt::print::BlockPlan& block = w.Layout.SingleSheets[1].Blocks[1];
    ASSERT_EQ(LastIndex(block.Items), 6);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const vt::print::ItemPlacement& item = block.Items[std::size_t(k)];
        // Item and control are linked by index as well as by pointer, and both have to name the
        // same control.
        EXPECT_EQ(item.ControlIndex, k);
        EXPECT_EQ(item.PreviewControl, w.PhLead(k));
        // 10 mm from the paper's edge (567 twips) plus 30 + 2 mm per photo before it, at 40 %.
        EXPECT_NEAR(ws::Left(w.PhLead(k)), 0.4 * (567 + (k - 1) * 1814), 0.5);
        EXPECT_NEAR(ws::Top(w.PhLead(k)), 0.4 * 567, 0.5);
        EXPECT_NEAR(ws::Width(w.PhLead(k)), 0.4 * 1701, 0.5);
        EXPECT_NEAR(ws::Height(w.PhLead(k)), 0.4 * 2268, 0.5);
        EXPECT_FALSE(w.PhLead(k)->isHidden());
        // As a child of its item control the border moves along with it and needs no placing of
        // its own.
        EXPECT_EQ(w.shpPhBorder(k)->parentWidget(), w.PhLead(k));
        EXPECT_TRUE(w.shpPhBorder(k)->isHidden());
    }
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 1"));
    EXPECT_EQ(w.CurrentSheet, 1);
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_FALSE(w.btnPrevious->isEnabled());
    EXPECT_TRUE(w.PrintBtn->isEnabled());
    EXPECT_FALSE(w.WorkspaceBusy);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

TEST_F(PrintWindowTest, SeveralSheetsShowTheLastAndABeyondRequestShowsTheLastToo)
{
    gPhotoFormats.front().Qty = 40;  // six rows of six fit an A4 sheet: 40 copies take two
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    EXPECT_EQ(w.Layout.SheetCount, 2);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 2 из 2"));
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_TRUE(w.btnPrevious->isEnabled());
    w.DisplayWithZoom(40, 1, false);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 2"));
    EXPECT_TRUE(w.btnNext->isEnabled());
    EXPECT_FALSE(w.btnPrevious->isEnabled());
    // Sheet 9 does not exist; the request is limited to the last sheet and not refused.
    w.DisplayWithZoom(40, 9, false);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 2 из 2"));
}

TEST_F(PrintWindowTest, NoPhotoShowsAnEmptyPaperAsSheetZero)
{
    TrimAndRotate& w = Load();
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 0 из 0"));
    EXPECT_EQ(w.PhLead.UBound(), 0);
    // The paper takes its size from the page and not from a photo, so it is shown at full preview
    // size even when it is empty.
    EXPECT_FALSE(w.pctPaper->isHidden());
    EXPECT_EQ(ws::Width(w.pctPaper), 4762);
}

TEST_F(PrintWindowTest, SizeLabelShowsWhenAskedOrWhenTheProportionsDiffer)
{
    gAimingFrameColor = QStringLiteral("65280");  // green
    struct Case {
        const char* what;
        QSize photo;
        bool notFramed;
        bool sizeChecked;
        bool label;
    };
    // The format's proportions are 3 : 4. A 300 x 400 photo matches them and needs no label of its
    // own, a 300 x 300 one does not. Once the photo is trimmed, only the check box decides.
    for (const Case c : {Case{"trimmed, labels off", {300, 400}, false, false, false},
                         {"trimmed, labels on", {300, 400}, false, true, true},
                         {"untrimmed, format proportions", {300, 400}, true, false, false},
                         {"untrimmed, other proportions", {300, 300}, true, false, true}}) {
        SCOPED_TRACE(c.what);
        TrimAndRotate& w = Load();
        PutTrimmedPhoto(w, c.photo);
        // Set by hand to stand for an untrimmed photo, after the helper has put in a trimmed one.
        w.NotFramed = c.notFramed;
        w.chkPhSize->setChecked(c.sizeChecked);
        // Drawn explicitly, because setting the check box to the state it already has signals
        // nothing and NotFramed would not yet show.
        w.DisplayWithZoom(40, 1, false);
        ASSERT_GE(w.PhLead.UBound(), 1);
        EXPECT_EQ(HasGreen(w.PhLead(1)->Picture().Image().convertToFormat(QImage::Format_RGB32)), c.label);
    }
}

TEST_F(PrintWindowTest, BordersFollowTheirCheckBox)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.chkPhBorder->setChecked(true);
    w.DisplayWithZoom(40, 1, true);
    for (int k = 1; k <= 6; ++k) EXPECT_FALSE(w.shpPhBorder(k)->isHidden()) << k;
}

TEST_F(PrintWindowTest, SkippedBatchBlockKeepsNoControlOfAnEarlierDrawing)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 1984, 2551, 4, 0);
    TrimAndRotate& w = Load();
    ASSERT_TRUE(w.BatchMode);
    ASSERT_EQ(LastIndex(w.Layout.BatchSheets[1].Blocks), 2);
    EXPECT_EQ(w.Layout.BatchSheets[1].Blocks[1].Items[1].ControlIndex, 1);
    // Control numbers run on across blocks: six items in the first take 1 to 6, so the second
    // begins at 7.
    EXPECT_EQ(w.Layout.BatchSheets[1].Blocks[2].Items[1].ControlIndex, 7);

    // The block stays in the layout but its picture can no longer be opened, so the next drawing
    // reports it and passes over it.
    ASSERT_TRUE(QFile::remove(programDir + QStringLiteral("/Photos/AAAAAAAA.stp")));
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Ошибка открытия файла фотографии из папки пакетной печати."));
    w.DisplayWithZoom(40, 1, false);
    EXPECT_EQ(prompts->Pending(), 0u);
    const auto& first = w.Layout.BatchSheets[1].Blocks[1].Items;
    for (int k = 1; k <= LastIndex(first); ++k) {
        // Index and pointer must be cleared. Left as they were, index 1 would now name a control
        // that belongs to the second block, and the pointer would refer to the earlier drawing.
        EXPECT_EQ(first[std::size_t(k)].ControlIndex, 0) << k;
        EXPECT_EQ(first[std::size_t(k)].PreviewControl, nullptr) << k;
    }
    const auto& second = w.Layout.BatchSheets[1].Blocks[2].Items;
    // The skipped block uses up no numbers, so the second block now takes 1 to 4.
    EXPECT_EQ(second[1].ControlIndex, 1);
    EXPECT_EQ(second[1].PreviewControl, w.PhLead(1));
    EXPECT_EQ(w.PhLead.UBound(), 4);
}

TEST_F(PrintWindowTest, RebuildWithoutATargetStillLowersTheSuppressFlag)
{
    TrimAndRotate& w = Load();
    // With neither a printer nor a file to print to there is nothing to lay out for. The rebuild
    // still has to lower the flag, because a raised one stops later drawings.
    gPrinterAvailable = false;
    gPrintToFile = false;
    w.WorkspaceBusy = true;
    w.ShowPrintPreview(false);
    EXPECT_FALSE(w.WorkspaceBusy);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

TEST_F(PrintWindowTest, PreviewIsNotDrawnWhileSuppressed)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // While the flag is raised the call must leave the earlier drawing alone: the same page line
    // and the same six controls.
    w.WorkspaceBusy = true;
    w.DisplayWithZoom(40, 0, false);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 1"));
    EXPECT_EQ(w.PhLead.UBound(), 6);
}

TEST_F(PrintWindowTest, PageThatCannotBeMeasuredIsReportedAndKeepsTheLastGeometry)
{
    TrimAndRotate& w = Load();
    // A full copy, so that the check at the end covers the whole page geometry and would notice a
    // half-finished update.
    const vt::print::PageParams before = gPageParams;
    ASSERT_EQ(before.PaperWidth, 11906);
    // Too short to be read as a printer mode, so measuring fails after the window itself has
    // loaded normally.
    vt::print::PrinterDevMode.resize(100);  // a mode of another driver
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка записи параметров принтера Lab."));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20616"));
    gPrintScale = 2.0f;
    EXPECT_FALSE(w.GetPageParameters());
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(gPageParams, before);
}

TEST_F(PrintWindowTest, PrintToFileCanvasGivesThePage)
{
    // These globals have to be set before Load, which works out the page from them.
    gPrintToFile = true;
    gP2FprmsWidth = 1181;
    gP2FprmsHeight = 1772;
    gP2FprmsResolution = 300;
    TrimAndRotate& w = Load();
    EXPECT_TRUE(gPrinterAvailable);
    // Pixels become twips through the resolution: 1181 x 1440 / 300 = 5668.8, rounded to 5669, and
    // 1772 likewise 8505.6 to 8506. A file has no unprintable edge, so the offset is 0.
    EXPECT_EQ(gPageParams.PaperWidth, 5669);
    EXPECT_EQ(gPageParams.PaperHeight, 8506);
    EXPECT_EQ(gPageParams.OffsetX, 0);
    EXPECT_EQ(w.PrintBtn->property("Picture").toInt(), 7);
}

TEST_F(PrintWindowTest, StoredModeOfAnotherInstalledPrinterMakesItCurrent)
{
    fake->AddPrinter(QStringLiteral("Photo Printer with a name longer than thirty-two bytes"));
    printing::PrinterMode mode;
    // The same long name as the installed printer. Cut to thirty-two bytes it would no longer be
    // equal, so the whole name has to survive encoding, file and lookup.
    mode.queueName = "Photo Printer with a name longer than thirty-two bytes";
    const printing::ModeBytes bytes = printing::EncodeMode(mode);
    QFile f(programDir + QStringLiteral("/PrntrIni.STR"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closing writes out buffered data, so the settings are read from a complete file.
    f.close();
    LoadPrinterSettings();
    // The mode has to come back byte for byte. Reading only stores it; the check after Load shows
    // the printer it names made current.
    EXPECT_EQ(vt::print::PrinterDevMode, bytes);
    Load();
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Photo Printer with a name longer than thirty-two bytes"));
    EXPECT_TRUE(prompts->Log().empty());
    EXPECT_TRUE(gPrinterAvailable);
}

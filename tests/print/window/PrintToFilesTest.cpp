// Printing to image files: one page image of the canvas per sheet, saved through the save
// dialog in sheet order; photos copied into their items, signatures at the canvas
// resolution; the batch folder offered for emptying; nothing booked, nothing left behind.

#include "PrintWindowFixture.h"

#include <QFileInfo>

#include <functional>

using vt::print::BlockPlan;
using vt::print::ItemPlacement;
using vt::print::LastIndex;
using vt::test::PromptKind;

namespace {

// An item's rectangle in pixels of a 300-dpi canvas (4.8 twips per pixel).
QRectF PixelsOf(const ItemPlacement& item, double twipsPerPixel = 4.8)
{
    // A twip is 1/1440 inch, so 1440 / 300 gives the default of 4.8. An item 1701 twips wide
    // becomes about 354.4 pixels; the result stays fractional, so the tests round it or allow a
    // pixel of tolerance.
    return QRectF(item.Left / twipsPerPixel, item.Top / twipsPerPixel, item.Width / twipsPerPixel,
                  item.Height / twipsPerPixel);
}

// All three channels must exceed 245, so a slightly grey 246, 246, 246 still passes, while pure
// red or blue fails on its zero channels.
bool IsWhite(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
// Each channel may be off by up to 39, which accepts 216, 0, 39 as red but can never confuse red
// with blue.
bool IsNear(const QColor& c, const QColor& want)
{
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
}

// The first and last column of row y that are not white.
std::pair<int, int> InkColumns(const QImage& img, int y)
{
    // A row without ink returns -1 for both columns, so a missing photo fails the edge comparisons
    // instead of passing by accident.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (!IsWhite(img.pixelColor(x, y))) {
            // The first column is set once and the last is overwritten on every hit, so white gaps
            // between photos in the row do not matter.
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

}  // namespace

// Runs the window fixture with output switched to image files, on a 1181 x 1772 canvas at 300 dpi,
// which is about 100 x 150 mm. Tests that want other settings change the globals before Load, or
// afterwards call GetPageParameters and lay out again.
class PrintToFilesTest : public PrintWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it sets gPrintToFile to false and would undo the
        // switch below.
        PrintWindowTest::SetUp();
        gPrintToFile = true;
        gP2FprmsWidth = 1181;
        gP2FprmsHeight = 1772;
        gP2FprmsResolution = 300;
        out = QString::fromStdString(vt::test::MakeTempDir("out").string());
    }

    void TearDown() override
    {
        // The base class destroys the window here, so the globals go back to their defaults only
        // when no window is left to read them.
        PrintWindowTest::TearDown();
        gPrintToFile = false;
        gP2FprmsWidth = 1181;
        gP2FprmsHeight = 1772;
        gP2FprmsResolution = 300;
    }

    QString Out(const QString& name) const { return out + QLatin1Char('/') + name; }

    // What a run leaves behind: no page control, the work control empty and in twips.
    void ExpectNothingLeft(TrimAndRotate& w)
    {
        // findChildren descends through the whole widget tree, so a page control left inside a
        // nested container is found too.
        for (const imaging::LeadControl* c : w.findChildren<imaging::LeadControl*>())
            EXPECT_FALSE(c->objectName().startsWith(QStringLiteral("PageLead"))) << c->objectName().toStdString();
        EXPECT_EQ(w.PhLead(0)->Unit(), imaging::kUnitTwips);
        EXPECT_EQ(w.PhLead(0)->Bitmap(), 0);
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }

    // A batch block whose picture is `size`, left half red and right half blue.
    void AddPaintedBlock(const QString& name, std::int32_t width, std::int32_t height, std::int16_t qty,
                         QSize size = QSize(80, 60))
    {
        // The base helper appends the register record and saves a plain green picture; the save at
        // the end overwrites that same file with the two-coloured one.
        AddBatchBlock(name, width, height, qty, -1);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::blue);
        // With the default 80 x 60 picture, columns 0 to 39 turn red and 40 to 79 stay blue, which
        // lets a test tell how the picture was turned.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width() / 2; ++x) img.setPixelColor(x, y, Qt::red);
        // The format is named because the .stp extension tells QImage nothing. A failed assertion
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(img.save(programDir + QStringLiteral("/Photos/") + name + QStringLiteral(".stp"), "BMP"));
    }

    QString out;
};

TEST_F(PrintToFilesTest, OneSheetBecomesOneFileOfTheCanvas)
{
    TrimAndRotate& w = Load();
    // This also lays the photo out, so the sheet count and the plan can be read straight away.
    PutTrimmedPhoto(w);
    ASSERT_EQ(w.Layout.SheetCount, 1);
    // Answers are queued before the click, because the whole run, dialogs included, takes place
    // inside it.
    prompts->ExpectSaveFile(Out(QStringLiteral("sheet.bmp")));
    w.PrintBtn->click();

    // A single sheet brings up just its save dialog; the message announcing the number of sheets
    // belongs to runs of several.
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts->Log()[0].text, QStringLiteral("Сохранение листа 1 из 1"));
    const QImage page(Out(QStringLiteral("sheet.bmp")));
    ASSERT_EQ(page.size(), QSize(1181, 1772));
    // The image stores whole dots per metre: 300 / 0.0254 = 11811.02, kept as 11811.
    EXPECT_EQ(page.dotsPerMeterX(), 11811);  // 300 dpi
    EXPECT_EQ(page.dotsPerMeterY(), 11811);

    // Sheets, blocks and items are read from index 1, so a last index of 6 means the six photos of
    // the fixture's quantity.
    const BlockPlan& block = w.Layout.SingleSheets[1].Blocks[1];
    ASSERT_EQ(LastIndex(block.Items), 6);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const QRectF r = PixelsOf(block.Items[std::size_t(k)]);
        const int y = int(r.center().y());
        // The photo fills its item to within a pixel (two photos a row), left half red, right
        // half blue, white around it.
        const auto [first, last] = InkColumns(page, y);
        // Odd items stand in the left column and own the first ink of the row; even items stand in
        // the right column and own the last. The right edge of a QRectF is left plus width, so the
        // last painted pixel lies one before it.
        if (k % 2 == 1)
            EXPECT_NEAR(first, r.left(), 1.0);
        else
            EXPECT_NEAR(last, r.right() - 1, 1.0);
        // The probes sit two pixels outside and three inside the edge, clear of rounding. The gap
        // between photos is 113 twips, about 23 pixels, so the outer probes cannot land on a
        // neighbour.
        EXPECT_TRUE(IsWhite(page.pixelColor(int(r.left()) - 2, y)));
        EXPECT_TRUE(IsNear(page.pixelColor(int(r.left()) + 3, y), Qt::red));
        EXPECT_TRUE(IsNear(page.pixelColor(int(r.right()) - 3, y), Qt::blue));
        EXPECT_TRUE(IsWhite(page.pixelColor(int(r.center().x()), int(r.top()) - 2)));
        EXPECT_TRUE(IsWhite(page.pixelColor(int(r.center().x()), int(r.bottom()) + 2)));
    }
    // These two points lie near opposite corners of the canvas, well inside the margins, and show
    // that the background was filled right to the edges.
    EXPECT_TRUE(IsWhite(page.pixelColor(1175, 1765)));
    EXPECT_TRUE(IsWhite(page.pixelColor(2, 2)));

    // Nothing is booked and the print flag stays as it was.
    EXPECT_FALSE(CounterExists());
    EXPECT_FALSE(w.BlockPrinted);
    // The fake printer must have received no job, since the pages go to files only.
    EXPECT_TRUE(fake->Jobs().empty());
    ExpectNothingLeft(w);
}

TEST_F(PrintToFilesTest, SeveralSheetsAreAnnouncedAndSavedInSheetOrder)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.PhQtySlider->setValue(18);  // six on a sheet
    ASSERT_EQ(w.Layout.SheetCount, 3);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Все фотографии размещены на 3 листах.\rКаждый лист "
                                                             "должен быть сохранен как отдельный файл."));
    // Cancelling the second dialog skips that sheet alone; the run still goes on to offer the
    // third.
    prompts->ExpectSaveFile(Out(QStringLiteral("one.bmp")))
        .ExpectSaveFile(std::nullopt)
        .ExpectSaveFile(Out(QStringLiteral("three.jpg")), 3);
    w.PrintBtn_Click();

    const auto& log = prompts->Log();
    // One announcement and three dialogs: the message is entry 0, so the dialog of sheet i is
    // entry i.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].icon, ui::MsgIcon::Information);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(log[std::size_t(i)].kind, PromptKind::SaveFile);
        EXPECT_EQ(log[std::size_t(i)].text, QStringLiteral("Сохранение листа %1 из 3").arg(i));
        EXPECT_TRUE(log[std::size_t(i)].file.fileName.isEmpty());
        EXPECT_EQ(log[std::size_t(i)].file.filterIndex, 0);  // BMP 24 bit first
    }
    // The second dialog opens where the first sheet went.
    EXPECT_EQ(log[2].file.initialFolder, out);
    EXPECT_EQ(QImage(Out(QStringLiteral("one.bmp"))).size(), QSize(1181, 1772));
    EXPECT_EQ(QImage(Out(QStringLiteral("three.jpg"))).size(), QSize(1181, 1772));
    // Only the two confirmed sheets leave a file; the cancelled one leaves nothing.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    ExpectNothingLeft(w);
}

TEST_F(PrintToFilesTest, TurnedBlockIsTurnedOnceAndFillsItsItem)
{
    gOptimizePrint = true;
    // 6000 x 3000 twips fits the canvas only turned.
    AddPaintedBlock(QStringLiteral("AAAAAAAA"), 6000, 3000, 1);
    TrimAndRotate& w = Load();
    const ItemPlacement& item = w.Layout.BatchSheets[1].Blocks[1].Items[1];
    // The canvas is 1181 * 4.8 = 5669 twips wide, too narrow for 6000. The plan therefore marks
    // the item as turned and already holds the swapped width of 3000.
    ASSERT_TRUE(item.Rotated);
    ASSERT_EQ(item.Width, 3000);
    prompts->ExpectSaveFile(Out(QStringLiteral("turned.bmp")));
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Если печать прошла успешно"));
    w.PrintBtn_Click();

    const QImage page(Out(QStringLiteral("turned.bmp")));
    const QRectF r = PixelsOf(item);
    // Turned clockwise, as the preview shows it: the left (red) half is on top.
    const int x = int(r.center().x());
    // The samples lie a quarter of the height from either end, in the middle of each colour half.
    // A picture left unturned, or turned twice, would show one colour along the centre column and
    // fail one of the two checks.
    EXPECT_TRUE(IsNear(page.pixelColor(x, int(r.top() + r.height() / 4)), Qt::red));
    EXPECT_TRUE(IsNear(page.pixelColor(x, int(r.bottom() - r.height() / 4)), Qt::blue));
    // The turned picture must span the item's 3000 / 4.8 = 625 pixels, so one fitted at its old
    // proportions would leave white at the sides.
    const auto [first, last] = InkColumns(page, int(r.center().y()));
    EXPECT_NEAR(first, r.left(), 1.0);
    EXPECT_NEAR(last, r.right() - 1, 1.0);
    // No keeps the folder.
    EXPECT_EQ(vt::print::ReadBatchRegister(programDir.toStdString()).size(), 1u);
    EXPECT_TRUE(w.btnShowAccum->isEnabled());
}

TEST_F(PrintToFilesTest, SignatureIsDrawnAtTheCanvasResolution)
{
    gBlSgType = 1;
    gBlSgText = QStringLiteral("ИВАНОВ");
    gBlSgFontSize = 10;
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    const BlockPlan& block = w.Layout.SingleSheets[1].Blocks[1];
    // The signature is the last item of its block, behind the photos.
    const ItemPlacement& sig = block.Items.back();
    ASSERT_TRUE(sig.IsSignature);
    // The plan keeps the 10 points as set. Scaling to the canvas, 10 * 300 / 96 = 31.25, shows
    // only in the pixels measured below.
    ASSERT_EQ(block.SignatureFontSize, 10);
    prompts->ExpectSaveFile(Out(QStringLiteral("signed.bmp")));
    w.PrintBtn_Click();

    const QImage page(Out(QStringLiteral("signed.bmp")));
    const QRect r = PixelsOf(sig).toRect();
    int top = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (page.pixelColor(x, y).lightness() < 100) {
                // Rows are scanned downwards, so the first dark pixel gives the top and the latest
                // one the bottom. The lightness limit of 100 leaves out the pale smoothed edges of
                // the letters.
                if (top < 0) top = y;
                bottom = y;
            }
    // 31 points of the 96-dpi text surface: capitals some 28 pixels high, not the 9 of 10 points.
    ASSERT_GE(top, 0);
    // The limit of 20 separates the scaled text, some 28 pixels high, from unscaled text of about
    // 9.
    EXPECT_GT(bottom - top, 20);
    // The photos above keep their pixels.
    const QRectF photo = PixelsOf(block.Items[1]);
    EXPECT_TRUE(IsNear(page.pixelColor(int(photo.left()) + 3, int(photo.center().y())), Qt::red));
}

TEST_F(PrintToFilesTest, BatchRunAsksToEmptyTheFolderEvenWithEveryDialogCancelled)
{
    // Each block holds six photos of 30 x 40 mm and fills a sheet of its own, hence two sheets and
    // two dialogs.
    AddPaintedBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6);
    AddPaintedBlock(QStringLiteral("BBBBBBBB"), 1701, 2268, 6);
    TrimAndRotate& w = Load();
    ASSERT_EQ(w.Layout.SheetCount, 2);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("размещены на 2 листах"));
    // Both dialogs are cancelled, yet the question about the folder still follows; it does not
    // depend on a file having been saved.
    prompts->ExpectSaveFile(std::nullopt).ExpectSaveFile(std::nullopt);
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Если печать прошла успешно, то нажмите ОК для удаления "
                                                              "фотографий из папки пакетной печати."));
    w.PrintBtn_Click();
    EXPECT_EQ(prompts->Log().back().buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Question);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    // Answering Yes removes the register file itself along with the pictures, and the batch layout
    // in the window is emptied to match.
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
    EXPECT_TRUE(QDir(programDir + QStringLiteral("/Photos")).entryList({QStringLiteral("*.stp")}).isEmpty());
    EXPECT_FALSE(w.btnShowAccum->isEnabled());
    EXPECT_EQ(LastIndex(w.Layout.BatchSheets), 0);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 0 из 0"));
    EXPECT_FALSE(CounterExists());
    ExpectNothingLeft(w);
}

TEST_F(PrintToFilesTest, BlockPictureThatCannotBeHadStopsTheRunAtItsSheet)
{
    // One way of spoiling the second block's picture, with the error number the run must then
    // report.
    struct Case {
        const char* what;
        std::function<void(const QString& path)> spoil;
        long error;
    };
    const Case cases[] = {
        {"missing", [](const QString& path) { QFile::remove(path); }, 20010},
        {"truncated", [](const QString& path) { QFile(path).resize(QFileInfo(path).size() / 2); }, 20007},
        {"no picture",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("not a picture");
         },
         20009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The register is opened for appending, so without this removal the three records of the
        // previous case would stay and the sheet count would grow to six.
        QDir(programDir + QStringLiteral("/Photos")).removeRecursively();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        for (const char* name : {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}) AddPaintedBlock(QString::fromLatin1(name), 1701, 2268, 6);
        c.spoil(programDir + QStringLiteral("/Photos/BBBBBBBB.stp"));
        TrimAndRotate& w = Load();
        ASSERT_EQ(w.Layout.SheetCount, 3);
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("размещены на 3 листах"));
        // Only one save dialog is queued: the first sheet is finished, the second fails before its
        // dialog comes up, and the third is never reached.
        prompts->ExpectSaveFile(Out(QStringLiteral("first.bmp")));
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № %1").arg(c.error));
        w.PrintBtn_Click();
        // Nothing pending means that the announcement, the dialog and the error message were all
        // really shown.
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("first.bmp")});
        // No clean-up question: the register and the other pictures stay.
        EXPECT_EQ(vt::print::ReadBatchRegister(programDir.toStdString()).size(), 3u);
        EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("/Photos/CCCCCCCC.stp")));
        ExpectNothingLeft(w);
    }
}

TEST_F(PrintToFilesTest, CanvasTooLargeForMemoryIsSaidAndNothingIsSaved)
{
    // This asks for 4 * 10^10 pixels, some 120 GB at 24 bits each, so the page bitmap cannot be
    // created.
    gP2FprmsWidth = 200000;
    gP2FprmsHeight = 200000;
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 20001"));
    w.PrintBtn_Click();
    EXPECT_EQ(prompts->Pending(), 0u);
    // The error is the only prompt; no save dialog is offered for a page that does not exist.
    EXPECT_EQ(prompts->Log().size(), 1u);
    ExpectNothingLeft(w);
}

TEST_F(PrintToFilesTest, PageImageHasTheExactCanvasSizeAtEveryResolution)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // One photo keeps every canvas to a single sheet, so each run needs one dialog and no
    // announcement.
    w.PhQtySlider->setValue(1);
    int n = 0;
    for (const std::int16_t dpi : {1, 7, 72, 96, 150, 299, 300, 599, 600, 999, 1000}) {
        SCOPED_TRACE(dpi);
        // A canvas of about 42 x 62 mm (one 30 x 40 mm photo) at each resolution.
        const QSize canvas(int(std::lround(dpi * 42 / 25.4)) | 1, int(std::lround(dpi * 62 / 25.4)));
        // The width was forced odd by the | 1 above: at 300 dpi 496 becomes 497. A 24-bit row then
        // takes 1491 bytes and needs padding to 1492, which would expose a size rounded to whole
        // rows.
        gP2FprmsWidth = canvas.width();
        gP2FprmsHeight = canvas.height();
        gP2FprmsResolution = dpi;
        // The window was loaded with the fixture's canvas, so the changed globals must be read
        // again before the preview is laid out; printing uses that layout.
        ASSERT_TRUE(w.GetPageParameters());
        w.ShowPrintPreview(false);
        ASSERT_EQ(w.Layout.SheetCount, 1);
        const QString file = Out(QStringLiteral("page%1.bmp").arg(++n));
        prompts->ExpectSaveFile(file);
        w.PrintBtn_Click();
        const QImage page(file);
        EXPECT_EQ(page.size(), canvas);
        // Whole dots per metre cost some precision: 1 dpi is 39.37 and may be stored as 39, which
        // reads back as 0.99.
        EXPECT_NEAR(page.dotsPerMeterX() * 0.0254, dpi, 0.5);
    }
    EXPECT_EQ(prompts->Pending(), 0u);
}

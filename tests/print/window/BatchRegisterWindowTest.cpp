// The batch button adds the framed photo as a block (register record and picture) and lays
// it out in batch mode; the batch viewer pages through the blocks, deletes one or all of
// them, and its closing tells the workspace how many are left.

#include "PrintWindowFixture.h"

#include "print/SheetPrinting.h"
#include "print/frmShowAccum.h"
#include "ui/Windows.h"

#include <QFileInfo>
#include <fstream>

using vt::print::BatchPrintRecord;
using vt::print::LastIndex;

namespace {

// Names come back without a path and sorted by name. QDir::Files keeps a directory that ends in
// .stp out of the list, and a folder that does not exist gives an empty list.
QStringList Pictures(const QString& programDir)
{
    return QDir(programDir + QStringLiteral("/Photos")).entryList({QStringLiteral("*.stp")}, QDir::Files, QDir::Name);
}

// Read anew at each call, so a test compares what reached the register on disk and not what the
// window holds in memory.
std::vector<BatchPrintRecord> Register(const QString& programDir)
{
    return vt::print::ReadBatchRegister(programDir.toStdString());
}

// What the viewer shows: number, size, quantity and total, and whether it has a picture.
struct Shown {
    // The texts are kept as displayed, so a wrong format such as "30 x 40" for "30x40" fails the
    // comparison too.
    QString no, size, qty, total;
    bool picture = false;
    bool next = false, previous = false;
    // EXPECT_EQ needs it; it compares the members one by one, the state of the two paging buttons
    // included.
    bool operator==(const Shown&) const = default;
};
// The values must stand in the order of Shown's members: the first four are all strings, so two of
// them swapped would still compile. A bitmap handle of 0 counts as no picture.
Shown ShownBy(const frmShowAccum& v)
{
    return {v.txtBlockNo->text(),
            v.txtPhSize->text(),
            v.txtPhQTY->text(),
            v.lblBlockTotalQTY->text(),
            v.LEAD1->Bitmap() != 0,
            v.btnNext->isEnabled(),
            v.btnPrevious->isEnabled()};
}
// Googletest finds this function through the namespace of Shown, so the two have to stay together.
// A failure then reads, for block 2 of 3, "2 40x50 x2 of 3 picture next previous".
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << s.no.toStdString() << " " << s.size.toStdString() << " x" << s.qty.toStdString() << " of "
        << s.total.toStdString() << (s.picture ? " picture" : " no picture") << (s.next ? " next" : "")
        << (s.previous ? " previous" : "");
}

}  // namespace

// The click handler does not come back before the modal viewer is closed, so whatever a test does
// with the viewer has to run from inside a callback, which OpenViewer installs beforehand.
class BatchWindowTest : public PrintWindowTest {
protected:
    // Opens the viewer through its button; `act` runs while it is shown. False when it was not shown.
    bool OpenViewer(TrimAndRotate& w, const std::function<void(frmShowAccum&)>& act)
    {
        bool shown = false;
        ui::ModalDriverScope driver([&](QWidget* window) {
            // Set before the cast, so a modal window of another type also counts as shown; the
            // assertion below then fails the test, but it leaves just this lambda, and `act` is
            // skipped.
            shown = true;
            auto* viewer = qobject_cast<frmShowAccum*>(window);
            ASSERT_NE(viewer, nullptr);
            EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Просмотр папки пакетной печати"));
            act(*viewer);
        });
        w.btnShowAccum_Click();
        return shown;
    }
};

// Follows one block from the click to the register, the picture file, the layout and the viewer.
// The size 709 x 945 is chosen because its ratio is not exactly 3:4, which makes the origin of the
// stored height visible.
TEST_F(BatchWindowTest, FirstBlockMakesTheFolderARecordAndItsPicture)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w, QSize(709, 945));
    ASSERT_FALSE(QDir(programDir + QStringLiteral("/Photos")).exists());
    w.btnAccum_Click();
    EXPECT_TRUE(prompts->Log().empty());

    // With one block added the whole file is 50 bytes, so this pins the length of a record on
    // disk.
    EXPECT_EQ(QFileInfo(programDir + QStringLiteral("/Photos/Pictreg.str")).size(), 50);
    const std::vector<BatchPrintRecord> recs = Register(programDir);
    ASSERT_EQ(recs.size(), 1u);
    const BatchPrintRecord& r = recs[0];
    EXPECT_EQ(r.FileName, w.Layout.LastAddedBlockName);
    EXPECT_TRUE(vt::print::IsBlockName(r.FileName));
    EXPECT_EQ(r.FileName.size(), 8);
    // The name begins with the day of the month in two digits, padded with a zero: "07" on the
    // seventh.
    EXPECT_EQ(r.FileName.left(2), QStringLiteral("%1").arg(QDate::currentDate().day(), 2, 10, QLatin1Char('0')));
    EXPECT_EQ(r.Width, 1701);   // 30 mm
    // A height taken from a 40 mm format would be 2268 twips; 2267 shows that it follows from the
    // width and the ratio of the trimmed picture.
    EXPECT_EQ(r.Height, 2267);  // 1701 x 945 / 709 = 2267.2
    EXPECT_EQ(r.Qty, gPhotoQty);
    EXPECT_EQ(r.IsColor, -1);
    EXPECT_EQ(r.PhotoFileTitle.trimmed(), QStringLiteral("portrait"));

    ASSERT_EQ(Pictures(programDir), QStringList{r.FileName + QStringLiteral(".stp")});
    QFile stp(programDir + QStringLiteral("/Photos/") + r.FileName + QStringLiteral(".stp"));
    ASSERT_TRUE(stp.open(QIODevice::ReadOnly));
    // Thirty bytes reach past the 14-byte BMP file header into the info header, whose bit count
    // lies at offset 14 + 14 = 28. Its low byte is enough for 24.
    const QByteArray head = stp.read(30);
    EXPECT_TRUE(head.startsWith("BM"));
    EXPECT_EQ(int(head.at(28)), 24);  // bits per pixel
    stp.close();
    // The format is named because the suffix .stp does not tell Qt that the content is a BMP.
    const QImage picture(stp.fileName(), "BMP");
    EXPECT_EQ(picture.size(), QSize(709, 945));
    EXPECT_EQ(picture.pixelColor(10, 500), QColor(Qt::red));

    // Batch mode on, the block laid out, the viewer's button on.
    EXPECT_TRUE(w.BatchMode);
    EXPECT_TRUE(w.chkMultiPrint->isChecked());
    EXPECT_TRUE(w.btnShowAccum->isEnabled());
    EXPECT_TRUE(w.BlockSentToBatch);
    EXPECT_FALSE(w.BlockPrinted);
    // Sheets and blocks are counted from 1, so the first block of the first sheet is [1][1].
    ASSERT_EQ(w.Layout.BatchSheetCount, 1);
    EXPECT_EQ(w.Layout.BatchSheets[1].Blocks[1].ImagePath, stp.fileName());
    // The preview has one control per copy of the photo, not one per block.
    EXPECT_EQ(w.PhLead.UBound(), gPhotoQty);
    EXPECT_FALSE(w.WorkspaceBusy);
    EXPECT_EQ(w.LeadDst->Bitmap(), 0);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);

    ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
        // The viewer shows whole millimetres: the stored 2267 twips are 2267 / 1440 x 25.4 = 39.99
        // mm and read as 40.
        EXPECT_EQ(ShownBy(v), (Shown{"1", "30x40", QString::number(gPhotoQty), "1", true, false, false}));
        v.btnClose->click();
    }));
    EXPECT_TRUE(w.btnShowAccum->isEnabled());
}

// BlockSentToBatch, set by the first click, is what makes the second one ask. No must leave the
// register alone, Yes must add a full second block with its own record, picture and place in the
// layout.
TEST_F(BatchWindowTest, SameBlockAgainAsksFirstAndGetsANameOfItsOwn)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.btnAccum_Click();
    prompts->ExpectMessage(ui::MsgResult::No,
                           QStringLiteral("Вы уже отправили блок в папку пакетной печати.\rХотите повторить?"));
    w.btnAccum_Click();
    EXPECT_EQ(Register(programDir).size(), 1u);
    // One entry after two clicks also shows that the first click asked nothing.
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);

    // Added at once, most likely within the same second: the second name is the next free one.
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Хотите повторить?"));
    w.btnAccum_Click();
    const std::vector<BatchPrintRecord> recs = Register(programDir);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_NE(recs[0].FileName, recs[1].FileName);
    EXPECT_EQ(Pictures(programDir).size(), 2u);
    EXPECT_EQ(w.Layout.LastAddedBlockName, recs[1].FileName);
    // The repeated block joins the first on sheet 1 and does not replace it.
    EXPECT_EQ(LastIndex(w.Layout.BatchSheets[1].Blocks), 2);
}

TEST_F(BatchWindowTest, NoPhotoIsRefusedAndNothingIsWritten)
{
    TrimAndRotate& w = Load();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Отсутствует фотография"));
    w.btnAccum_Click();
    // Not even the folder is made, so the refusal has to come before any work on files.
    EXPECT_FALSE(QDir(programDir + QStringLiteral("/Photos")).exists());
    EXPECT_FALSE(w.BatchMode);
    // This early way out must leave the workspace usable, just as a completed add does.
    EXPECT_FALSE(w.WorkspaceBusy);
}

TEST_F(BatchWindowTest, ThreeFormatsBecomeThreeBlocksOfTheBatchPreview)
{
    // The formats are added before Load(), so the window starts with three of them; they get the
    // indices 1 and 2 behind the existing one.
    for (auto [name, width, height] : {std::tuple{"4x5", 40.0f, 50.0f}, std::tuple{"35x45", 35.0f, 45.0f}}) {
        // A copy and not a reference: push_back may move the vector's elements. The fields not set
        // below keep the values of the first format.
        PhotoFormatRecord f = gPhotoFormats[0];
        f.Name = QString::fromUtf8(name);
        f.Width = width;
        f.Height = height;
        f.Qty = 2;
        gPhotoFormats.push_back(f);
    }
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    for (std::int16_t format : {0, 1, 2}) {
        w.FormatIndex = format;
        // Without this the second click would raise the question about sending the block again,
        // and the empty log expected below would not hold.
        w.BlockSentToBatch = false;  // as a new trim does
        w.btnAccum_Click();
    }
    EXPECT_TRUE(prompts->Log().empty());
    const std::vector<BatchPrintRecord> recs = Register(programDir);
    ASSERT_EQ(recs.size(), 3u);
    // Widths in twips are mm / 25.4 x 1440, rounded: 30 mm gives 1701, 40 mm gives 2268 and 35 mm
    // gives 1984.
    EXPECT_EQ(recs[0].Width, 1701);
    EXPECT_EQ(recs[1].Width, 2268);
    EXPECT_EQ(recs[2].Width, 1984);
    int blocks = 0;
    // Summed over the sheets, so the test does not depend on how the three blocks are spread over
    // them.
    for (int s = 1; s <= LastIndex(w.Layout.BatchSheets); ++s) blocks += LastIndex(w.Layout.BatchSheets[std::size_t(s)].Blocks);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(w.Layout.BatchSheets.back().Blocks.back().ImagePath,
              programDir + QStringLiteral("/Photos/") + recs[2].FileName + QStringLiteral(".stp"));
}

TEST_F(BatchWindowTest, ViewerPagesAndErasesOneBlockAtATime)
{
    // In millimetres the three blocks are 30x40, 40x50 and 35x45, with 1, 2 and 3 copies. Size and
    // quantity differ from block to block, so each page of the viewer can be told from the others.
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 1, -1);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 2268, 2835, 2, -1);
    AddBatchBlock(QStringLiteral("CCCCCCCC"), 1984, 2551, 3, 0);
    TrimAndRotate& w = Load();
    // A register that already has blocks puts the window into batch mode at loading, without a
    // click.
    ASSERT_TRUE(w.BatchMode);
    ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
        EXPECT_EQ(ShownBy(v), (Shown{"1", "30x40", "1", "3", true, true, false}));
        v.btnNext->click();
        EXPECT_EQ(ShownBy(v), (Shown{"2", "40x50", "2", "3", true, true, true}));
        v.btnNext->click();
        EXPECT_EQ(ShownBy(v), (Shown{"3", "35x45", "3", "3", true, false, true}));
        v.btnPrevious->click();

        // No keeps the block; No is the default button.
        prompts->ExpectMessage(ui::MsgResult::No,
                               QStringLiteral("Вы действительно хотите удалить блок фотографии № 2\rиз папки мультипечати?"));
        // Previous has led from block 3 back to block 2, so the question must name number 2.
        v.btnErase->click();
        EXPECT_EQ(prompts->Log().back().defaultButton, 2);
        EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Question);
        EXPECT_EQ(Register(programDir).size(), 3u);

        // Block 2 of 3 goes: block 1 is shown, the preview loses the block.
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("№ 2"));
        v.btnErase->click();
        // Next stays enabled because the former block 3 has moved up to number 2.
        EXPECT_EQ(ShownBy(v), (Shown{"1", "30x40", "1", "2", true, true, false}));
        EXPECT_EQ(LastIndex(w.Layout.BatchSheets[1].Blocks), 2);
        // One copy of AAAAAAAA and three of CCCCCCCC are left; the two of BBBBBBBB are gone from
        // the preview while the viewer is still open.
        EXPECT_EQ(w.PhLead.UBound(), 1 + 3);

        // Block 1 goes: the former block 2 is block 1.
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("№ 1"));
        v.btnErase->click();
        EXPECT_EQ(ShownBy(v), (Shown{"1", "35x45", "3", "1", true, false, false}));
        v.btnClose->click();
    }));
    const std::vector<BatchPrintRecord> recs = Register(programDir);
    ASSERT_EQ(recs.size(), 1u);
    // Checked by name, since the numbers shift with each deletion: CCCCCCCC began as block 3 and
    // ends as block 1.
    EXPECT_EQ(recs[0].FileName, QStringLiteral("CCCCCCCC"));
    EXPECT_EQ(Pictures(programDir), QStringList{QStringLiteral("CCCCCCCC.stp")});
    EXPECT_TRUE(w.btnShowAccum->isEnabled());
}

TEST_F(BatchWindowTest, ViewerLeftEmptyDisablesItsButtonAndEmptiesTheBatchPreview)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
    TrimAndRotate& w = Load();
    ASSERT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 1"));
    ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("№ 1"));
        v.btnErase->click();
        // Erasing the last block closes the viewer by itself; nothing here clicks Close.
        EXPECT_FALSE(v.isVisible());
    }));
    // The register file is removed, not left behind with no records.
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
    EXPECT_TRUE(Pictures(programDir).isEmpty());
    EXPECT_FALSE(w.btnShowAccum->isEnabled());
    EXPECT_EQ(LastIndex(w.Layout.BatchSheets), 0);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 0 из 0"));

    // An empty folder is said so, and the viewer is not shown.
    w.btnShowAccum->setEnabled(true);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Папка мультипечати пустая. Показывать нечего."));
    EXPECT_FALSE(OpenViewer(w, [](frmShowAccum&) {}));
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Information);
    // The button was switched on by hand above, so finding it off shows that the click on an empty
    // folder disabled it.
    EXPECT_FALSE(w.btnShowAccum->isEnabled());
}

TEST_F(BatchWindowTest, EraseInSingleModeMarksTheBatchLayoutStale)
{
    // Back to batch mode by its check box, or by adding a block (which lays out only the new
    // block when the layout still matches): either way the erased block is gone from the sheets.
    for (bool byAdding : {false, true}) {
        SCOPED_TRACE(byAdding);
        AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
        AddBatchBlock(QStringLiteral("BBBBBBBB"), 1701, 2268, 4, -1);
        TrimAndRotate& w = Load();
        // The viewer can be opened in single mode too. The batch sheets are not on screen then, so
        // an erase merely marks them stale, and they are laid out again on the way back to batch
        // mode.
        w.chkMultiPrint->setChecked(false);
        ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
            prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("№ 1"));
            v.btnErase->click();
            v.btnClose->click();
        }));
        EXPECT_TRUE(w.Layout.BatchLayoutStale);
        EXPECT_FALSE(w.BatchMode);
        QStringList laidOut;
        if (byAdding) {
            PutTrimmedPhoto(w);
            // Adding to a stale layout has to rebuild all of it. Appending just the new block
            // would keep AAAAAAAA, whose picture is already deleted, on its sheet.
            w.btnAccum_Click();
            ASSERT_TRUE(w.BatchMode);
        } else {
            w.chkMultiPrint->setChecked(true);
        }
        for (int s = 1; s <= LastIndex(w.Layout.BatchSheets); ++s)
            for (int b = 1; b <= LastIndex(w.Layout.BatchSheets[std::size_t(s)].Blocks); ++b)
                laidOut << QFileInfo(w.Layout.BatchSheets[std::size_t(s)].Blocks[std::size_t(b)].ImagePath).baseName();
        QStringList expected{QStringLiteral("BBBBBBBB")};
        if (byAdding) expected << w.Layout.LastAddedBlockName;
        // The order counts as well: the block from the register comes first, the added one after
        // it.
        EXPECT_EQ(laidOut, expected);
        EXPECT_FALSE(w.Layout.BatchLayoutStale);
        // The preview shows what the sheets hold: 4 photos of B, and 6 of the added block.
        EXPECT_EQ(w.PhLead.UBound(), byAdding ? 4 + gPhotoQty : 4);
        // Both passes use the same program folder, so blocks left by the first would be counted in
        // the second.
        vt::print::EmptyBatchFolder(programDir.toStdString());
    }
}

TEST_F(BatchWindowTest, DeleteAllEmptiesTheFolderAndReportsWhatIsLeft)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 1701, 2268, 4, -1);
    // A picture without a record in the register. Deleting all must clear it too, so it cannot go
    // by the register alone.
    std::ofstream((programDir + QStringLiteral("/Photos/ORPHAN.stp")).toStdString()) << "x";
    TrimAndRotate& w = Load();
    ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
        prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы действительно хотите удалить все\rфотографии из папки мультипечати?"));
        v.btnEraseAll->click();
        EXPECT_EQ(prompts->Log().back().defaultButton, 2);
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(Pictures(programDir).size(), 3);
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("удалить все"));
        v.btnEraseAll->click();
    }));
    EXPECT_TRUE(Pictures(programDir).isEmpty());
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/Photos/Pictreg.str")));
    EXPECT_FALSE(w.btnShowAccum->isEnabled());
    EXPECT_EQ(LastIndex(w.Layout.BatchSheets), 0);

    // A picture that cannot be deleted is reported; no block is left, since the register went.
    AddBatchBlock(QStringLiteral("CCCCCCCC"), 1701, 2268, 6, -1);
    // A directory with something in it cannot be deleted as a file, which makes the failure happen
    // under a picture's name.
    QDir().mkpath(programDir + QStringLiteral("/Photos/HELD.stp/inside"));
    w.btnShowAccum->setEnabled(true);
    ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("удалить все"));
        // One click brings both messages, the question and then the error, so both answers are
        // prepared beforehand.
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 75"));
        v.btnEraseAll->click();
    }));
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_FALSE(w.btnShowAccum->isEnabled());
}

TEST_F(BatchWindowTest, RegisterNameThatIsNoBlockNameReachesNoFile)
{
    // The name "../../ab" has eight characters like a real block name, and joined to the Photos
    // folder it would lead to this file: up from Photos, up from the program folder, then ab.stp.
    const QString outside = QFileInfo(programDir).absolutePath() + QStringLiteral("/ab.stp");
    {
        QImage img(60, 80, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        // A readable picture has to lie there. If the name were followed, the viewer would show it
        // and the erase would remove it, and the checks below would notice either.
        ASSERT_TRUE(img.save(outside, "BMP"));
    }
    // With false no picture is written for the block, which leaves the one made above as the sole
    // file its name could lead to.
    AddBatchBlock(QStringLiteral("../../ab"), 1701, 2268, 1, -1, false);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 1701, 2268, 1, -1);
    // The preview treats the block as one without its picture.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка открытия файла фотографии из папки пакетной печати."));
    TrimAndRotate& w = Load();
    EXPECT_EQ(w.PhLead.UBound(), 1);
    // The viewer shows it with the catalogue's missing-file message.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 20010"));
    ASSERT_TRUE(OpenViewer(w, [&](frmShowAccum& v) {
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(ShownBy(v), (Shown{"1", "30x40", "1", "2", false, true, false}));
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("№ 1"));
        v.btnErase->click();
        EXPECT_EQ(ShownBy(v), (Shown{"1", "30x40", "1", "1", true, false, false}));
        v.btnClose->click();
    }));
    // The record could be erased although its name leads to no picture in the folder, and the file
    // outside stayed.
    EXPECT_TRUE(QFile::exists(outside));
    ASSERT_EQ(Register(programDir).size(), 1u);
    EXPECT_EQ(Pictures(programDir), QStringList{QStringLiteral("BBBBBBBB.stp")});
}

TEST_F(BatchWindowTest, PreviewSaysSoForEveryBlockPictureItCannotHaveAndDrawsTheRest)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 1, -1);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 1701, 2268, 1, -1);
    AddBatchBlock(QStringLiteral("CCCCCCCC"), 1701, 2268, 1, -1, false);  // missing
    AddBatchBlock(QStringLiteral("DDDDDDDD"), 1701, 2268, 1, -1);
    QFile truncated(programDir + QStringLiteral("/Photos/AAAAAAAA.stp"));
    // The first half of the file remains, so it opens but ends before its picture data does.
    ASSERT_TRUE(truncated.resize(truncated.size() / 2));
    QFile text(programDir + QStringLiteral("/Photos/BBBBBBBB.stp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write("no picture here");
    text.close();
    // One message per block and not one for all: a cut file, a file that is no picture and a
    // missing file.
    for (int i = 0; i < 3; ++i)
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка открытия файла фотографии из папки пакетной печати."));
    TrimAndRotate& w = Load();
    EXPECT_EQ(prompts->Pending(), 0u);
    // The four blocks keep their places, because the layout needs the sizes from the register and
    // not the pictures.
    ASSERT_EQ(LastIndex(w.Layout.BatchSheets[1].Blocks), 4);
    // Controls are numbered without gaps, so the photo of DDDDDDDD, the fourth block, is
    // PhLead(1).
    EXPECT_EQ(w.PhLead.UBound(), 1);
    EXPECT_EQ(w.PhLead(1)->Picture().Image().pixelColor(5, 5), QColor(Qt::darkGreen));
}

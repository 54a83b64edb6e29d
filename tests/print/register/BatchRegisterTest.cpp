// The batch register: adding blocks (picture first, then the record), free block names,
// erasing one block, names that are no block names, and emptying the batch folder.

#include "print/BatchRegister.h"
#include "print/BlockPreviews.h"

#include "core/NumberedError.h"
#include "core/RecordFile.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include "FileSizeLimit.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QTime>
#include <fstream>
#include <gtest/gtest.h>

using namespace vt::print;
namespace fs = std::filesystem;
namespace rec = vt::rec;

namespace {

// Checks the batch register and its picture files together on a real disk: Folder makes a fresh
// program folder, the batch functions change it, and the tests compare the raw register bytes with
// newly encoded records and look for the pictures. The expected content is a vector of records
// edited in step with the disk, so order and record boundaries are checked as well as field
// values. Failures are provoked by a throwing save callback, a directory in the register's place
// and a file size limit, after which nothing half-done may remain. The preview test at the end
// borrows only a picture path from Folder.
BatchPrintRecord Record(const QString& name, std::int32_t width = 1701, std::int16_t qty = 4)
{
    BatchPrintRecord r;
    r.FileName = name;
    r.Width = width;
    r.Height = 2268;
    r.Qty = qty;
    r.IsColor = -1;
    r.PhotoFileTitle = QStringLiteral("Фото ") + name;
    return r;
}

// The member order matters: photos is initialised from prog and reg from photos, so moving a
// declaration up would read a path that is not yet constructed.
struct Folder {
    fs::path prog = vt::test::MakeTempDir("program");
    fs::path photos = prog / "Photos";
    fs::path reg = photos / "Pictreg.str";

    fs::path Picture(const QString& name) const { return photos / (BlockNameOf(name).toStdString() + ".stp"); }
    // A register of blocks A1, A2, ... each with its picture.
    std::vector<BatchPrintRecord> Fill(int count)
    {
        // The returned list mirrors the register in file order. Each width is 1000 + i, so Fill(3)
        // gives widths 1001, 1002 and 1003 and a byte comparison notices a swapped or wrongly
        // erased record.
        std::vector<BatchPrintRecord> out;
        for (int i = 1; i <= count; ++i) {
            out.push_back(Record(QStringLiteral("A%1").arg(i), 1000 + i));
            AddBatchBlock(prog, out.back(), [](const QString& path) { std::ofstream(path.toStdString()) << "p"; });
        }
        return out;
    }
    std::string Bytes() const { return rec::ReadWholeFile(reg).value_or(std::string("<none>")); }
};

void WritePicture(const QString& path) { std::ofstream(path.toStdString()) << "picture"; }

// The register has no header or separators in these expectations: its bytes are the encoded
// records laid end to end.
std::string Encoded(const std::vector<BatchPrintRecord>& records)
{
    std::string out;
    for (const BatchPrintRecord& r : records) out += EncodeBatchRecord(r);
    return out;
}

QDateTime At(int day, int h, int m, int s) { return QDateTime(QDate(2024, 5, day), QTime(h, m, s)); }

}  // namespace

TEST(BatchRegister, AppendGoesAfterTheLastWholeRecord)
{
    struct Case {
        int records;
        bool tornTail;
    };
    // The empty case starts without a Photos folder, because Fill(0) touches nothing, so
    // AddBatchBlock has to cope with a first block. The last case has two whole records and a
    // fragment behind them.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{3, false}, Case{2, true}}) {
        SCOPED_TRACE(testing::Message() << c.records << " records" << (c.tornTail ? " and a torn tail" : ""));
        Folder f;
        std::vector<BatchPrintRecord> expected = f.Fill(c.records);
        // These 23 bytes stand for a record whose writing broke off. The new record must overwrite
        // them: the expected bytes are exactly three records, with no x left before or after the
        // third.
        if (c.tornTail) std::ofstream(f.reg, std::ios::app | std::ios::binary) << std::string(23, 'x');
        const BatchPrintRecord added = Record(QStringLiteral("15090503"));
        AddBatchBlock(f.prog, added, WritePicture);
        expected.push_back(added);
        EXPECT_EQ(f.Bytes(), Encoded(expected));
        EXPECT_EQ(Encoded(ReadBatchRegister(f.prog)), Encoded(expected));
        EXPECT_TRUE(fs::exists(f.Picture(QStringLiteral("15090503"))));
    }
}

TEST(BatchRegister, AFailingSaveAddsNothingAndAFailingAppendTakesThePictureBack)
{
    Folder f;
    f.Fill(2);
    const std::string before = f.Bytes();
    // The save callback throws before the register is touched, so the error has to reach the
    // caller with the register unchanged.
    EXPECT_THROW(AddBatchBlock(f.prog, Record(QStringLiteral("B1")),
                               [](const QString&) { vt::RaiseError(imaging::kerr::FileWrite); }),
                 vt::NumberedError);
    EXPECT_EQ(f.Bytes(), before);
    EXPECT_FALSE(fs::exists(f.Picture(QStringLiteral("B1"))));

    // A register that cannot be appended to.
    Folder g;
    // A directory with the register's name makes opening it for appending fail. Photos comes into
    // being on the way, so the picture can still be written first and its removal is really
    // tested.
    fs::create_directories(g.reg);
    EXPECT_THROW(AddBatchBlock(g.prog, Record(QStringLiteral("B2")), WritePicture), vt::NumberedError);
    EXPECT_FALSE(fs::exists(g.Picture(QStringLiteral("B2"))));
}

TEST(BatchRegister, BlockNamesAreTheDayAndTheTimeSteppedOnUntilFree)
{
    // The name is day, hour, minute and second, two digits each: day 15 at 09:05:03 gives 15 09 05
    // 03. The month is not part of it.
    EXPECT_EQ(BlockNameAt(At(15, 9, 5, 3)), "15090503");
    EXPECT_EQ(BlockNameAt(At(1, 23, 59, 59)), "01235959");

    Folder f;
    fs::create_directories(f.photos);
    // Taken by a record (its name blank-padded) and by a picture without a record.
    const std::vector<BatchPrintRecord> records{Record(QStringLiteral("15090503")), Record(QStringLiteral("152359  "))};
    std::ofstream(f.Picture(QStringLiteral("15090504"))) << "p";
    // Second 03 is held by a record and 04 by a lone picture file, so the search moves on to 05.
    // Checking only one of the two sources would return a name already in use.
    EXPECT_EQ(FreeBlockName(f.prog, records, At(15, 9, 5, 3)), "15090505");
    // The given moment is itself the first candidate; a free name is returned without stepping.
    EXPECT_EQ(FreeBlockName(f.prog, records, At(15, 9, 5, 2)), "15090502");
    std::ofstream(f.Picture(QStringLiteral("15235959"))) << "p";
    // Stepping past 23:59:59 wraps the time to midnight but keeps day 15, so the result is
    // 15000000 and not a name of day 16.
    EXPECT_EQ(FreeBlockName(f.prog, records, At(15, 23, 59, 59)), "15000000");
}

TEST(BatchRegister, OnlyNamesOfLettersAndDigitsBecomePaths)
{
    struct Case {
        const char* name;
        bool block;
    };
    // Trailing blanks are padding and are accepted, a leading blank is not. Letters beyond ASCII
    // count as letters, nine characters are too many, and separators or dots are refused, which
    // keeps a name from leading out of Photos.
    const Case cases[] = {{"15090503", true}, {"ab      ", true}, {"Ф1", true},    {"", false},
                          {"        ", false}, {"../../ab", false}, {"a/b", false}, {" ab", false},
                          {"a.b", false},      {"123456789", false}, {"a\\b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsBlockName(name), c.block);
        // A refused name yields an empty path instead of an error, so callers can test for
        // emptiness; an accepted one is trimmed before the extension is added.
        const QString path = BatchImagePath(QStringLiteral("/prog"), name);
        EXPECT_EQ(path.isEmpty(), !c.block);
        if (c.block) {
            EXPECT_EQ(path, QStringLiteral("/prog/Photos/") + name.trimmed() + QStringLiteral(".stp"));
        }
    }
    try {
        LoadBlockPicture(QString());
        ADD_FAILURE() << "a block without a path has no picture";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), imaging::kerr::FileNotFound);
    }
}

TEST(BatchRegister, EraseRewritesTheRegisterThenDeletesThePicture)
{
    struct Case {
        int records;
        int erase;  // 1-based
    };
    // Covers the only record, one in the middle, the first and the last, since each leaves a
    // different part of the file to be kept.
    for (const Case c : {Case{1, 1}, Case{5, 3}, Case{5, 1}, Case{5, 5}}) {
        SCOPED_TRACE(testing::Message() << "block " << c.erase << " of " << c.records);
        Folder f;
        std::vector<BatchPrintRecord> records = f.Fill(c.records);
        const BatchPrintRecord removed = EraseBatchBlock(f.prog, std::size_t(c.erase - 1));
        EXPECT_EQ(EncodeBatchRecord(removed), EncodeBatchRecord(records[std::size_t(c.erase - 1)]));
        records.erase(records.begin() + (c.erase - 1));
        // Erasing the last remaining record removes the register file itself; an empty file is not
        // left behind.
        EXPECT_EQ(fs::exists(f.reg), !records.empty());
        if (!records.empty()) {
            EXPECT_EQ(f.Bytes(), Encoded(records));
        }
        EXPECT_FALSE(fs::exists(f.Picture(removed.FileName)));
        for (const BatchPrintRecord& r : records) EXPECT_TRUE(fs::exists(f.Picture(r.FileName))) << r.FileName.toStdString();
    }
}

TEST(BatchRegister, EraseThatCannotRewriteTheRegisterLosesNothing)
{
    Folder f;
    const std::vector<BatchPrintRecord> records = f.Fill(5);
    const std::string before = f.Bytes();
    {
        // Files may grow to 100 bytes only: the register of four blocks cannot be written.
        vt::test::FileSizeLimit limit(100);
        // The inner braces end the limit before the register is read back, so it applies to the
        // erase alone.
        EXPECT_THROW(EraseBatchBlock(f.prog, 2), vt::NumberedError);
    }
    EXPECT_EQ(f.Bytes(), before);
    for (const BatchPrintRecord& r : records) EXPECT_TRUE(fs::exists(f.Picture(r.FileName)));
    // Six entries are the five pictures and the register; a seventh would be a leftover from the
    // failed rewrite.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.photos), fs::directory_iterator()), 6);  // no temporary left
}

TEST(BatchRegister, EraseKeepsWhatOtherRecordsNeedAndReachesNoOtherFile)
{
    Folder f;
    f.Fill(2);
    // Its picture already gone: only the record goes.
    fs::remove(f.Picture(QStringLiteral("A1")));
    EraseBatchBlock(f.prog, 0);
    EXPECT_EQ(ReadBatchRegister(f.prog).size(), 1u);

    // Two records of an older register with one name share its picture.
    rec::AppendRecord(f.reg, EncodeBatchRecord(Record(QStringLiteral("A2"))), kBatchRecordSize);
    // The register now holds A2 twice. Erasing the first must leave the picture, because the
    // remaining record still refers to it.
    EraseBatchBlock(f.prog, 0);
    EXPECT_TRUE(fs::exists(f.Picture(QStringLiteral("A2"))));

    // Names that are paths delete nothing but their record.
    const fs::path outside = f.prog.parent_path() / "ab.stp";
    std::ofstream(outside) << "x";
    fs::create_directories(f.photos / "a");
    std::ofstream(f.photos / "a" / "b.stp") << "x";
    for (const char* name : {"../../ab", "a/b", ""})
        rec::AppendRecord(f.reg, EncodeBatchRecord(Record(QString::fromUtf8(name))), kBatchRecordSize);
    // Index 1 is right each time: A2 stays at 0 and every erase moves the next record down into
    // place 1.
    for (int i = 0; i < 3; ++i) EraseBatchBlock(f.prog, 1);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(f.photos / "a" / "b.stp"));
    EXPECT_EQ(ReadBatchRegister(f.prog).size(), 1u);

    // A block that is not there changes nothing.
    const std::string before = f.Bytes();
    // One record is left, so index 1 is just past the end.
    EXPECT_THROW(EraseBatchBlock(f.prog, 1), vt::NumberedError);
    EXPECT_EQ(f.Bytes(), before);
}

TEST(BlockPreviews, ACopyServesOnlyWhileItsFileIsTheSame)
{
    Folder f;
    fs::create_directories(f.photos);
    const QString path = QString::fromStdString(f.Picture(QStringLiteral("AB")).string());
    // The picture is saved as an uncompressed kind of file, so the pixel colours can be compared
    // exactly.
    auto save = [&](QColor colour, QSize size) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        imaging::SavePicture(imaging::Picture(img), path, imaging::FileType::BMP, 24);
    };
    save(Qt::red, QSize(40, 30));
    EXPECT_EQ(PreviewBlockPicture(path).pixelColor(1, 1), QColor(Qt::red));
    // Rewritten at once with the same size: the new picture is shown.
    save(Qt::blue, QSize(40, 30));
    EXPECT_EQ(PreviewBlockPicture(path).pixelColor(1, 1), QColor(Qt::blue));
    // A picture just written is remembered without reading it back; large ones are kept smaller.
    save(Qt::green, QSize(2000, 1000));
    QImage remembered(2000, 1000, QImage::Format_RGB32);
    remembered.fill(Qt::yellow);
    // The file is green but the remembered image is yellow, so a yellow result proves that the
    // preview came from memory and not from the disk.
    RememberBlockPreview(path, remembered);
    const QImage shown = PreviewBlockPicture(path);
    // The longer side is brought down to kPreviewSide and the 2:1 shape is kept.
    EXPECT_EQ(shown.size(), QSize(kPreviewSide, kPreviewSide / 2));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::yellow));
    // Gone: as a missing file.
    fs::remove(path.toStdString());
    try {
        // The remembered copy must not outlive its file: the same path that has just been served
        // from memory now has to fail.
        PreviewBlockPicture(path);
        ADD_FAILURE() << "a deleted picture is not shown";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), imaging::kerr::FileNotFound);
    }
}

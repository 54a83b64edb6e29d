/*
 * Stores batch-print blocks as fixed-size records in one register file and keeps each block's
 * picture file in step with its record. Reading decodes the records, and LayoutBlocks and Bookings
 * then pick out those with a usable size. To add a block, a caller can take an unused name from
 * FreeBlockName and pass the record to AddBatchBlock, which writes the picture before the record.
 * EraseBatchBlock works the other way round, register first and picture last, so a failure between
 * the two steps leaves no record without its picture.
 */
#include "print/BatchRegister.h"

#include "core/NumberedError.h"
#include "core/RecordFile.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include <QTime>
#include <algorithm>
#include <system_error>

namespace vt::print {

// The fields take 8 + 4 + 4 + 2 + 2 + 30 = 50 bytes, which is kBatchRecordSize. DecodeBatchRecord
// reads them back by position, so order and widths must change in both functions together.
std::string EncodeBatchRecord(const BatchPrintRecord& r)
{
    rec::Writer w;
    w.Text(r.FileName.toStdString(), 8)
        .I32(r.Width)
        .I32(r.Height)
        .I16(r.Qty)
        .I16(r.IsColor)
        .Text(r.PhotoFileTitle.toStdString(), 30);
    return w.Data();
}

BatchPrintRecord DecodeBatchRecord(std::string_view bytes)
{
    rec::Reader rd(bytes);
    BatchPrintRecord r;
    r.FileName = QString::fromStdString(rd.Text(8));
    r.Width = rd.I32();
    r.Height = rd.I32();
    r.Qty = rd.I16();
    r.IsColor = rd.I16();
    r.PhotoFileTitle = QString::fromStdString(rd.Text(30));
    return r;
}

std::filesystem::path BatchRegisterPath(const std::filesystem::path& programFolder)
{
    return programFolder / "Photos" / "Pictreg.str";
}

bool BatchRegisterHasData(const std::filesystem::path& programFolder)
{
    std::error_code ec;
    const auto path = BatchRegisterPath(programFolder);
    // On failure file_size returns the largest unsigned value, which would pass the test above 0,
    // so ec is checked after it.
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

std::vector<BatchPrintRecord> ReadBatchRegister(const std::filesystem::path& programFolder)
{
    std::vector<BatchPrintRecord> out;
    for (const std::string& r : rec::ReadRecords(BatchRegisterPath(programFolder), kBatchRecordSize))
        out.push_back(DecodeBatchRecord(r));
    return out;
}

bool HasPhotoSize(const BatchPrintRecord& record) { return record.Width > 0 && record.Height > 0; }

// Bookings applies the same filter, so entry i of both lists comes from the same record. Neither
// index is a register index: if record 0 has width 0, record 1 becomes entry 0 here, while
// EraseBatchBlock still counts it as 1.
std::vector<BatchBlock> LayoutBlocks(const std::vector<BatchPrintRecord>& records)
{
    std::vector<BatchBlock> out;
    for (const BatchPrintRecord& r : records)
        if (HasPhotoSize(r)) out.push_back(BatchBlock{r.FileName, r.Width, r.Height, r.Qty, r.PhotoFileTitle});
    return out;
}

std::vector<BatchBooking> Bookings(const std::vector<BatchPrintRecord>& records)
{
    std::vector<BatchBooking> out;
    for (const BatchPrintRecord& r : records)
        if (HasPhotoSize(r)) out.push_back(BatchBooking{r.Width, r.Height, r.Qty, r.IsColor});
    return out;
}

// ---- Block names and pictures ----

QString BlockNameOf(const QString& fileName)
{
    qsizetype end = fileName.size();
    while (end > 0 && fileName.at(end - 1) == QLatin1Char(' ')) --end;
    return fileName.left(end);
}

bool IsBlockName(const QString& fileName)
{
    const QString name = BlockNameOf(fileName);
    if (name.isEmpty() || name.size() > 8) return false;
    // Blanks inside the name fail here, since only trailing ones were cut. Letters of any alphabet
    // pass, not just Latin ones.
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

namespace {

// Two day digits and six time digits exactly fill the 8-character FileName field: day "07" with
// 50709 seconds gives "07140509".
QString NameOf(const QString& day, int secondsOfDay)
{
    const QTime t = QTime(0, 0).addSecs(secondsOfDay);
    return day + t.toString(QStringLiteral("HHmmss"));
}

}  // namespace

QString BlockNameAt(const QDateTime& moment)
{
    const QString day = QStringLiteral("%1").arg(moment.date().day(), 2, 10, QLatin1Char('0'));
    return NameOf(day, QTime(0, 0).secsTo(moment.time()));
}

// A name is taken if either a record or a picture file has it, since one can exist without the
// other. Starting at second 86399, the next step gives (86399 + 1) % 86400 = 0. After a full day
// of taken names the search ends with PathFileAccess.
QString FreeBlockName(const std::filesystem::path& programFolder, const std::vector<BatchPrintRecord>& records,
                      const QDateTime& moment)
{
    const QString appPath = QString::fromStdString(programFolder.string());
    const QString day = QStringLiteral("%1").arg(moment.date().day(), 2, 10, QLatin1Char('0'));
    const int start = QTime(0, 0).secsTo(moment.time());
    constexpr int kDay = 24 * 60 * 60;
    for (int step = 0; step < kDay; ++step) {
        const QString name = NameOf(day, (start + step) % kDay);
        const bool recorded = std::any_of(records.begin(), records.end(), [&](const BatchPrintRecord& r) {
            return BlockNameOf(r.FileName).compare(name, Qt::CaseInsensitive) == 0;
        });
        std::error_code ec;
        if (!recorded && !std::filesystem::exists(BatchImagePath(appPath, name).toStdString(), ec) && !ec)
            return name;
    }
    RaiseError(err::PathFileAccess);
}

imaging::Picture LoadBlockPicture(const QString& path)
{
    // This number is also in the list of IsUnreadableBlockPicture, so a block without a path is
    // handled like one whose file is gone.
    if (path.isEmpty()) imaging::RaiseKitError(imaging::kerr::FileNotFound);
    return imaging::LoadPicture(path);
}

bool IsUnreadableBlockPicture(long errorNumber)
{
    using namespace imaging::kerr;
    for (long n : {FileRead, BadFileName, InvalidFormat, FileNotFound, InvalidSize, UnsupportedSubtype, CannotOpen})
        if (errorNumber == n) return true;
    return false;
}

// ---- Changing the register ----

void AddBatchBlock(const std::filesystem::path& programFolder, const BatchPrintRecord& record,
                   const std::function<void(const QString& path)>& savePicture)
{
    const QString picture = BatchImagePath(QString::fromStdString(programFolder.string()), record.FileName);
    if (picture.isEmpty()) RaiseError(err::BadFileName);
    std::error_code ec;
    std::filesystem::create_directories(programFolder / "Photos", ec);
    // The call also returns false for a folder that already exists, so only ec tells a failure.
    if (ec) RaiseError(err::PathNotFound);
    savePicture(picture);
    try {
        rec::AppendRecord(BatchRegisterPath(programFolder), EncodeBatchRecord(record), kBatchRecordSize);
    } catch (...) {
        // The removal has its own error code, so a failure in it cannot replace the append error
        // that is rethrown.
        std::error_code ignored;
        std::filesystem::remove(picture.toStdString(), ignored);
        throw;
    }
}

BatchPrintRecord EraseBatchBlock(const std::filesystem::path& programFolder, std::size_t index)
{
    const std::filesystem::path path = BatchRegisterPath(programFolder);
    std::vector<std::string> records = rec::ReadRecords(path, kBatchRecordSize);
    // Checked before anything is written: with three records, index 3 raises and the files stay
    // untouched.
    if (index >= records.size()) RaiseError(err::SubscriptOutOfRange);
    const BatchPrintRecord removed = DecodeBatchRecord(records[index]);
    records.erase(records.begin() + std::ptrdiff_t(index));
    if (records.empty()) {
        rec::RemoveFileIfPresent(path);
    } else {
        std::string contents;
        // The remaining records are copied as raw bytes, not decoded and encoded again, so they
        // stay exactly as they were.
        for (const std::string& r : records) contents += r;
        rec::RewriteFile(path, contents);
    }
    // The register no longer names the block: its picture goes unless another record has it.
    const QString picture = BatchImagePath(QString::fromStdString(programFolder.string()), removed.FileName);
    // The erased record has already left the list, so a match here is always another record that
    // still needs the picture.
    const bool shared = std::any_of(records.begin(), records.end(), [&](const std::string& r) {
        return BlockNameOf(DecodeBatchRecord(r).FileName).compare(BlockNameOf(removed.FileName), Qt::CaseInsensitive) == 0;
    });
    if (!picture.isEmpty() && !shared) {
        std::error_code ignored;
        std::filesystem::remove(picture.toStdString(), ignored);
    }
    return removed;
}

}  // namespace vt::print

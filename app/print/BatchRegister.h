#pragma once
// The batch-print register Photos/Pictreg.str: one 50-byte record per block, in the order
// the blocks were added, each with its picture Photos/<FileName>.stp beside it. Only whole
// records are read; a torn tail is ignored.

#include "print/SheetLayout.h"
#include "print/SheetPrinting.h"

#include "imaging/Picture.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace vt::print {

inline constexpr std::size_t kBatchRecordSize = 50;

struct BatchPrintRecord {
    QString FileName;           // 8 characters, blank-padded
    std::int32_t Width = 0;     // twips
    std::int32_t Height = 0;
    std::int16_t Qty = 0;
    std::int16_t IsColor = 0;   // -1 colour, 0 black-and-white
    QString PhotoFileTitle;     // 30 characters, blank-padded

    bool operator==(const BatchPrintRecord&) const = default;
};

std::string EncodeBatchRecord(const BatchPrintRecord& r);
BatchPrintRecord DecodeBatchRecord(std::string_view bytes);

std::filesystem::path BatchRegisterPath(const std::filesystem::path& programFolder);
// Whether the register exists and holds anything.
bool BatchRegisterHasData(const std::filesystem::path& programFolder);
// Every whole record; empty for a missing or empty register. Raises a file error.
std::vector<BatchPrintRecord> ReadBatchRegister(const std::filesystem::path& programFolder);

// Whether a record gives its photos a size: a width and a height above 0.
bool HasPhotoSize(const BatchPrintRecord& record);
// What the layout and the booking take of the records: the records with a photo size.
std::vector<BatchBlock> LayoutBlocks(const std::vector<BatchPrintRecord>& records);
std::vector<BatchBooking> Bookings(const std::vector<BatchPrintRecord>& records);

// --- Block names and pictures ---

// Whether a register name may name a picture: 1 to 8 letters or digits once its trailing
// blanks are cut. Any other name (a path, a separator, nothing) never becomes a path: its
// block has no picture.
bool IsBlockName(const QString& fileName);
// A register name without its trailing blanks.
QString BlockNameOf(const QString& fileName);
// The name a block added at `moment` gets: the day of the month in two digits and the time
// of day as hhmmss.
QString BlockNameAt(const QDateTime& moment);
// The name of `moment`, stepped on by a second (235959 wraps to 000000 on the same day
// digits) while a record of `records` or a picture in the batch folder already has it.
QString FreeBlockName(const std::filesystem::path& programFolder, const std::vector<BatchPrintRecord>& records,
                      const QDateTime& moment);
// (The picture path of a block is BatchImagePath, SheetLayout.h.)
// A block's picture from its path; a block without a path has no picture (20010, as a
// missing file).
imaging::Picture LoadBlockPicture(const QString& path);
// Whether an error of loading a block picture means the picture cannot be had (missing,
// unreadable, truncated or no picture at all), which the preview says and skips.
bool IsUnreadableBlockPicture(long errorNumber);

// --- Changing the register ---

// Adds a block: `savePicture` writes its picture to the path it is given (the block's
// picture path; the batch folder is made first), and only then is the record appended
// after the last whole record. A failed append deletes the picture again, so a record never
// names a missing picture and no picture is left without its record. Raises on failure.
void AddBatchBlock(const std::filesystem::path& programFolder, const BatchPrintRecord& record,
                   const std::function<void(const QString& path)>& savePicture);
// Removes record `index` (0-based) of the register: the remaining whole records are
// written first (through a temporary file; the last record gone removes the register),
// then the block's picture is deleted unless a remaining record names it too (one already
// gone is fine; a name that is no block name has none; a picture that cannot be deleted is
// left behind). Returns the removed record. Raises when the register cannot be rewritten,
// which leaves it as it was.
BatchPrintRecord EraseBatchBlock(const std::filesystem::path& programFolder, std::size_t index);

}  // namespace vt::print

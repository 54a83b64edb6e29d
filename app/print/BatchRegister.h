#pragma once
// The batch-print register Photos/Pictreg.str: one 50-byte record per block, in the order
// the blocks were added, each with its picture Photos/<FileName>.stp beside it. Only whole
// records are read; a torn tail is ignored.

#include "print/SheetLayout.h"
#include "print/SheetPrinting.h"

#include <QString>
#include <cstdint>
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

// What the layout and the booking take of the records.
std::vector<BatchBlock> LayoutBlocks(const std::vector<BatchPrintRecord>& records);
std::vector<BatchBooking> Bookings(const std::vector<BatchPrintRecord>& records);

}  // namespace vt::print

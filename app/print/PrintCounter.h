#pragma once
// The print counter: Counter.str in the program folder, one 16-byte record per printed
// block, in the order of printing. Appends are flushed; a trailing partial record (a torn
// write) is never read and the next booking overwrites it.

#include "core/NumberedError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vt::print {

inline constexpr const char* kCounterFile = "Counter.str";
inline constexpr std::size_t kCounterRecordSize = 16;

struct CounterRecord {
    double PrintDate = 0;         // days since 30 December 1899, time as the fraction
    std::int16_t PhotoQty = 0;
    std::int16_t WidthMM = 0;
    std::int16_t HeightMM = 0;
    std::int16_t IsColor = 0;     // -1 colour, 0 black-and-white

    bool operator==(const CounterRecord&) const = default;
};

std::string EncodeCounterRecord(const CounterRecord& r);
CounterRecord DecodeCounterRecord(std::string_view bytes);

// Books one record after the last whole record, creating the file when missing. Raises the
// file error (the caller shows it; the block is then not booked).
void AppendCounterRecord(const CounterRecord& r, const std::filesystem::path& programFolder);
// Every whole record in file order. True when there is no counter or it cannot be read
// (`recs` is then not valid; `failure`, when given, receives the read error), false on
// success.
bool ReadCounterRecords(std::vector<CounterRecord>& recs, const std::filesystem::path& programFolder,
                        ErrorInfo* failure = nullptr);
// Deletes the counter. True when it is gone (a missing file counts as reset).
bool ClearCounter(const std::filesystem::path& programFolder);

}  // namespace vt::print

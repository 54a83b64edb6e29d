/*
 * Stores print records as fixed-size binary entries and reads them back. Encoding and decoding
 * list the fields in the same order, and that order is the file format, so the two must change
 * together or existing counters become unreadable.
 */
#include "print/PrintCounter.h"

#include "core/RecordFile.h"

#include <system_error>

namespace vt::print {

std::string EncodeCounterRecord(const CounterRecord& r)
{
    rec::Writer w;
    // The date takes 8 bytes and the four 16-bit fields 2 each, which makes the 16 of
    // kCounterRecordSize.
    w.F64(r.PrintDate).I16(r.PhotoQty).I16(r.WidthMM).I16(r.HeightMM).I16(r.IsColor);
    return w.Data();
}

CounterRecord DecodeCounterRecord(std::string_view bytes)
{
    rec::Reader rd(bytes);
    CounterRecord r;
    r.PrintDate = rd.F64();
    r.PhotoQty = rd.I16();
    r.WidthMM = rd.I16();
    r.HeightMM = rd.I16();
    r.IsColor = rd.I16();
    return r;
}

void AppendCounterRecord(const CounterRecord& r, const std::filesystem::path& programFolder)
{
    rec::AppendRecord(programFolder / kCounterFile, EncodeCounterRecord(r), kCounterRecordSize);
}

bool ReadCounterRecords(std::vector<CounterRecord>& recs, const std::filesystem::path& programFolder,
                        ErrorInfo* failure)
{
    const auto path = programFolder / kCounterFile;
    std::error_code ec;
    // A missing file returns before `failure` is touched, so a caller can tell it from a read
    // error.
    if (!std::filesystem::exists(path, ec)) return true;
    try {
        // Records gather in a local list, so an error midway leaves the caller's list unchanged.
        std::vector<CounterRecord> read;
        for (const std::string& r : rec::ReadRecords(path, kCounterRecordSize)) read.push_back(DecodeCounterRecord(r));
        recs = std::move(read);
        return false;
    } catch (...) {
        if (failure) *failure = CurrentErrorInfo();
        return true;
    }
}

bool ClearCounter(const std::filesystem::path& programFolder)
{
    try {
        rec::RemoveFileIfPresent(programFolder / kCounterFile);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vt::print

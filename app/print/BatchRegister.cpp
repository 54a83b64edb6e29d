#include "print/BatchRegister.h"

#include "core/RecordFile.h"

#include <system_error>

namespace vt::print {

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
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

std::vector<BatchPrintRecord> ReadBatchRegister(const std::filesystem::path& programFolder)
{
    std::vector<BatchPrintRecord> out;
    for (const std::string& r : rec::ReadRecords(BatchRegisterPath(programFolder), kBatchRecordSize))
        out.push_back(DecodeBatchRecord(r));
    return out;
}

std::vector<BatchBlock> LayoutBlocks(const std::vector<BatchPrintRecord>& records)
{
    std::vector<BatchBlock> out;
    for (const BatchPrintRecord& r : records)
        out.push_back(BatchBlock{r.FileName, r.Width, r.Height, r.Qty, r.PhotoFileTitle});
    return out;
}

std::vector<BatchBooking> Bookings(const std::vector<BatchPrintRecord>& records)
{
    std::vector<BatchBooking> out;
    for (const BatchPrintRecord& r : records) out.push_back(BatchBooking{r.Width, r.Height, r.Qty, r.IsColor});
    return out;
}

}  // namespace vt::print

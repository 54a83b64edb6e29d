#pragma once
// The two reports of the print counter.
//  - The period report groups the records by photo size and colour mode (rows in the order
//    of their first records) with the period and the totals, laid out in column groups on
//    the printer's page and printed on as many pages as its rows need.
//  - The detailed report is Report.txt: one line per record in print zones of 14 columns,
//    Windows-1251 text with CR LF line ends.

#include "core/OleDate.h"
#include "print/PrintCounter.h"
#include "print/PrinterModeStore.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::print {

// ---- Period report ----

struct ReportRow {
    QString SizeText;             // WidthMM "x" HeightMM
    std::int32_t BlockCount = 0;  // records of the row
    std::int32_t PhotoCount = 0;  // their photos
    std::int16_t IsColor = 0;

    bool operator==(const ReportRow&) const = default;
};

struct CounterSummary {
    std::vector<ReportRow> Rows;
    double FirstDate = 0;         // earliest and latest print date (NaN when no record has a date)
    double LastDate = 0;
    std::int64_t TotalBlocks = 0;
    std::int64_t TotalPhotos = 0;
};

// Rows by size (ignoring letter case) and colour mode, in the order of their first records.
CounterSummary GroupCounterRecords(const std::vector<CounterRecord>& records);

// Design sizes of the report's labels and frames, twips.
struct ReportDesign {
    long PageTop = 120;           // the page frame in the window
    long PageLeft = 120;
    long PeriodWidth = 6000;      // title and period frame
    long PeriodHeight = 1200;
    long SizeWidth = 1300;        // columns: size, blocks, photos, colour (titles alike)
    long BlockWidth = 1100;
    long PhotoWidth = 1100;
    long ColourWidth = 1200;
    long RowHeight = 285;         // one row
    long TitleHeight = 570;       // "Размер" and "Цветные" (two lines)
    long QtyTitleHeight = 285;    // "Количество" above "блоков" and "фото"
    long TotalHeight = 400;       // totals frame
    long GroupGap = 200;          // between two column groups
};

// Where the rows stand on the report's page: column groups to the right while the page is
// wide enough, then rows run on below the page in the last group.
struct ReportGeometry {
    long GroupWidth = 0;          // G
    long RowHeight = 0;           // H
    long TableTop = 0;            // y0: the titles
    long FirstRowTop = 0;         // y0 + title height
    std::vector<long> GroupLeft;  // x of each column group
    struct Row {
        int Group = 0;            // 0-based
        int Index = 0;            // 0-based within its group
        long Left = 0;
        long Top = 0;
    };
    std::vector<Row> Rows;
    long TotalLeft = 0;
    long TotalTop = 0;
};

// `page` is the printer's page in twips (printable area and its offsets).
ReportGeometry LayoutAnnualReport(std::size_t rowCount, const PrinterPageParams& page, const ReportDesign& design);

// ---- Detailed report ----

inline constexpr const char* kDetailReportFile = "Report.txt";

// The whole file: title with `now` ("dd MMMM yyyy" in `locale`), an empty line, the header,
// then one line per record (day, month and year of two digits with the locale's date
// separator; hours of the 24-hour day and minutes with its time separator; neither for a
// print date that is no date).
// Windows-1251, CR LF.
std::string DetailReportBytes(const std::vector<CounterRecord>& records, const QLocale& locale,
                              const DateTimeParts& now);

}  // namespace vt::print

// Print dates of the counter that are no dates (damaged records): the reports show no date
// for them and everything else as usual.

#include "core/Cp1251.h"
#include "core/OleDate.h"
#include "print/CounterReports.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vt::print;

namespace {

// Builds a colour booking of 35x45 mm in which only the print date and the photo quantity vary.
// The colour flag is -1, which the detail report prints as "Да".
CounterRecord Booking(double date, int qty)
{
    CounterRecord r;
    r.PrintDate = date;
    r.WidthMM = 35;
    r.HeightMM = 45;
    r.PhotoQty = std::int16_t(qty);
    r.IsColor = -1;
    return r;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// The last two lie one day outside the valid range at either end, so they catch a check that is
// off by one. The others are not finite or are finite but huge.
const double kNoDates[] = {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf, 1e308, -1e308,
                           -657435.0 /* 31 December 99 */, 2958466.0 /* 1 January 10000 */};

}  // namespace

TEST(DetailReport, APrintDateThatIsNoDateLeavesDateAndTimeEmpty)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const double good = vt::ToOleDate({2026, 3, 14, 9, 5, 0});
    const std::string row = "35x45" + std::string(10, ' ') + "4" + std::string(12, ' ') + vt::Utf8ToCp1251("Да");
    for (double bad : kNoDates) {
        const std::string text = DetailReportBytes({Booking(bad, 4), Booking(good, 4)}, ru, {2026, 3, 20, 12, 0, 0});
        const std::size_t first = text.find("35x45");
        ASSERT_NE(first, std::string::npos);
        // The comparison runs to the end of the text. The damaged row must stop right after the
        // colour, without padding, and nothing may follow the good row.
        EXPECT_EQ(text.substr(first), row + "\r\n" + row + std::string(12, ' ') + "14.03.26      09:05\r\n") << bad;
    }
}

TEST(GroupCounterRecords, ThePeriodLeavesOutValuesThatAreNoDates)
{
    const double d1 = vt::ToOleDate({2026, 1, 5, 9, 0, 0});
    const double d2 = vt::ToOleDate({2026, 4, 1, 18, 30, 0});
    for (double bad : kNoDates) {
        // A bad date comes first and another in the middle, so neither may seed or reset the
        // period. The good dates run backwards, and the quantities still add up: 1 + 2 + 3 + 4 =
        // 10.
        const CounterSummary s = GroupCounterRecords({Booking(bad, 1), Booking(d2, 2), Booking(bad, 3), Booking(d1, 4)});
        EXPECT_EQ(s.FirstDate, d1) << bad;
        EXPECT_EQ(s.LastDate, d2) << bad;
        EXPECT_EQ(s.TotalBlocks, 4);
        EXPECT_EQ(s.TotalPhotos, 10);
        const CounterSummary none = GroupCounterRecords({Booking(bad, 1)});
        // With no valid date at all both ends are NaN, which equals nothing, itself included, so
        // isnan is needed here.
        EXPECT_TRUE(std::isnan(none.FirstDate) && std::isnan(none.LastDate)) << bad;
        EXPECT_FALSE(vt::FromOleDate(none.FirstDate));
        EXPECT_EQ(none.TotalPhotos, 1);
    }
}

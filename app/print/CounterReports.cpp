#include "print/CounterReports.h"

#include "core/Cp1251.h"
#include "core/Numbers.h"

#include <QDate>
#include <QTime>
#include <charconv>
#include <limits>
#include <unordered_map>

namespace vt::print {

// ---- Period report ----

CounterSummary GroupCounterRecords(const std::vector<CounterRecord>& records)
{
    CounterSummary s;
    if (records.empty()) return s;
    // Size texts are two decimal numbers joined by "x": equal texts (ignoring letter case)
    // are equal numbers, so the row is found by the numbers.
    std::unordered_map<std::uint64_t, std::size_t> rowOf;
    rowOf.reserve(64);
    // The period spans the records' dates; a value that is no date has no place in it.
    s.FirstDate = s.LastDate = std::numeric_limits<double>::quiet_NaN();
    for (const CounterRecord& r : records) {
        if (FromOleDate(r.PrintDate)) {
            if (!(r.PrintDate >= s.FirstDate)) s.FirstDate = r.PrintDate;
            if (!(r.PrintDate <= s.LastDate)) s.LastDate = r.PrintDate;
        }
        const std::uint64_t key = (std::uint64_t(std::uint16_t(r.WidthMM)) << 32) |
                                  (std::uint64_t(std::uint16_t(r.HeightMM)) << 16) | std::uint16_t(r.IsColor);
        auto [it, added] = rowOf.try_emplace(key, s.Rows.size());
        if (added) {
            ReportRow row;
            row.SizeText = QString::number(r.WidthMM) + QLatin1Char('x') + QString::number(r.HeightMM);
            row.IsColor = r.IsColor;
            s.Rows.push_back(row);
        }
        ReportRow& row = s.Rows[it->second];
        ++row.BlockCount;
        row.PhotoCount += r.PhotoQty;
        ++s.TotalBlocks;
        s.TotalPhotos += r.PhotoQty;
    }
    return s;
}

ReportGeometry LayoutAnnualReport(std::size_t rowCount, const PrinterPageParams& page, const ReportDesign& d)
{
    ReportGeometry g;
    g.TableTop = d.PeriodHeight + page.OffsetY;
    g.GroupWidth = d.SizeWidth + d.BlockWidth + d.PhotoWidth + d.ColourWidth;
    g.RowHeight = d.RowHeight;
    g.FirstRowTop = d.TitleHeight + g.TableTop;
    const long bottom = long(page.VertRes) + page.OffsetY;
    long width = page.HorzRes;
    long x = page.OffsetX;
    long y = g.FirstRowTop;
    int group = 0;
    int index = 0;
    g.GroupLeft.push_back(x);
    for (std::size_t r = 0; r < rowCount; ++r) {
        g.Rows.push_back({group, index++, x, y});
        y += g.RowHeight;
        // A row that would pass the page's bottom opens a new column group while the
        // page is wide enough (after the last row too); else rows run on below.
        if (y + g.RowHeight > bottom) {
            width -= g.GroupWidth + d.GroupGap;
            if (width > g.GroupWidth) {
                x += g.GroupWidth + d.GroupGap;
                g.GroupLeft.push_back(x);
                ++group;
                index = 0;
                y = g.FirstRowTop;
            }
        }
    }
    g.TotalLeft = x;
    g.TotalTop = y + long(RoundHalfEven(g.RowHeight / 2.0));
    return g;
}

// ---- Detailed report ----

namespace {

constexpr std::size_t kZoneWidth = 14;

// Items of one line of `out` (single-byte text), each at the first column of its print
// zone (1-based zones). An item that ran into the next zone pushes the following one on.
class ZoneLine {
public:
    explicit ZoneLine(std::string& out) : out_(out), start_(out.size()) {}
    ZoneLine& At(int zone, std::string_view item)
    {
        std::size_t column = std::size_t(zone - 1) * kZoneWidth;
        const std::size_t used = out_.size() - start_;
        while (used > column) column += kZoneWidth;
        out_.append(column - used, ' ');
        out_.append(item);
        return *this;
    }
    void End() { out_.append("\r\n"); }

private:
    std::string& out_;
    std::size_t start_;
};

std::string Cp(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

// A whole number as decimal digits.
std::string_view Digits(long long v, char (&buffer)[24])
{
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string_view(buffer, std::size_t(end - buffer));
}

// A number as printed: its sign position, its digits and a trailing blank.
std::string NumberItem(long long v)
{
    char digits[24];
    std::string item(1, v < 0 ? '-' : ' ');
    item.append(Digits(v < 0 ? -v : v, digits));
    item.push_back(' ');
    return item;
}

// The separator of a locale's short date or time format: its first sign that is no part
// of a field, a blank or a quote; `fallback` when it has none.
QString Separator(const QString& format, QChar fallback)
{
    for (QChar c : format)
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\'')) return QString(c);
    return QString(fallback);
}

}  // namespace

std::string DetailReportBytes(const std::vector<CounterRecord>& records, const QLocale& locale,
                              const DateTimeParts& now)
{
    // Day, month and year of two digits each, hours and minutes of the 24-hour day, with
    // the locale's separators.
    const QString dateSep = Separator(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    const QString timeSep = Separator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    const QString dateFormat = QStringLiteral("dd") + dateSep + QStringLiteral("MM") + dateSep + QStringLiteral("yy");
    const QString timeFormat = QStringLiteral("HH") + timeSep + QStringLiteral("mm");
    const std::string yes = Cp(QStringLiteral("Да"));
    const std::string no = Cp(QStringLiteral("Нет"));

    std::string out;
    out.reserve(records.size() * 66 + 256);
    ZoneLine(out)
        .At(2, Cp(QStringLiteral("Отчет печати фотографий")))
        .At(4, Cp(locale.toString(QDate(now.year, now.month, now.day), QStringLiteral("dd MMMM yyyy"))))
        .End();
    ZoneLine(out).End();
    ZoneLine(out)
        .At(1, Cp(QStringLiteral("Размер(мм)")))
        .At(2, Cp(QStringLiteral("Количество")))
        .At(3, Cp(QStringLiteral("Цвет")))
        .At(4, Cp(QStringLiteral("Дата")))
        .At(5, Cp(QStringLiteral("Время")))
        .End();
    // Date and time texts are made once for each day and each minute.
    std::unordered_map<std::int64_t, std::string> dates;
    std::unordered_map<int, std::string> times;
    std::int64_t lastDay = -1;
    const std::string* dateText = nullptr;
    std::string size;
    for (const CounterRecord& r : records) {
        char digits[24];
        size.assign(Digits(r.WidthMM, digits));
        size.push_back('x');
        size.append(Digits(r.HeightMM, digits));
        ZoneLine line(out);
        line.At(1, size).At(2, NumberItem(r.PhotoQty)).At(3, r.IsColor != 0 ? yes : no);
        // A print date that is no date leaves the date and the time empty.
        if (const std::optional<DateTimeParts> p = FromOleDate(r.PrintDate)) {
            const std::int64_t day = (std::int64_t(p->year) * 16 + p->month) * 32 + p->day;
            if (day != lastDay) {
                auto [it, added] = dates.try_emplace(day);
                if (added) it->second = Cp(locale.toString(QDate(p->year, p->month, p->day), dateFormat));
                dateText = &it->second;
                lastDay = day;
            }
            auto [time, added] = times.try_emplace(p->hour * 60 + p->minute);
            if (added) time->second = Cp(locale.toString(QTime(p->hour, p->minute), timeFormat));
            line.At(4, *dateText).At(5, time->second);
        }
        line.End();
    }
    return out;
}

}  // namespace vt::print

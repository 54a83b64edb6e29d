#include "print/CounterReports.h"

#include "core/Cp1251.h"
#include "core/Numbers.h"

#include <QDate>
#include <QTime>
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
    s.FirstDate = s.LastDate = records.front().PrintDate;
    for (const CounterRecord& r : records) {
        if (r.PrintDate < s.FirstDate) s.FirstDate = r.PrintDate;
        if (r.PrintDate > s.LastDate) s.LastDate = r.PrintDate;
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

constexpr int kZoneWidth = 14;

// A line of items, each at the first column of its print zone (1-based zones).
class ZoneLine {
public:
    ZoneLine& At(int zone, const QString& item)
    {
        qsizetype column = qsizetype(zone - 1) * kZoneWidth;
        // An item that ran into this zone pushes the next one to the following zone.
        while (text_.size() > column) column += kZoneWidth;
        text_.append(QString(column - text_.size(), QLatin1Char(' ')));
        text_.append(item);
        return *this;
    }
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// A number as printed: its sign position, its digits and a trailing blank.
QString NumberItem(long long v)
{
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(v < 0 ? -v : v) + QLatin1Char(' ');
}

// The date separator of the locale's short date format.
QChar DateSeparator(const QLocale& locale)
{
    for (QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && c != QLatin1Char('\'')) return c;
    return QLatin1Char('/');
}

}  // namespace

std::string DetailReportBytes(const std::vector<CounterRecord>& records, const QLocale& locale,
                              const DateTimeParts& now)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString sep = DateSeparator(locale);
    const QString dateFormat = QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yy");
    const QString yes = QStringLiteral("Да");
    const QString no = QStringLiteral("Нет");

    QString out;
    out.reserve(qsizetype(records.size()) * 64 + 256);
    out += ZoneLine()
               .At(2, QStringLiteral("Отчет печати фотографий"))
               .At(4, locale.toString(QDate(now.year, now.month, now.day), QStringLiteral("dd MMMM yyyy")))
               .Text();
    out += crlf;
    out += crlf;
    out += ZoneLine()
               .At(1, QStringLiteral("Размер(мм)"))
               .At(2, QStringLiteral("Количество"))
               .At(3, QStringLiteral("Цвет"))
               .At(4, QStringLiteral("Дата"))
               .At(5, QStringLiteral("Время"))
               .Text();
    out += crlf;
    // Records of one moment share their date and time texts.
    double lastDate = 0;
    QString dateText, timeText;
    bool haveDate = false;
    for (const CounterRecord& r : records) {
        if (!haveDate || r.PrintDate != lastDate) {
            const DateTimeParts p = FromOleDate(r.PrintDate);
            dateText = locale.toString(QDate(p.year, p.month, p.day), dateFormat);
            timeText = locale.toString(QTime(p.hour, p.minute, p.second), QLocale::ShortFormat);
            lastDate = r.PrintDate;
            haveDate = true;
        }
        out += ZoneLine()
                   .At(1, QString::number(r.WidthMM) + QLatin1Char('x') + QString::number(r.HeightMM))
                   .At(2, NumberItem(r.PhotoQty))
                   .At(3, r.IsColor != 0 ? yes : no)
                   .At(4, dateText)
                   .At(5, timeText)
                   .Text();
        out += crlf;
    }
    return Utf8ToCp1251(out.toStdString());
}

}  // namespace vt::print

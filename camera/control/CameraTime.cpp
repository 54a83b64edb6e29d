#include "control/CameraTime.h"

#include "core/OleDate.h"

#include <cmath>
#include <limits>

namespace vt::qevora {

namespace {

long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool FieldsValid(const DateTimeParts& p)
{
    return p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= DaysInMonth(p.year, p.month) &&
           p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute < 60 && p.second >= 0 && p.second < 60;
}

}  // namespace

std::optional<double> CameraTimeToDate(std::int32_t seconds)
{
    if (seconds < 0)
        return 0.0;
    const long long days = seconds / 86400;
    const long long rest = seconds % 86400;
    // Calendar fields of the count as for universal time.
    DateTimeParts p = FromOleDate(static_cast<double>(days + DaysFromCivil(1970, 1, 1) - DaysFromCivil(1899, 12, 30)));
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    if (!FieldsValid(p))
        return std::nullopt;
    return ToOleDate(p);
}

std::optional<std::int32_t> DateToCameraTime(double date)
{
    if (!std::isfinite(date) || std::fabs(date) > 3e6)
        return std::nullopt;
    DateTimeParts p = FromOleDate(date);
    if (p.year < 1980 || p.year > 2107)
        return std::nullopt;
    p.second &= ~1; // the MS-DOS time keeps even seconds
    const long long seconds = (DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
                               DaysFromCivil(1970, 1, 1)) * 86400LL +
                              p.hour * 3600LL + p.minute * 60LL + p.second;
    if (seconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

}  // namespace vt::qevora

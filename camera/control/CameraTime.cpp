/*
 * Converts between the camera's second count and an automation DATE through calendar fields, so
 * both directions share one epoch offset and neither applies a time zone.
 */
#include "control/CameraTime.h"

#include "core/OleDate.h"

#include <cmath>
#include <limits>

namespace vt::qevora {

namespace {

// 1970-01-01 as a count of days since 1899-12-30.
constexpr long long kUnixEpochDays = 25569;

}  // namespace

std::optional<double> CameraTimeToDate(std::int32_t seconds)
{
    if (seconds < 0)
        return 0.0;
    const long long days = seconds / 86400;
    const long long rest = seconds % 86400;
    // Calendar fields of the count as for universal time.
    DateTimeParts p = FromOleDate(static_cast<double>(days + kUnixEpochDays)).value();
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    return ToOleDate(p);
}

std::optional<std::int32_t> DateToCameraTime(double date)
{
    // Tested first, so that NaN, infinities and huge values never reach the calendar conversion.
    if (!std::isfinite(date) || std::fabs(date) > 3e6)
        return std::nullopt;
    const std::optional<DateTimeParts> parts = FromOleDate(date);
    if (!parts)
        return std::nullopt;
    DateTimeParts p = *parts;
    if (p.year < 1980 || p.year > 2107)
        return std::nullopt;
    p.second &= ~1; // the MS-DOS time keeps even seconds
    const DateTimeParts midnight{p.year, p.month, p.day, 0, 0, 0};
    // Midnight is a whole number of days, so rounding removes only floating-point error:
    // 1970-01-02 is 25570 and gives day 1.
    const long long days = std::llround(ToOleDate(midnight)) - kUnixEpochDays;
    // Summed in 64 bits, because 2038-01-20 already gives 2147558400 and the range test below
    // needs the true value.
    const long long seconds = days * 86400LL + p.hour * 3600LL + p.minute * 60LL + p.second;
    if (seconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

}  // namespace vt::qevora

#pragma once
// 8-byte dates of records and automation: days since 30 December 1899 as a double, the
// fraction being the time of day (for dates before 1899-12-30 the fraction still counts
// forward from midnight, as the format defines). Dates run from 1 January 100 to
// 31 December 9999.

#include <optional>

namespace vt {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const DateTimeParts&) const = default;
};

double ToOleDate(const DateTimeParts& p);
// Rounded to the nearest second; nothing for a value that is no date (not a number,
// infinite, or outside the years 100 to 9999).
std::optional<DateTimeParts> FromOleDate(double date);
// The local date and time now.
DateTimeParts LocalNow();
double OleDateNow();

}  // namespace vt

#pragma once
// The camera keeps its clock as seconds since 1 January 1970 00:00 in its own local time;
// automation clients see a DATE (days since 30 December 1899).

#include <cstdint>
#include <optional>

namespace vt::qevora {

// Seconds -> DATE. A negative count gives 0.0; calendar fields out of range refuse (nullopt).
std::optional<double> CameraTimeToDate(std::int32_t seconds);

// DATE -> seconds, through the MS-DOS date and time (years 1980-2107, even seconds).
// Refuses a DATE outside those years and one whose count no longer fits 32 signed bits
// (after 2038-01-19 03:14:07).
std::optional<std::int32_t> DateToCameraTime(double date);

}  // namespace vt::qevora

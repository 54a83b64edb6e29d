#pragma once
// The imaging kit's error numbers (20001-20340). Every failure of this layer is raised as a
// vt::NumberedError with one of these numbers and the kit's text for it.

#include "core/NumberedError.h"

#include <string>

namespace imaging {

namespace kerr {
inline constexpr long NoMemory = 20001;
inline constexpr long InvalidOperation = 20002;
inline constexpr long FileWrite = 20005;
inline constexpr long FileRead = 20007;
inline constexpr long BadFileName = 20008;
inline constexpr long InvalidFormat = 20009;
inline constexpr long FileNotFound = 20010;
inline constexpr long InvalidSize = 20011;
inline constexpr long UnsupportedSubtype = 20012;
inline constexpr long InvalidParameter = 20013;
inline constexpr long CannotOpen = 20014;
inline constexpr long NoTwainSources = 20082;
inline constexpr long TwainNoPicture = 20090;
inline constexpr long Cancelled = 20150;
}  // namespace kerr

// The kit's text for a number of its range (empty when the kit has none).
std::string KitErrorText(long number);

// Raises the kit error `number` with its text as description.
[[noreturn]] void RaiseKitError(long number);

}  // namespace imaging

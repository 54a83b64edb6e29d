#pragma once
// Rounding, whole-number conversion, the leading number of a text, -1/0 booleans and
// colours as the program stores them.

#include <cstdint>
#include <string_view>

namespace vt {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long RoundHalfEven(double v);
// Integer part: the largest whole number not above v.
long long IntPart(double v);
// Conversions to the 16- and 32-bit fields of records and windows: halves to even,
// out of range raises error 6 (overflow).
std::int16_t ToInt16(double v);
std::int32_t ToInt32(double v);

// The leading decimal number of a text: leading blanks, a sign, digits with blanks between
// them, one decimal point, an exponent; anything after it is ignored; 0 when there is none.
// Locale-free: only '.' is a decimal point.
double LeadingNumber(std::string_view text);

// Booleans of records, windows and settings: -1 true, 0 false.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;
inline constexpr std::int16_t ToVbBool(bool b) { return b ? kTrue : kFalse; }

// Colours: blue * 65536 + green * 256 + red.
using Colour = long;
inline constexpr Colour Rgb(int r, int g, int b) { return (long(b & 255) << 16) | (long(g & 255) << 8) | long(r & 255); }
inline constexpr int RedOf(Colour c) { return int(c & 255); }
inline constexpr int GreenOf(Colour c) { return int((c >> 8) & 255); }
inline constexpr int BlueOf(Colour c) { return int((c >> 16) & 255); }

}  // namespace vt

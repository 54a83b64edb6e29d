/*
 * Converts doubles to checked whole numbers and picks the leading number out of a text, raising
 * error 6 when a result does not fit. The 16- and 32-bit conversions check the range, round
 * through the 64-bit rounding and check again, since rounding can carry a value over the limit.
 * The text parser copies what it accepts into a clean buffer and hands that to std::from_chars.
 */
#include "core/Numbers.h"

#include "core/NumberedError.h"

#include <charconv>
#include <string>
#include <system_error>
#include <cfenv>
#include <cmath>
#include <limits>

namespace vt {

long long RoundHalfEven(double v)
{
    // nearbyint honours the current rounding mode; the program never changes it from
    // round-to-nearest-even, but a library might, so say it explicitly.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    if (saved != FE_TONEAREST) std::fesetround(saved);
    // The negated test also catches NaN, which fails both comparisons. The limit lies a little
    // inside the 64-bit range, so the cast below is defined.
    if (!(r >= -9.2e18 && r <= 9.2e18)) RaiseError(err::Overflow);
    return static_cast<long long>(r);
}

long long IntPart(double v)
{
    // floor goes down for negative values too: -2.5 gives -3.
    const double r = std::floor(v);
    if (!(r >= -9.2e18 && r <= 9.2e18)) RaiseError(err::Overflow);
    return static_cast<long long>(r);
}

std::int16_t ToInt16(double v)
{
    // Values within one of the limits may still round into range: -32768.5 goes to the even
    // -32768, while 32767.5 goes to 32768 and fails the second check.
    if (!(v > -32769.0 && v < 32768.0)) RaiseError(err::Overflow);
    const long long r = RoundHalfEven(v);
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        RaiseError(err::Overflow);
    return static_cast<std::int16_t>(r);
}

std::int32_t ToInt32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) RaiseError(err::Overflow);
    const long long r = RoundHalfEven(v);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        RaiseError(err::Overflow);
    return static_cast<std::int32_t>(r);
}

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < n && blank(text[i])) ++i;
    std::string buf;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        // std::from_chars takes a leading minus but no plus, so a plus is dropped.
        if (text[i] == '-') buf += '-';
        ++i;
    }
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (digit(c)) {
            buf += c;
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            buf += c;
            seenPoint = true;
        } else if (!blank(c)) {
            break;
        }
    }
    if (!seenDigit) return 0.0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // j runs ahead so that an exponent without digits is left out: "12e+" gives 12, "12e+3"
        // gives 12000.
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < n && (text[j] == '+' || text[j] == '-')) exp += text[j++];
        if (j < n && digit(text[j])) {
            while (j < n && digit(text[j])) exp += text[j++];
            buf += exp;
        }
    }
    double value = 0.0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), value);
    if (res.ec == std::errc::result_out_of_range) RaiseError(err::Overflow);
    return value;
}

}  // namespace vt

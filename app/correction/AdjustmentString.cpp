/*
 * Turns nine 16-bit values into one line of text and back, and sorts profile names into two kinds
 * by their ending. The reader does not look for the "s" marks: it moves on by the length the value
 * just read would have when written, so reader and writer must keep the same number format.
 */
#include "correction/AdjustmentString.h"

#include <algorithm>
#include <limits>

namespace vt::correction {

std::string WriteAdjustmentString(const AdjustmentValues& values)
{
    std::string out;
    out.reserve(kAdjustmentCount * 6);
    for (const std::int16_t v : values) {
        out += std::to_string(v);
        out += 's';
    }
    return out;
}

namespace {

// The leading integer of a text: blanks, an optional sign, digits. Values beyond the
// 16-bit range saturate.
std::int16_t LeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap keeps a long run of digits from overflowing, yet lies beyond the 16-bit limits,
        // so 99999999 stops at 1000000 and becomes 32767 below.
        v = std::min<long long>(v * 10 + (text[i] - '0'), 1'000'000);
    }
    if (negative) v = -v;
    return static_cast<std::int16_t>(std::clamp<long long>(v, std::numeric_limits<std::int16_t>::min(),
                                                           std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

AdjustmentValues ReadAdjustmentString(std::string_view text)
{
    AdjustmentValues values{};
    std::string_view rest = text;
    for (int i = 0; i < kAdjustmentCount; ++i) {
        values[i] = LeadingInteger(rest);
        // For "-120s0s" the value -120 has four characters, so five are removed and "0s" is left.
        const std::size_t k = std::to_string(values[i]).size() + 1;
        if (rest.size() >= k) rest.remove_prefix(k);
    }
    return values;
}

bool IsBlackWhiteProfileName(std::string_view name)
{
    // Compared byte by byte, so the name must be in the literal's encoding.
    static constexpr std::string_view kSuffix = "-ЧБ";
    return name.size() >= kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

std::vector<std::string> ProfileNamesOfKind(const std::vector<std::pair<std::string, std::string>>& entries,
                                            bool colour)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : entries) {
        if (IsBlackWhiteProfileName(name) != colour) names.push_back(name);
    }
    return names;
}

int AdjustmentValueCount(std::string_view text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), 's'));
}

}  // namespace vt::correction

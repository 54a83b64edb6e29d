#pragma once
// The text form of an adjustment profile: nine whole numbers, each followed by "s"
// ("-120s0s0s0s0s0s0s0s250s"), and the rules that tell colour profiles from
// black-and-white ones.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::correction {

inline constexpr int kAdjustmentCount = 9;
using AdjustmentValues = std::array<std::int16_t, kAdjustmentCount>;
using AdjustmentForce = std::array<bool, kAdjustmentCount>;

// Indices of the nine values.
enum AdjustmentIndex : int {
    kIntensity = 0,
    kContrast = 1,
    kGamma = 2,
    kSharpness = 3,
    kSaturation = 4,
    kSeparationRed = 5,
    kSeparationGreen = 6,
    kSeparationBlue = 7,
    kBlackThreshold = 8,
};

inline constexpr std::string_view kCurrentColourProfile = "ТЕКУЩИЕ";
inline constexpr std::string_view kCurrentBwProfile = "ТЕКУЩИЕ-ЧБ";
inline constexpr std::string_view kNeutralAdjustmentString = "0s0s0s0s0s0s0s0s0s";

// Writes the nine values in their shortest decimal form, each followed by "s".
std::string WriteAdjustmentString(const AdjustmentValues& values);

// Reads nine values. Each value is the leading integer of the rest of the text (blanks,
// a sign, digits; 0 when the rest does not start with a number); the rest then loses the
// length of the value's shortest text plus one. When the rest is shorter than that it is
// kept, so a short text never fails: a missing value reads as 0 once the text is used
// up, and the result is always a complete set of nine.
AdjustmentValues ReadAdjustmentString(std::string_view text);

// A name whose last three characters are exactly "-ЧБ" is a black-and-white profile.
bool IsBlackWhiteProfileName(std::string_view name);

// The names of one kind of profile, in the order of the stored entries.
std::vector<std::string> ProfileNamesOfKind(const std::vector<std::pair<std::string, std::string>>& entries,
                                            bool colour);

// Number of "s" characters in a stored profile text.
int AdjustmentValueCount(std::string_view text);

}  // namespace vt::correction

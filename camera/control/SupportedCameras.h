#pragma once
// Which devices are cameras: the product identification of their INQUIRY data must
// contain one of the model identifiers of the list "Type_S" that the program keeps in the
// registry (comma-separated, matched case-sensitively, empty pieces skipped).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::qevora {

inline constexpr std::string_view kSupportedCameraKey = "Software\\Korvell\\Qev\\SupportedCamera";
inline constexpr std::string_view kSupportedCameraValue = "Type_S";

// Whether one identifier of `list` occurs inside `productId`.
bool ListMatches(std::string_view list, std::string_view productId);

// The per-user hive's list first; when it gives no match, the machine-wide one.
bool IsSupportedCamera(std::string_view productId);

// Bytes 16-31 of the INQUIRY data (16 characters, up to a zero byte).
std::string ProductIdentification(const std::array<std::uint8_t, 36>& inquiry);

// The product identification cut at the first blank that follows a non-blank character
// (leading blanks stay part of the name).
std::string ModelName(std::string_view productId);

}  // namespace vt::qevora

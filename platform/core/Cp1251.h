#pragma once
// Windows-1251, the single-byte text of record files and reports.

#include <string>
#include <string_view>

namespace vt {

// UTF-8 to Windows-1251; a character the code page lacks becomes '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// Windows-1251 to UTF-8 (every byte has a character, except 0x98, which becomes '?').
std::string Cp1251ToUtf8(std::string_view cp1251);

}  // namespace vt

#pragma once
// The system version codes that decide the transport's path.

#include <string_view>

namespace vt::camera {

namespace sysver {
inline constexpr int Unknown = 0;
inline constexpr int Win95 = 1;
inline constexpr int Win98 = 2;
inline constexpr int Win98SE = 3;
inline constexpr int WinME = 4;
inline constexpr int WinNT4 = 5;
inline constexpr int Win2000 = 6;
inline constexpr int WinXP = 7;
}  // namespace sysver

// platform 1 = the 9x family, 2 = the NT family; servicePack is the version query's
// service-pack text (its second character tells 98 SE from 98).
int SystemVersionCode(int platform, int major, int minor, std::string_view servicePack);

inline bool UsesPassThrough(int code) { return code == sysver::Win2000 || code == sysver::WinXP; }
inline bool UsesAspi(int code) { return code == sysver::Win98SE || code == sysver::WinME; }

}  // namespace vt::camera

/*
 * Maps a platform number and version to one sysver code; a pair it doesn't list gives Unknown,
 * which neither UsesPassThrough nor UsesAspi accepts.
 */
#include "camera/transport/SystemVersion.h"

namespace vt::camera {

int SystemVersionCode(int platform, int major, int minor, std::string_view servicePack)
{
    if (platform == 1 && major == 4) {
        if (minor == 0) return sysver::Win95;
        // The size test guards the index: " A" gives Win98SE, "A" alone Win98.
        if (minor == 10) return servicePack.size() >= 2 && servicePack[1] == 'A' ? sysver::Win98SE : sysver::Win98;
        if (minor == 90) return sysver::WinME;
        return sysver::Unknown;
    }
    if (platform == 2) {
        if (major <= 4) return sysver::WinNT4;
        if (major == 5 && minor == 0) return sysver::Win2000;
        if (major == 5 && minor == 1) return sysver::WinXP;
    }
    return sysver::Unknown;
}

}  // namespace vt::camera

#pragma once
// System information the program asks for: the operating-system version and build number,
// and where a folder is mounted and whether that volume is removable.
//
// The version reported is that of the Windows family whose camera path this port
// implements (NT 5.1, build 2600); tests inject others with InjectOsVersion.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sysinfo {

struct OsVersion {
    int platform = 2;  // 1: the 9x family, 2: the NT family
    int major = 5;
    int minor = 1;
    int build = 2600;
    bool operator==(const OsVersion&) const = default;
};

OsVersion CurrentOsVersion();
int OsBuildNumber();
// Replaces the reported version (std::nullopt restores the default).
void InjectOsVersion(std::optional<OsVersion> version);

// The running kernel, for information only ("Linux 6.1.0-...").
std::string KernelDescription();

struct Mount {
    std::filesystem::path mountPoint;
    std::string device;  // "/dev/sdb1", or the file-system source for virtual ones
    std::string fsType;
    int id = 0;          // the mount's number in the table; every new mount gets a new one
    bool operator==(const Mount&) const = default;
};

// Where the system's mount table and block-device folder are read from; tests point these
// at fixtures. Defaults: /proc/self/mountinfo and /sys/class/block.
void SetSystemPaths(const std::filesystem::path& mountInfo, const std::filesystem::path& sysClassBlock);
void ResetSystemPaths();

// The file the mount table is read from.
std::filesystem::path MountTablePath();
// Every mount of the mount table, in table order; std::nullopt when the table cannot be read.
std::optional<std::vector<Mount>> ReadMountTable();
// Every mount of the mount table, in table order (none when it cannot be read).
std::vector<Mount> Mounts();
// The mount holding `path` (the longest mount point that contains it).
std::optional<Mount> MountOf(const std::filesystem::path& path);
// True when the block device under the mount is removable (a USB stick, a card reader).
bool IsRemovableMount(const Mount& mount);
bool IsOnRemovableVolume(const std::filesystem::path& path);
// Mount points of removable volumes, in table order.
std::vector<std::filesystem::path> RemovableMountPoints();

}  // namespace sysinfo

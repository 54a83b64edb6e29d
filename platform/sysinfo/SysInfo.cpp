/*
 * Answers version queries from an injectable value and mount queries by parsing the mount table
 * afresh on each call. MountOf picks the mount for a path, and IsRemovableMount follows that
 * mount's device into the block-device folder to read its removable flag. The replaceable version
 * and paths are shared by all threads under one lock.
 */
#include "sysinfo/SysInfo.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/utsname.h>

namespace sysinfo {

namespace fs = std::filesystem;

namespace {

// Guards the three variables below. It is not recursive, so functions copy a value out under it
// and release it before calling others that lock.
std::mutex g_lock;
std::optional<OsVersion> g_injected;
fs::path g_mountInfo = "/proc/self/mountinfo";
fs::path g_sysBlock = "/sys/class/block";

// Mount-table fields escape blanks and a few other characters as \ooo.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Needs three digits after the backslash, otherwise the backslash is kept as it is. For
        // "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])) && std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Compares whole path components, so "/media/usb" contains "/media/usb/a" but not "/media/usb2".
bool Contains(const fs::path& outer, const fs::path& inner)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o) {
        if (o->empty()) continue;  // trailing separator
        if (i == inner.end() || *o != *i) return false;
        ++i;
    }
    return true;
}

std::string ReadFirstLine(const fs::path& p)
{
    std::ifstream f(p);
    std::string line;
    std::getline(f, line);
    return line;
}

}  // namespace

OsVersion CurrentOsVersion()
{
    std::lock_guard guard(g_lock);
    return g_injected.value_or(OsVersion{});
}

int OsBuildNumber() { return CurrentOsVersion().build; }

void InjectOsVersion(std::optional<OsVersion> version)
{
    std::lock_guard guard(g_lock);
    g_injected = version;
}

std::string KernelDescription()
{
    utsname u{};
    if (::uname(&u) != 0) return {};
    return std::string(u.sysname) + " " + u.release;
}

void SetSystemPaths(const fs::path& mountInfo, const fs::path& sysClassBlock)
{
    std::lock_guard guard(g_lock);
    g_mountInfo = mountInfo;
    g_sysBlock = sysClassBlock;
}

void ResetSystemPaths() { SetSystemPaths("/proc/self/mountinfo", "/sys/class/block"); }

fs::path MountTablePath()
{
    std::lock_guard guard(g_lock);
    return g_mountInfo;
}

std::optional<std::vector<Mount>> ReadMountTable()
{
    std::ifstream f(MountTablePath());
    if (!f) return std::nullopt;
    std::vector<Mount> out;
    std::string line;
    // id parent major:minor root mount-point options [optional fields] - fstype source super-options
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        std::string field;
        while (in >> field) fields.push_back(field);
        if (fields.size() < 7) continue;
        // The optional fields vary in number, so the dash is searched for from index 6, its place
        // when there are none; the type is then at 7 and the device at 8.
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 2 >= fields.size()) continue;
        Mount m;
        std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), m.id);
        m.mountPoint = Unescape(fields[4]);
        m.fsType = fields[dash + 1];
        m.device = Unescape(fields[dash + 2]);
        out.push_back(std::move(m));
    }
    // Reaching the end of the file sets only the eof and fail bits; bad means a real read error,
    // and a partial table is not returned.
    if (f.bad()) return std::nullopt;
    return out;
}

std::vector<Mount> Mounts() { return ReadMountTable().value_or(std::vector<Mount>{}); }

std::optional<Mount> MountOf(const fs::path& path)
{
    std::error_code ec;
    // Resolves links in the part of the path that exists, so a folder not yet created can still be
    // placed.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) p = path.lexically_normal();
    std::optional<Mount> best;
    std::size_t bestLen = 0;
    for (const auto& m : Mounts()) {
        if (!Contains(m.mountPoint, p)) continue;
        const std::size_t len = m.mountPoint.native().size();
        // On equal length the later line wins, because a mount made over the same point hides the
        // earlier one.
        if (!best || len >= bestLen) {
            best = m;
            bestLen = len;
        }
    }
    return best;
}

bool IsRemovableMount(const Mount& mount)
{
    const std::string prefix = "/dev/";
    // Virtual file systems such as tmpfs have no device node and end here.
    if (mount.device.rfind(prefix, 0) != 0) return false;
    const std::string name = fs::path(mount.device).filename().string();
    fs::path sysBlock;
    {
        std::lock_guard guard(g_lock);
        sysBlock = g_sysBlock;
    }
    // A partition's entry sits inside its disk's folder: /sys/class/block/sdb1 -> .../sdb/sdb1.
    std::error_code ec;
    fs::path entry = sysBlock / name;
    if (!fs::exists(entry, ec)) return false;
    fs::path real = fs::canonical(entry, ec);
    if (ec) real = entry;
    // A partition has no flag of its own, so for sdb1 the parent folder sdb supplies it; a whole
    // disk is answered by its own folder first.
    for (const fs::path& candidate : {real, real.parent_path()}) {
        const fs::path flag = candidate / "removable";
        if (fs::exists(flag, ec)) return ReadFirstLine(flag) == "1";
    }
    return false;
}

bool IsOnRemovableVolume(const fs::path& path)
{
    const auto m = MountOf(path);
    return m && IsRemovableMount(*m);
}

std::vector<fs::path> RemovableMountPoints()
{
    std::vector<fs::path> out;
    for (const auto& m : Mounts())
        if (IsRemovableMount(m)) out.push_back(m.mountPoint);
    return out;
}

}  // namespace sysinfo

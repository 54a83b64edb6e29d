/*
 * Turns successive readings of the mount table into lists of new mounts, each compared with the
 * last successful reading.
 */
#include "sysinfo/MountWatch.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace sysinfo {

MountWatch::MountWatch()
{
    // Opened before the first reading, so a mount made between the two still raises the flag on
    // this descriptor.
    fd_ = ::open(MountTablePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (auto table = ReadMountTable()) {
        known_ = std::move(*table);
        read_ = true;
    }
}

MountWatch::~MountWatch()
{
    if (fd_ >= 0) ::close(fd_);
}

std::vector<Mount> MountWatch::Appeared()
{
    auto table = ReadMountTable();
    if (!table) return {};
    std::vector<Mount> appeared;
    if (read_) {
        for (const Mount& m : *table)
            if (std::find(known_.begin(), known_.end(), m) == known_.end()) appeared.push_back(m);
    }
    known_ = std::move(*table);
    read_ = true;
    return appeared;
}

}  // namespace sysinfo

#pragma once
// Watching the mount table for volumes that appear. The kernel flags an open mount table
// (POLLPRI together with POLLERR) after every mount and unmount; the owner waits for that
// flag on Descriptor(), in its event loop or with poll(), and then asks which mounts are new.

#include "sysinfo/SysInfo.h"

#include <vector>

namespace sysinfo {

class MountWatch {
public:
    // Opens the mount table (MountTablePath()) and reads it as the starting point.
    MountWatch();
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    // The open mount table to wait on for POLLPRI; -1 when it could not be opened.
    int Descriptor() const { return fd_; }

    // Reads the table again and returns the mounts that were not in the previous reading,
    // in table order. A table that cannot be read gives none and keeps the previous
    // reading, so that nothing counts as new once it can be read again.
    std::vector<Mount> Appeared();

private:
    int fd_ = -1;
    bool read_ = false;  // `known_` holds a reading of the table
    std::vector<Mount> known_;
};

}  // namespace sysinfo

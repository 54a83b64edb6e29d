#pragma once
// The cameras found by discovery, in discovery order; camera number n is the n-th entry.
// Safe to use from several threads. Entries are shared: an entry taken out of the list
// lives on while a command still holds it.

#include "camera/protocol/CameraEntry.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vt::camera {

class CameraList {
public:
    CameraList() = default;
    CameraList(const CameraList&) = delete;
    CameraList& operator=(const CameraList&) = delete;

    std::shared_ptr<CameraEntry> Append();
    // Drops every entry from the list.
    void Clear();
    // Puts a whole new list in place of the old one at once.
    void Replace(std::vector<std::shared_ptr<CameraEntry>> entries);
    // The entry, or null when n is not below the count.
    std::shared_ptr<CameraEntry> Find(int n) const;
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CameraEntry>> entries_;
};

}  // namespace vt::camera

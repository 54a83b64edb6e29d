#include "camera/manager/CameraList.h"

namespace vt::camera {

std::shared_ptr<CameraEntry> CameraList::Append()
{
    auto entry = std::make_shared<CameraEntry>();
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    return entry;
}

void CameraList::Clear() { Replace({}); }

void CameraList::Replace(std::vector<std::shared_ptr<CameraEntry>> entries)
{
    {
        std::lock_guard lock(mutex_);
        entries_.swap(entries);
    }
    // The old entries go here, outside the lock; those a command still holds live on.
}

std::shared_ptr<CameraEntry> CameraList::Find(int n) const
{
    std::lock_guard lock(mutex_);
    if (n < 0 || n >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[static_cast<std::size_t>(n)];
}

int CameraList::Count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

}  // namespace vt::camera

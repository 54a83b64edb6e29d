#include "camera/manager/CameraList.h"

namespace vt::camera {

CameraEntry& CameraList::Append()
{
    entries_.push_back(std::make_unique<CameraEntry>());
    return *entries_.back();
}

void CameraList::Clear()
{
    for (auto& e : entries_) e->JoinWorker();
    entries_.clear();
}

CameraEntry* CameraList::Find(int n)
{
    if (n < 0 || n >= Count()) return nullptr;
    auto it = entries_.begin();
    std::advance(it, n);
    return it->get();
}

}  // namespace vt::camera

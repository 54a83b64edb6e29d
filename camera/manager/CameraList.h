#pragma once
// The cameras found by discovery, in discovery order; camera number n is the n-th entry.

#include "camera/protocol/CameraEntry.h"

#include <list>
#include <memory>

namespace vt::camera {

class CameraList {
public:
    CameraList() = default;
    CameraList(const CameraList&) = delete;
    CameraList& operator=(const CameraList&) = delete;
    ~CameraList() { Clear(); }

    CameraEntry& Append();
    // Destroys every entry, after the worker of each has ended.
    void Clear();
    CameraEntry* Find(int n);
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::list<std::unique_ptr<CameraEntry>> entries_;
};

}  // namespace vt::camera

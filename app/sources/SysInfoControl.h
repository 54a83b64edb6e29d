#pragma once
// The system-information control of the workspace: reports the volumes mounted while it
// lives. It keeps the mount table open and has the event loop watch it for the kernel's
// change flag; after each change it reads the table again and reports the mounts that
// appeared, once per change.

#include "sysinfo/MountWatch.h"

#include <QObject>

#include <functional>
#include <vector>

class QSocketNotifier;

namespace sources {

class SysInfoControl : public QObject {
    Q_OBJECT
public:
    SysInfoControl(QObject* parent, const QString& name);
    ~SysInfoControl() override;

    // Runs with the mounts that appeared in one change of the table (never with none).
    std::function<void(const std::vector<sysinfo::Mount>&)> DeviceArrival;

    // Whether the mount table is open and its change flag watched.
    bool Watching() const { return notifier_ != nullptr; }
    // Reads the table again, as after a change, and reports what appeared.
    void MountTableChanged();

private:
    sysinfo::MountWatch watch_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sources

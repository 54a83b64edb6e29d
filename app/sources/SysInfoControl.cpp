#include "sources/SysInfoControl.h"

#include <QSocketNotifier>

namespace sources {

SysInfoControl::SysInfoControl(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
    if (watch_.Descriptor() < 0) return;
    // The kernel marks a change of the mount table as urgent data (POLLPRI, with POLLERR);
    // the table always reads as ready, so only the exception condition is watched. The
    // report runs from the event queue, not inside the notifier's own dispatch: what it
    // opens (a modal dialog) then nests the event loop like any other handler.
    notifier_ = new QSocketNotifier(watch_.Descriptor(), QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        QMetaObject::invokeMethod(this, [this] { MountTableChanged(); }, Qt::QueuedConnection);
    });
}

SysInfoControl::~SysInfoControl() = default;

void SysInfoControl::MountTableChanged()
{
    const std::vector<sysinfo::Mount> appeared = watch_.Appeared();
    if (!appeared.empty() && DeviceArrival) DeviceArrival(appeared);
}

}  // namespace sources

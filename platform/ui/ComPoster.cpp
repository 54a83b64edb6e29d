#include "ui/ComPoster.h"

#include "com/Connection.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ui {

void InstallComPoster()
{
    com::SetThreadPoster([](com::Task task) {
        // Queued into the application object's thread, the user-interface thread; a task
        // that can no longer run there is dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    });
}

}  // namespace ui

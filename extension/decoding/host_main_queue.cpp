/*
 * Posts a queued drain of the main queue to the Qt application's thread on each wake, and does
 * nothing without an application.
 */
#include "extension/decoding/host_main_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/foundation/main_queue.h"

namespace tolvane::HostMainQueue {

void installWaker() {
    MainQueue::setWaker([] {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application, [] { MainQueue::drain(); }, Qt::QueuedConnection);
    });
}

}  // namespace tolvane::HostMainQueue

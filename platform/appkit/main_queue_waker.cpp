/*
 * Registers a callback that turns the main queue's wake-ups into drains on the Qt event loop.
 */
#include "platform/appkit/main_queue_waker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/foundation/main_queue.h"

namespace tolvane::MainQueueWaker {

void install() {
    MainQueue::setWaker([] {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        // Queued, so the drain never runs inside the waker call itself.
        QMetaObject::invokeMethod(
            application, [] { MainQueue::drain(); }, Qt::QueuedConnection);
    });
}

void uninstall() {
    MainQueue::setWaker(nullptr);
}

}  // namespace tolvane::MainQueueWaker

/*
 * Alternates between draining the main queue and running Qt events until a condition holds, so
 * callbacks queued by either side get their turn.
 */
#include "platform/updates/testing/event_loop_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "platform/foundation/main_queue.h"

namespace tolvane::test_support {

void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "tolvane-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

bool runEventLoopUntil(const std::function<bool()>& done, double safetySeconds) {
    ensureQtApplication();
    QDeadlineTimer safety(static_cast<qint64>(safetySeconds * 1000.0));
    QEventLoop loop;
    while (true) {
        MainQueue::drain();
        if (done()) return true;
        if (safety.hasExpired()) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

}  // namespace tolvane::test_support

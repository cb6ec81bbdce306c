#pragma once

namespace tolvane {

// Makes the Qt event loop drain the foundation's main queue: whenever work is queued (from any
// thread), a queued call on the application object runs MainQueue::drain() on the GUI thread.
// Needs a QCoreApplication; uninstall() before it goes away.
namespace MainQueueWaker {
void install();
void uninstall();
}  // namespace MainQueueWaker

}  // namespace tolvane

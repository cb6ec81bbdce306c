#pragma once

namespace tolvane::HostMainQueue {

// The plug-in has its own copy of the foundation, so its own main queue: this makes the host's
// event loop drain it, on the host's user-interface thread.
void installWaker();

}  // namespace tolvane::HostMainQueue

#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/dispatch.h"

namespace tolvane {

// The main queue: the one serial queue on which models change and user-interface code runs. It has
// no thread of its own. In a program the event loop drives it (the UI layer installs a waker that
// asks the loop to call drain()); tests call drain() themselves, so a model's changes happen at a
// point the test chooses.
namespace MainQueue {

// The queue itself, for code that takes a queue to call back on.
std::shared_ptr<DispatchQueue> queue();

// Runs every item queued so far, and the items those add, on the calling thread, which becomes the
// main thread while it runs. Returns how many ran. A drain that is already running on this thread
// returns 0 at once, so an item that drains never runs items out of order.
size_t drain();

// Called (from any thread) whenever an item is queued while none is pending; the UI layer wakes its
// event loop here. Null removes the waker.
void setWaker(std::function<void()> waker);

// True on the thread that is draining the main queue.
bool isMainThread();

}  // namespace MainQueue

}  // namespace tolvane

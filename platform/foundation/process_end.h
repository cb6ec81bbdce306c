#pragma once

namespace tolvane {

// How every program of ours ends once `main` has done its work.
//
// exit() destroys the process's static objects (tables, loggers, caches) while the foundation's
// worker threads (global queues, timers, notifications, and those of a plug-in the process has
// loaded) may still be running work that reaches them. So a program never ends through exit():
// its queues' work ends first (items not yet started are dropped, those under way get a short
// bound to finish), and then the process ends without destroying anything, its statics living
// until it is gone. Files are never left half written by this: every store writes a temporary
// file and renames it.
namespace ProcessEnd {

// Long enough for an item under way (a status check, a store write, a translation within its
// budget) to finish; short enough that a quit never seems to hang.
inline constexpr double kWorkBoundSeconds = 2.0;

// Ends the queues' work (`DispatchQueue::endAllWork`), flushes standard output and error, and
// ends the process with `status`.
[[noreturn]] void finish(int status, double workBoundSeconds = kWorkBoundSeconds);

}  // namespace ProcessEnd

}  // namespace tolvane

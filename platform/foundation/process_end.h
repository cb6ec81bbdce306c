#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/foundation/clock.h"

namespace tolvane {

// How every program of ours ends once `main` has done its work.
//
// exit() destroys the process's static objects (tables, loggers, caches) while the foundation's
// worker threads (global queues, timers, notifications, and those of a plug-in the process has
// loaded) may still be running work that reaches them. So a program never ends through exit():
// its queues' work ends first (the items given before the end, under way or queued, get a short
// bound to finish; later ones are dropped), and then the process ends without destroying anything,
// its statics living until it is gone.
//
// The end is one across the plug-in boundary: a plug-in loaded with its own copy of the foundation
// has its own queues, which the host adds here (`addWorkEnd`), and they end together with the
// host's, from the same moment and within the same bound. Once the bound has passed, the
// temporary files of writes still under way are removed (such a write leaves the old file), and
// the end actions run (child processes are stopped).
namespace ProcessEnd {

// Long enough for the items given before the end (a status check, a store write, a translation
// within its budget) to finish; short enough that a quit never seems to hang.
inline constexpr double kWorkBoundSeconds = 2.0;

// Ends the work of another copy of the foundation within `seconds`; returns how many of its items
// are left unfinished then (under way or queued).
using WorkEnd = std::function<size_t(double seconds)>;

// Adds the work of a plug-in to the end of this process's.
void addWorkEnd(WorkEnd end);

// Adds what has to be done once the work has ended, before the process does (such as stopping the
// processes it started). Each runs once.
void addEndAction(std::function<void()> action);

// Ends the work for good: this copy's queues (`DispatchQueue::endAllWork`) and every added work end
// at once, each within `seconds` on `clock`; then removes the temporary files of the writes still
// under way and runs the end actions. Returns how many items are left unfinished. Called by
// `finish`, and by a plug-in's end entry point for the plug-in's own copy.
size_t endWork(double seconds, std::shared_ptr<Clock> clock);

// Ends the work (`endWork`, in real time), flushes standard output and error, and ends the process
// with `status`.
[[noreturn]] void finish(int status, double workBoundSeconds = kWorkBoundSeconds);

}  // namespace ProcessEnd

}  // namespace tolvane

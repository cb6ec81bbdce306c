#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// What the kernel says about one thread of this process at one moment.
struct ThreadSample {
    char runState = '?';            // the kernel's state letter: R, S, D, T, Z, ...
    uint64_t cpuMs = 0;             // user + system CPU time
    uint64_t cpuUsagePerMille = 0;  // average use since the thread started; 1000 = one processor
};

// Facts about threads and the machine for the decode trace, read from /proc. Every reader copes
// with a thread that has ended (its file is gone) or a file it cannot make sense of: the answer is
// then absent, never a crash.
namespace ThreadFacts {

// The kernel's id of the calling thread.
pid_t currentThread();

// /proc/self/task/<tid>/stat of a thread of this process.
std::optional<ThreadSample> sample(pid_t thread);
// The parsing behind sample(): one stat line, the kernel's clock ticks per second and the seconds
// since boot at the time of reading.
std::optional<ThreadSample> parseStat(std::string_view stat, long ticksPerSecond,
                                      double secondsSinceBoot);

// "running/cpu97pm", "waiting/cpu0pm", ... or "unknown" without a sample.
std::string describe(const std::optional<ThreadSample>& sample);

// The 1-, 5- and 15-minute load averages as "0.4/0.3/0.2", or "?".
std::string loadAverage();
// The formatting behind loadAverage(), from the text of /proc/loadavg.
std::string formatLoadAverage(std::string_view procLoadavg);

// The platform's background-state throttle of the whole process. Linux has no such state, so it
// always reads false.
bool darwinBackground();

}  // namespace ThreadFacts
}  // namespace tolvane

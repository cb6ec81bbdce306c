#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "extension/host/thread_facts.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"

namespace tolvane {

// Where the decode trace reads thread and machine facts (DecodeTrace::System); the kernel's by
// default, fixed in tests.
struct DecodeTraceSystem {
    std::function<pid_t()> currentThread = ThreadFacts::currentThread;
    std::function<std::optional<ThreadSample>(pid_t)> sampleThread = ThreadFacts::sample;
    std::function<std::string()> loadAverage = ThreadFacts::loadAverage;
    std::function<QoS()> currentQoS = ThreadQoS::current;
    std::function<bool()> darwinBackground = ThreadFacts::darwinBackground;
};

// Follows every decode from the moment the mail client hands over a message until its work ends,
// in the log: a begin line, fault lines while it still runs after 2, 10, 30, 60 and 120 s, a line
// when the gate gives the client the original or skips the decode, and an end line with the time
// spent in each step. It also tells the gate which step a decode is in. It keeps nothing of a
// message but its size. One trace serves the process; the plug-in's entry makes it.
//
// Durations are measured on the monotonic clock, so a wall clock set back or forward during a
// decode never shows as a negative or inflated time.
class DecodeTrace {
  public:
    using Id = long;

    using System = DecodeTraceSystem;

    static constexpr std::array<int, 5> stallSeconds = {2, 10, 30, 60, 120};

    // Stall timers run on `clock` and hand their check to `stallQueue`.
    explicit DecodeTrace(
        std::shared_ptr<Clock> clock,
        std::shared_ptr<DispatchQueue> stallQueue = DispatchQueue::global(QoS::utility),
        System system = {});

    // The process-start line; the first creation of the principal object calls it once.
    void logProcessStart() const;

    // On the mail client's thread, before the gate runs: a new id (1, 2, 3, ... per trace).
    Id begin(long bytes) const;
    // First thing of the decode's work, on its worker thread: later steps on this thread belong
    // to the decode.
    void bind(Id id) const;
    // Enters the named step of the decode bound to the calling thread; ignored on other threads.
    void step(const std::string& name) const;
    // The decode's current step, absent when it is not in flight.
    std::optional<std::string> currentStep(Id id) const;
    // The gate gave the mail client the original; the work goes on.
    void markReturnedEarly(Id id, const std::string& reason) const;
    // The gate skipped the decode; its work never starts, so this ends the trace.
    void skipped(Id id, long overdue) const;
    // The decode's work returned; `original` when it produced no decoded message.
    void end(Id id, bool original) const;

  private:
    struct State;
    static void stallCheck(const std::shared_ptr<State>& state, MonotonicTime deadline, Id id);

    std::shared_ptr<State> state_;
};

}  // namespace tolvane

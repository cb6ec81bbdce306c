/*
 * Follows decodes from begin() to end() or skipped() and logs their steps, CPU time and stalls.
 * begin() files a record under a new id and sets timers; bind() ties the working thread to that
 * id, so step() needs no id and finds the decode through a thread-local binding. The timers report
 * a decode whose record is still there, and whichever of end() or skipped() comes first removes
 * it. One mutex guards the records, the id counter and the process start; thread sampling and
 * logging happen outside it, so slow ones don't hold up other decodes.
 */
#include "extension/host/decode_trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/logger.h"
#include "shared/app_info.h"

namespace tolvane {

namespace {

// Which decode runs on this thread: the trace (by its serial number, so a second trace in the
// same process never picks up another's binding) and the id.
struct ThreadBinding {
    // Serials are handed out from 1, so 0 means that the thread is bound to no trace.
    uint64_t trace = 0;
    DecodeTrace::Id id = 0;
};
thread_local ThreadBinding currentBinding;

std::atomic<uint64_t> nextTraceSerial{1};

long wholeMilliseconds(MonotonicTime duration) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

long wholeSeconds(MonotonicTime duration) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

}  // namespace

struct DecodeTrace::State {
    struct Running {
        MonotonicTime start{};
        long bytes = 0;
        pid_t thread = 0;
        long cpuStartMs = 0;
        // Covers the time from begin() to the first step() call.
        std::string step = "start";
        MonotonicTime stepStart{};
        // Completed steps with their milliseconds; the one still running is added by end().
        std::vector<std::pair<std::string, long>> steps;
        // Empty while the caller still waits for this decode; stallCheck() logs that as
        // mailWaiting.
        std::optional<std::string> returnedEarly;
    };

    const uint64_t serial = nextTraceSerial++;
    const Logger logger{"app.tolvane.mac.extension", "DecodeTrace"};
    std::shared_ptr<Clock> clock;
    std::shared_ptr<DispatchQueue> stallQueue;
    System system;

    std::mutex mutex;
    Id nextId = 0;
    std::map<Id, Running> inFlight;
    std::optional<MonotonicTime> processStart;

    // The first use fixes the process start.
    MonotonicTime processStartLocked(MonotonicTime now) {
        if (!processStart) processStart = now;
        return *processStart;
    }

    long cpuMs(pid_t thread) const {
        auto sample = system.sampleThread(thread);
        return sample ? static_cast<long>(sample->cpuMs) : 0;
    }
    // CPU time since `startMs`; 0 when it cannot be read (or the id now names another thread).
    long cpuSince(pid_t thread, long startMs) const {
        auto sample = system.sampleThread(thread);
        if (!sample) return 0;
        // If the id now names a newer thread, its reading can be below the start: 120 against 500
        // gives 0, not -380.
        return std::max(0L, static_cast<long>(sample->cpuMs) - startMs);
    }
};

DecodeTrace::DecodeTrace(std::shared_ptr<Clock> clock, std::shared_ptr<DispatchQueue> stallQueue,
                         System system)
    : state_(std::make_shared<State>()) {
    state_->clock = std::move(clock);
    state_->stallQueue = std::move(stallQueue);
    state_->system = std::move(system);
}

void DecodeTrace::logProcessStart() const {
    {
        // If a decode began before this call, the process start is already fixed and stays as it
        // is.
        std::lock_guard lock(state_->mutex);
        state_->processStartLocked(state_->clock->monotonicNow());
    }
    state_->logger.notice(
        "Extension process started version=%{public}s build=%{public}s channel=%{public}s "
        "pid=%{public}d",
        {AppInfo::version(), AppInfo::build(), AppInfo::rawValue(AppInfo::channel()),
         ProcessInfo::processIdentifier()});
}

DecodeTrace::Id DecodeTrace::begin(long bytes) const {
    auto& state = *state_;
    MonotonicTime start = state.clock->monotonicNow();
    pid_t thread = state.system.currentThread();
    long cpu = state.cpuMs(thread);
    Id id;
    long inFlight;
    long uptime;
    {
        std::lock_guard lock(state.mutex);
        // Incremented before use, so ids start at 1 and the 0 of an empty binding never names a
        // decode.
        id = ++state.nextId;
        State::Running running;
        running.start = start;
        running.bytes = bytes;
        running.thread = thread;
        running.cpuStartMs = cpu;
        running.stepStart = start;
        state.inFlight[id] = std::move(running);
        inFlight = static_cast<long>(state.inFlight.size());
        // This is 0 for the first decode if logProcessStart() has not run before it.
        uptime = wholeSeconds(start - state.processStartLocked(start));
    }
    state.logger.notice(
        "Decode #%{public}ld begin bytes=%{public}ld inFlight=%{public}ld uptime=%{public}lds "
        "qos=%{public}s darwinbg=%{bool,public}d",
        {id, bytes, inFlight, uptime, qosName(state.system.currentQoS()),
         state.system.darwinBackground()});

    // Read again after the log call, so the stall deadlines count from here and not from the
    // decode's start.
    MonotonicTime now = state.clock->monotonicNow();
    for (int seconds : stallSeconds) {
        MonotonicTime deadline = now + std::chrono::seconds(seconds);
        // Never cancelled: a check for a decode that has ended finds nothing and logs nothing.
        state.clock->schedule(deadline, [weak = std::weak_ptr<State>(state_), deadline, id] {
            auto alive = weak.lock();
            if (!alive) return;
            alive->stallQueue->async([alive, deadline, id] { stallCheck(alive, deadline, id); });
        });
    }
    return id;
}

void DecodeTrace::stallCheck(const std::shared_ptr<State>& state, MonotonicTime deadline, Id id) {
    MonotonicTime now = state->clock->monotonicNow();
    // How late the check itself runs: a deadline at 10,000 ms checked at 10,250 gives 250. A large
    // value means the timer or the queue was held up too, not just the decode.
    long timerLateMs = std::max(0L, wholeMilliseconds(now - deadline));
    State::Running running;
    long inFlight;
    {
        std::lock_guard lock(state->mutex);
        auto found = state->inFlight.find(id);
        if (found == state->inFlight.end()) return;
        // Copied so that the lock can be released before sampling; the decode may move on or end
        // before the line is logged.
        running = found->second;
        inFlight = static_cast<long>(state->inFlight.size());
    }
    auto sample = state->system.sampleThread(running.thread);
    long cpuMs = sample ? std::max(0L, static_cast<long>(sample->cpuMs) - running.cpuStartMs) : 0;
    state->logger.fault(
        "Decode #%{public}ld STALLED still running after %{public}lds bytes=%{public}ld "
        "inFlight=%{public}ld step=%{public}s inStepMs=%{public}ld cpuMs=%{public}ld "
        "thread=%{public}s timerLateMs=%{public}ld mailWaiting=%{bool,public}d "
        "darwinbg=%{bool,public}d load=%{public}s",
        {id, wholeSeconds(now - running.start), running.bytes, inFlight, running.step,
         wholeMilliseconds(now - running.stepStart), cpuMs, ThreadFacts::describe(sample),
         timerLateMs, !running.returnedEarly.has_value(), state->system.darwinBackground(),
         state->system.loadAverage()});
}

// Call it on the thread that does the work, before its first step(). It replaces the thread and
// CPU baseline that begin() took from its own caller, so CPU time counts from here. An id no
// longer in flight still binds the thread, but step() then finds no record and does nothing.
void DecodeTrace::bind(Id id) const {
    auto& state = *state_;
    pid_t thread = state.system.currentThread();
    long cpu = state.cpuMs(thread);
    currentBinding = ThreadBinding{state.serial, id};
    std::lock_guard lock(state.mutex);
    auto found = state.inFlight.find(id);
    if (found == state.inFlight.end()) return;
    found->second.thread = thread;
    found->second.cpuStartMs = cpu;
}

void DecodeTrace::step(const std::string& name) const {
    auto& state = *state_;
    // Ignores threads that are unbound or bound to another trace, so shared code can call step()
    // outside a decode.
    if (currentBinding.trace != state.serial) return;
    Id id = currentBinding.id;
    MonotonicTime now = state.clock->monotonicNow();
    std::lock_guard lock(state.mutex);
    auto found = state.inFlight.find(id);
    if (found == state.inFlight.end()) return;
    auto& running = found->second;
    // The same instant closes one step and opens the next, leaving no gap: with "start" begun at
    // 100 ms and a call at 140, "start" gets 40 and the new step counts from 140.
    running.steps.emplace_back(running.step, wholeMilliseconds(now - running.stepStart));
    running.step = name;
    running.stepStart = now;
}

std::optional<std::string> DecodeTrace::currentStep(Id id) const {
    std::lock_guard lock(state_->mutex);
    auto found = state_->inFlight.find(id);
    if (found == state_->inFlight.end()) return std::nullopt;
    return found->second.step;
}

void DecodeTrace::markReturnedEarly(Id id, const std::string& reason) const {
    auto& state = *state_;
    MonotonicTime now = state.clock->monotonicNow();
    State::Running running;
    {
        std::lock_guard lock(state.mutex);
        auto found = state.inFlight.find(id);
        if (found == state.inFlight.end()) return;
        // The record stays in flight, so stall checks go on and end() can add the reason as
        // "late=". A second call replaces the reason.
        found->second.returnedEarly = reason;
        running = found->second;
    }
    state.logger.error(
        "Decode #%{public}ld gave Mail the original after %{public}ldms (%{public}s) "
        "step=%{public}s bytes=%{public}ld load=%{public}s; finishing in the background",
        {id, wholeMilliseconds(now - running.start), reason, running.step, running.bytes,
         state.system.loadAverage()});
}

void DecodeTrace::skipped(Id id, long overdue) const {
    auto& state = *state_;
    long bytes;
    {
        std::lock_guard lock(state.mutex);
        auto found = state.inFlight.find(id);
        if (found == state.inFlight.end()) return;
        bytes = found->second.bytes;
        // With the record gone, pending stall checks and a later end() for this id log nothing.
        state.inFlight.erase(found);
    }
    state.logger.error(
        "Decode #%{public}ld skipped: %{public}ld earlier decode(s) still overdue; Mail shows the "
        "original bytes=%{public}ld",
        {id, overdue, bytes});
}

void DecodeTrace::end(Id id, bool original) const {
    auto& state = *state_;
    MonotonicTime now = state.clock->monotonicNow();
    // Done before the lookup, so the thread is released even if the record is gone; otherwise
    // later work on a reused thread would be booked to this decode. Only the calling thread's
    // binding is cleared, so end() belongs on the thread that called bind().
    if (currentBinding.trace == state.serial) currentBinding = ThreadBinding{};
    State::Running running;
    long inFlight;
    {
        std::lock_guard lock(state.mutex);
        auto found = state.inFlight.find(id);
        if (found == state.inFlight.end()) return;
        running = std::move(found->second);
        state.inFlight.erase(found);
        // Counted after the removal, so this decode is left out, whereas the count logged by
        // begin() includes the new one.
        inFlight = static_cast<long>(state.inFlight.size());
    }
    running.steps.emplace_back(running.step, wholeMilliseconds(now - running.stepStart));
    long cpuMs = state.cpuSince(running.thread, running.cpuStartMs);
    long ms = wholeMilliseconds(now - running.start);

    std::string steps;
    for (const auto& [name, duration] : running.steps) {
        // Drops steps that round down to 0 ms: start 0, a 12 and b 30 give "a:12,b:30". If none is
        // left, the line shows "-".
        if (duration <= 0) continue;
        if (!steps.empty()) steps += ",";
        steps += name + ":" + std::to_string(duration);
    }
    std::string line = "Decode #" + std::to_string(id) +
                       " end result=" + (original ? "original" : "changed") +
                       " bytes=" + std::to_string(running.bytes) + " ms=" + std::to_string(ms) +
                       " cpuMs=" + std::to_string(cpuMs) + " inFlight=" + std::to_string(inFlight) +
                       " steps=" + (steps.empty() ? "-" : steps);
    if (running.returnedEarly) line += " late=" + *running.returnedEarly;
    // A decode of 1,999 ms is logged as a notice, one of 2,000 ms as an error marked SLOW.
    if (ms < 2000) {
        state.logger.notice("%{public}s", {line});
    } else {
        state.logger.error("%{public}s SLOW darwinbg=%{bool,public}d",
                           {line, state.system.darwinBackground()});
    }
}

}  // namespace tolvane

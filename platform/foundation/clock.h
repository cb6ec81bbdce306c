#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/date.h"

namespace tolvane {

// Monotonic time: nanoseconds on a clock that never goes back (and keeps counting in sleep).
using MonotonicTime = std::chrono::nanoseconds;

inline constexpr MonotonicTime secondsToMonotonic(double seconds) {
    return std::chrono::duration_cast<MonotonicTime>(std::chrono::duration<double>(seconds));
}

// Every time-dependent rule reads a Clock, so tests run on fake time. The process has one
// shared clock (the real one unless a test installs a fake); objects may also take their own.
class Clock {
  public:
    using TimerId = uint64_t;

    virtual ~Clock() = default;
    virtual Date now() const = 0;                    // wall-clock time
    virtual MonotonicTime monotonicNow() const = 0;  // for deadlines and delays

    // Calls `fire` once, on a thread of the clock's, when the monotonic time reaches `deadline`.
    // `fire` must be quick (it normally hands work to a queue). Returns an id for cancel().
    virtual TimerId schedule(MonotonicTime deadline, std::function<void()> fire) = 0;
    // Cancels a timer that has not fired yet; returns false when it already fired or is unknown.
    virtual bool cancel(TimerId id) = 0;

    static std::shared_ptr<Clock> shared();
    // Installs `clock` as the process's shared clock (tests); null restores the real clock.
    static void setShared(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> makeReal();
};

// Fake time for tests. Time moves only when advance() is called, or, in auto-advance mode, when
// somebody schedules a timer: then the clock jumps straight to that timer's deadline, so code
// that waits runs at once while the elapsed fake time stays exact.
class FakeClock : public Clock {
  public:
    explicit FakeClock(Date start = Date::fromTimeIntervalSince1970(1'800'000'000.0),
                       MonotonicTime monotonicStart = MonotonicTime(1'000'000'000'000));
    ~FakeClock() override;

    Date now() const override;
    MonotonicTime monotonicNow() const override;
    TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override;
    bool cancel(TimerId id) override;

    // Moves both clocks forward and fires every timer that falls due, in deadline order, on the
    // calling thread.
    void advance(double seconds);
    // Sets the wall clock alone (for calendar tests); the monotonic clock does not move.
    void setNow(Date date);
    void setAutoAdvance(bool on);
    size_t pendingTimers() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tolvane

/*
 * Runs the setup test as a chain of callbacks on the main queue: start() opens the sample, and
 * once that succeeds scheduleTick() and check() repeat until finish() sets the result. Each
 * callback carries the number of its run and stops when start() has raised `run_` since.
 */
#include "app/setup/setup_test.h"

#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"

namespace tolvane {

SetupTest::SetupTest(Services services) : services_(std::move(services)) {
    // As everywhere else in the application: no clock given means the shared one.
    required(services_.clock, "SetupTest::Services::clock");
}

SetupTest::~SetupTest() {
    stopTimer();
}

void SetupTest::start(const std::string& language) {
    stopTimer();
    const uint64_t run = ++run_;
    setState(State::running);
    // Taken before the sample is opened, so a translation made during the opening counts, and the
    // opening uses up part of the timeout.
    const Date startTime = services_.clock->now();
    MainQueue::queue()->async(liveness_.guard([this, run, language, startTime] {
        if (run_ != run) return;
        services_.openSample(language, liveness_.guard([this, run, startTime](bool opened) {
            if (run_ != run) return;
            if (!opened) {
                finish(State::failed);
                return;
            }
            scheduleTick(run, startTime);
        }));
    }));
}

void SetupTest::scheduleTick(uint64_t run, Date startTime) {
    auto tick = liveness_.guard([this, run, startTime] {
        if (run_ != run) return;
        timer_.reset();
        // The next tick is set before the check so that finish() can cancel it. The other way
        // round, ticks would go on after the result.
        scheduleTick(run, startTime);
        check(run, startTime);
    });
    const MonotonicTime deadline =
        services_.clock->monotonicNow() + secondsToMonotonic(checkInterval);
    timer_ = services_.clock->schedule(deadline, [tick] { MainQueue::queue()->async(tick); });
}

void SetupTest::check(uint64_t run, Date startTime) {
    if (run != run_ || state_ != State::running) return;
    const ExtensionStatus status = services_.loadStatus();
    // With a start at 100 s, a translation at 99.2 counts and one at 98.9 does not. This comes
    // before the timeout, so a late success still passes.
    if (status.lastSampleTranslation && status.lastSampleTranslation->timeIntervalSince1970() >=
                                            startTime.timeIntervalSince1970() - startTolerance) {
        finish(State::passed);
        return;
    }
    const double elapsed =
        services_.clock->now().timeIntervalSince1970() - startTime.timeIntervalSince1970();
    if (elapsed > timeout) finish(State::failed);
}

// The timer is gone before the observer hears of the result, so isChecking() is already false
// then.
void SetupTest::finish(State state) {
    stopTimer();
    setState(state);
    if (services_.track) {
        services_.track("setup_test_finished",
                        {{"result", state == State::passed ? "passed" : "failed"}});
    }
}

void SetupTest::stopTimer() {
    if (timer_) services_.clock->cancel(*timer_);
    timer_.reset();
}

void SetupTest::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    if (observer_) observer_(state_);
}

}  // namespace tolvane

/*
 * Checks timers, wall and monotonic time, date conversions and cancellation tokens. Most tests
 * drive a FakeClock, whose time moves only when a test advances it or turns on auto-advance, so
 * timer order and deadlines can be compared exactly. Timers are scheduled against monotonic time,
 * while dates come from the wall clock. One test uses the real clock and waits on a semaphore for
 * its timer.
 */
#include "platform/foundation/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/foundation/dispatch.h"
#include "temp_home.h"

namespace tolvane {
namespace {

using ClockTest = TemporaryHomeTest;

TEST_F(ClockTest, AdvanceFiresDueTimersInDeadlineOrderAtTheirDeadlines) {
    FakeClock clock;
    const MonotonicTime start = clock.monotonicNow();
    const Date wallStart = clock.now();
    std::vector<std::string> fired;
    std::vector<double> firedAt;
    // Builds a callback that notes its name and the time it sees. The name is captured by value
    // because the parameter is gone by the time the timer fires.
    auto timer = [&](const char* name) {
        return [&, name] {
            fired.push_back(name);
            firedAt.push_back(std::chrono::duration<double>(clock.monotonicNow() - start).count());
        };
    };
    clock.schedule(start + secondsToMonotonic(3), timer("three"));
    clock.schedule(start + secondsToMonotonic(1), timer("one"));
    clock.schedule(start + secondsToMonotonic(2), timer("two"));
    // Shares its deadline with "one"; timers due at the same moment fire in the order they were
    // scheduled.
    clock.schedule(start + secondsToMonotonic(1), timer("one again"));

    // Callbacks see the clock at their own deadlines, 1, 1 and 2 seconds, not at the 2.5 where the
    // advance ends. The timer at 3 stays pending.
    clock.advance(2.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"one", "one again", "two"}));
    EXPECT_EQ(firedAt, (std::vector<double>{1.0, 1.0, 2.0}));
    EXPECT_EQ(clock.monotonicNow() - start, secondsToMonotonic(2.5));
    EXPECT_DOUBLE_EQ(clock.now().timeIntervalSince(wallStart), 2.5);
    EXPECT_EQ(clock.pendingTimers(), 1u);

    // Brings the clock to exactly 3 seconds: a deadline equal to the end of the advance counts as
    // due.
    clock.advance(0.5);
    EXPECT_EQ(fired.back(), "three");
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ClockTest, TimersScheduledWhileFiringAreFiredWhenTheyFallDue) {
    FakeClock clock;
    const MonotonicTime start = clock.monotonicNow();
    std::vector<std::string> fired;
    clock.schedule(start + secondsToMonotonic(1), [&] {
        fired.push_back("first");
        // The fire callback may use the clock: no lock is held while it runs.
        clock.schedule(clock.monotonicNow() + secondsToMonotonic(0.5),
                       [&] { fired.push_back("nested"); });
        clock.schedule(clock.monotonicNow() + secondsToMonotonic(5),
                       [&] { fired.push_back("late"); });
        // Its deadline lies at 0 seconds, already past when "first" runs at 1, so it goes ahead of
        // "nested".
        clock.schedule(clock.monotonicNow() - secondsToMonotonic(1),
                       [&] { fired.push_back("overdue"); });
    });
    clock.schedule(start + secondsToMonotonic(1.8), [&] { fired.push_back("second"); });

    // After "first" at 1 second, the order is "overdue" (0), "nested" (1.5) and "second" (1.8).
    // "late" is due at 6 and stays pending.
    clock.advance(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "overdue", "nested", "second"}));
    EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST_F(ClockTest, CancelStopsAPendingTimerOnly) {
    FakeClock clock;
    int fired = 0;
    auto id = clock.schedule(clock.monotonicNow() + secondsToMonotonic(1), [&] { ++fired; });
    // Adding 10 instead of 1 lets the total tell which timer ran: 10 means only this one, 11 would
    // mean both.
    auto kept = clock.schedule(clock.monotonicNow() + secondsToMonotonic(1), [&] { fired += 10; });
    EXPECT_TRUE(clock.cancel(id));
    EXPECT_FALSE(clock.cancel(id));
    clock.advance(1);
    EXPECT_EQ(fired, 10);
    // A timer that has fired can no longer be cancelled, just like an id that was never handed
    // out.
    EXPECT_FALSE(clock.cancel(kept));
    EXPECT_FALSE(clock.cancel(987654));
}

TEST_F(ClockTest, AutoAdvanceJumpsToTheDeadlineAndFiresAtOnce) {
    FakeClock clock;
    const MonotonicTime start = clock.monotonicNow();
    const Date wallStart = clock.now();
    std::vector<std::string> fired;
    clock.schedule(start + secondsToMonotonic(40), [&] { fired.push_back("forty"); });
    clock.setAutoAdvance(true);
    // Switching the mode on lets timers already waiting fall due too.
    EXPECT_EQ(fired, (std::vector<std::string>{"forty"}));

    // In this mode the callback runs before schedule returns. The clock goes from 40 to 70
    // seconds, and the wall clock moves with it.
    clock.schedule(clock.monotonicNow() + secondsToMonotonic(30),
                   [&] { fired.push_back("thirty"); });
    EXPECT_EQ(fired.back(), "thirty");
    EXPECT_EQ(clock.monotonicNow() - start, secondsToMonotonic(70));
    EXPECT_DOUBLE_EQ(clock.now().timeIntervalSince(wallStart), 70);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ClockTest, SetNowMovesOnlyTheWallClock) {
    FakeClock clock;
    auto monotonic = clock.monotonicNow();
    clock.setNow(Date::fromTimeIntervalSince1970(0));
    EXPECT_EQ(clock.now(), Date::fromTimeIntervalSince1970(0));
    EXPECT_EQ(clock.monotonicNow(), monotonic);
}

TEST_F(ClockTest, SharedClockCanBeReplacedAndRestored) {
    auto real = Clock::shared();
    auto fake = std::make_shared<FakeClock>();
    Clock::setShared(fake);
    EXPECT_EQ(Clock::shared(), fake);
    // Null brings the real clock back, which also keeps the fake from reaching later tests in the
    // same process.
    Clock::setShared(nullptr);
    EXPECT_EQ(Clock::shared(), real);
    EXPECT_NE(dynamic_cast<FakeClock*>(Clock::shared().get()), fake.get());
}

TEST_F(ClockTest, RealClockFiresDueTimerOnItsThreadAndKeepsTime) {
    auto clock = Clock::makeReal();
    auto before = clock->monotonicNow();
    EXPECT_LE(before, clock->monotonicNow());
    EXPECT_GT(clock->now().timeIntervalSince1970(), 1.6e9);

    // Starts at zero, so the wait succeeds only once the due timer has signalled.
    DispatchSemaphore fired(0, clock);
    auto late = clock->schedule(clock->monotonicNow() + secondsToMonotonic(3600), [] { FAIL(); });
    clock->schedule(clock->monotonicNow(), [&] { fired.signal(); });
    EXPECT_TRUE(fired.wait(30));
    // True shows that the timer an hour away was still pending.
    EXPECT_TRUE(clock->cancel(late));
}

TEST_F(ClockTest, DateEncodingsAgree) {
    Date date = Date::fromTimeIntervalSinceReferenceDate(0);
    // The reference date is the start of 2001 in UTC, 11323 days of 86400 seconds after 1970.
    EXPECT_EQ(date.timeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(Date::fromMillisecondsSince1970(1500).timeIntervalSince1970(), 1.5);
    EXPECT_LT(Date::distantPast(), date);
}

TEST(CancellationTokenTest, HandlersRunOnceAndLateOnesAtOnce) {
    CancellationToken token;
    CancellationToken copy = token;  // copies share one state
    int first = 0, removed = 0, late = 0;
    token.onCancel([&] { ++first; });
    auto id = token.onCancel([&] { ++removed; });
    token.removeHandler(id);
    EXPECT_FALSE(copy.isCancelled());

    copy.cancel();
    // The copy has already cancelled the shared state, so this second cancel must not run the
    // handler again.
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(removed, 0);

    // The token is already cancelled, so the handler runs inside this call.
    token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace tolvane

/*
 * Exercises queues, semaphores, cancellable sleeps and per-thread QoS with real threads but mostly
 * fake time. Work goes in through async, sync or after, and a later sync on a serial queue serves
 * as the barrier that makes results ready to read. Timed waits register a timer with a FakeClock,
 * which the test then advances by hand, so nothing sleeps for real. Where another thread does the
 * waiting, the test must first see its timer pending and only then advance, signal or cancel.
 */
#include "platform/foundation/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/logger.h"
#include "temp_home.h"

namespace tolvane {
namespace {

using DispatchTest = TemporaryHomeTest;

// Waits (without a time limit) until `condition` holds; only for states that another thread
// reaches at once, such as a waiter having scheduled its timer.
template <typename Condition>
void spinUntil(Condition condition) {
    while (!condition()) std::this_thread::yield();
}

TEST_F(DispatchTest, SerialQueueRunsItemsInOrderOnOneThreadAtItsQoS) {
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.serial", QoS::utility);
    EXPECT_EQ(queue->label(), "app.tolvane.test.serial");
    EXPECT_EQ(queue->qos(), QoS::utility);
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<QoS> classes;
    for (int i = 0; i < 200; ++i) {
        // The index is copied because the loop changes it while items are still waiting; the
        // vectors are shared by reference and need no lock, as the items run one after another.
        queue->async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            classes.push_back(ThreadQoS::current());
        });
    }
    // This empty item queues behind the 200 others, so once it returns they have all finished and
    // the vectors can be read from here.
    queue->sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(threads[i], threads[0]);
        EXPECT_EQ(classes[i], QoS::utility);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST_F(DispatchTest, SyncRethrowsAndTheQueueKeepsWorking) {
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.sync");
    EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // An item that throws asynchronously is logged, not fatal.
    LogCapture capture;
    // The sync below queues behind this item, so its fault is already logged when the capture is
    // searched.
    queue->async([] { throw std::runtime_error("async boom"); });
    int value = 0;
    queue->sync([&] {
        // A nested sync on the same queue runs in place instead of waiting for itself.
        queue->sync([&] { value = 42; });
    });
    EXPECT_EQ(value, 42);
    auto faults = capture.matching("async boom");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].level, LogLevel::fault);
    EXPECT_EQ(faults[0].message, "Work item on app.tolvane.test.sync threw: async boom");
}

TEST_F(DispatchTest, DestroyingASerialQueueRunsWhatWasQueued) {
    std::atomic<int> ran{0};
    // Declared outside the block, like the counter, because queued items still use both while the
    // queue is being destroyed.
    DispatchSemaphore gate;
    {
        auto queue = DispatchQueue::makeSerial("app.tolvane.test.drain");
        // Holds the queue's only thread, so none of the 50 increments can run before the signal
        // and the queue is released with work still pending.
        queue->async([&] { gate.wait(); });
        for (int i = 0; i < 50; ++i) queue->async([&] { ++ran; });
        gate.signal();
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST_F(DispatchTest, AQueueReleasedByItsOwnWorkItemEndsCleanly) {
    DispatchSemaphore done;
    {
        auto queue = DispatchQueue::makeSerial("app.tolvane.test.self");
        // The item owns a copy of the queue pointer, and mutable lets it reset that copy. If the
        // block has already dropped its own, this reset releases the last reference on the queue's
        // own thread, where waiting for that thread to finish would never end.
        queue->async([queue, &done]() mutable {
            queue.reset();
            done.signal();
        });
    }
    done.wait();
}

TEST_F(DispatchTest, AfterRunsOnTheQueueWhenFakeTimeReachesTheDelay) {
    auto clock = std::make_shared<FakeClock>();
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.after");
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    queue->after(
        5,
        [&] {
            ranOn = std::this_thread::get_id();
            ++ran;
        },
        clock);
    EXPECT_EQ(clock->pendingTimers(), 1u);
    clock->advance(4.9);
    // Gives an item released too early the chance to run, so the zero below means the delay was
    // kept at 4.9 of 5 seconds.
    queue->sync([] {});
    EXPECT_EQ(ran.load(), 0);
    clock->advance(0.1);
    queue->sync([] {});
    EXPECT_EQ(ran.load(), 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST_F(DispatchTest, AfterUsesTheSharedClockByDefault) {
    auto clock = std::make_shared<FakeClock>();
    // Has to come before the after call, which is given no clock of its own.
    Clock::setShared(clock);
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.after-shared");
    std::atomic<bool> ran{false};
    queue->after(20, [&] { ran = true; });
    clock->advance(20);
    queue->sync([] {});
    Clock::setShared(nullptr);
    EXPECT_TRUE(ran.load());
}

TEST_F(DispatchTest, GlobalQueueAddsThreadsSoAHungItemStarvesNothing) {
    auto queue = DispatchQueue::global(QoS::userInitiated);
    EXPECT_EQ(queue, DispatchQueue::global(QoS::userInitiated));
    DispatchSemaphore release;
    DispatchSemaphore started;
    for (int i = 0; i < 4; ++i) {
        queue->async([&] {
            started.signal();
            release.wait();
        });
    }
    // Four signals mean that four items are running at once, each holding a thread in its wait.
    for (int i = 0; i < 4; ++i) started.wait();
    // Every thread so far is blocked; the next item still runs.
    DispatchSemaphore ran(0, Clock::makeReal());
    std::atomic<QoS> qos{QoS::unspecified};
    queue->async([&] {
        qos = ThreadQoS::current();
        ran.signal();
    });
    // This semaphore runs on real time, so a starved queue fails the test after 30 seconds instead
    // of hanging it.
    EXPECT_TRUE(ran.wait(30));
    EXPECT_EQ(qos.load(), QoS::userInitiated);
    for (int i = 0; i < 4; ++i) release.signal();
    int result = 0;
    queue->sync([&] { result = 7; });
    EXPECT_EQ(result, 7);
}

TEST_F(DispatchTest, SemaphoreWaitTimesOutWhenFakeTimePassesTheDeadline) {
    auto clock = std::make_shared<FakeClock>();
    DispatchSemaphore semaphore(0, clock);
    std::atomic<bool> finished{false};
    // Starts as the opposite of the expected answer, so the false checked at the end must come
    // from the wait itself.
    bool result = true;
    std::thread waiter([&] {
        result = semaphore.wait(10);
        finished = true;
    });
    // Advancing before the timer exists would move the deadline too: a wait that began at 10 would
    // end at 20, and the join would hang.
    spinUntil([&] { return clock->pendingTimers() == 1; });
    clock->advance(9.9);
    EXPECT_FALSE(finished.load());
    clock->advance(0.1);
    waiter.join();
    EXPECT_FALSE(result);
}

TEST_F(DispatchTest, SemaphoreSignalEndsTheWaitAndDropsItsTimer) {
    auto clock = std::make_shared<FakeClock>();
    DispatchSemaphore semaphore(0, clock);
    bool result = false;
    std::thread waiter([&] { result = semaphore.wait(10); });
    spinUntil([&] { return clock->pendingTimers() == 1; });
    semaphore.signal();
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(clock->pendingTimers(), 0u);

    // A signal that came first is taken without waiting; a zero wait never blocks.
    semaphore.signal();
    // The earlier signal left a count of one; this wait takes it and the next finds none.
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
    // Starts with two counts, so both waits succeed although nobody signals or advances the clock.
    DispatchSemaphore counted(2, clock);
    EXPECT_TRUE(counted.wait(1));
    EXPECT_TRUE(counted.wait(1));
}

TEST_F(DispatchTest, AutoAdvanceEndsTimedWaitsAtOnceWithExactElapsedTime) {
    auto clock = std::make_shared<FakeClock>();
    // The clock now moves itself to the deadline of a timed wait, so this thread can wait with no
    // other one to advance time. The elapsed time adds up exactly: 30, then 30 + 2.5 = 32.5
    // seconds.
    clock->setAutoAdvance(true);
    auto start = clock->monotonicNow();
    DispatchSemaphore semaphore(0, clock);
    EXPECT_FALSE(semaphore.wait(30));
    EXPECT_EQ(clock->monotonicNow() - start, secondsToMonotonic(30));
    EXPECT_TRUE(sleepFor(2.5, nullptr, clock));
    EXPECT_EQ(clock->monotonicNow() - start, secondsToMonotonic(32.5));
}

TEST_F(DispatchTest, CancellationEndsAWait) {
    auto clock = std::make_shared<FakeClock>();
    DispatchSemaphore semaphore(0, clock);
    CancellationToken token;
    bool result = true;
    std::thread waiter([&] { result = semaphore.wait(100, &token); });
    spinUntil([&] { return clock->pendingTimers() == 1; });
    // The clock has not moved, so only the token can end this wait; the timer must go with it.
    token.cancel();
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(clock->pendingTimers(), 0u);

    // An already-cancelled token ends waits and sleeps at once.
    EXPECT_FALSE(semaphore.wait(100, &token));
    EXPECT_FALSE(sleepFor(100, &token, clock));
}

TEST_F(DispatchTest, SleepForReturnsFalseWhenCancelledMidway) {
    auto clock = std::make_shared<FakeClock>();
    CancellationToken token;
    bool slept = true;
    std::thread sleeper([&] { slept = sleepFor(60, &token, clock); });
    spinUntil([&] { return clock->pendingTimers() == 1; });
    // Only 30 of the 60 seconds have passed, so the sleep is still pending and its false result
    // comes from the cancellation.
    clock->advance(30);
    token.cancel();
    sleeper.join();
    EXPECT_FALSE(slept);
}

TEST_F(DispatchTest, ThreadQoSIsPerThreadAndNamesFollowThePlatformOrder) {
    // A fresh thread shows the starting value, and the class set there leaves the test's own
    // thread alone.
    std::thread([] {
        EXPECT_EQ(ThreadQoS::current(), QoS::unspecified);
        ThreadQoS::set(QoS::background);
        EXPECT_EQ(ThreadQoS::current(), QoS::background);
    }).join();
    EXPECT_LT(QoS::unspecified, QoS::background);
    EXPECT_LT(QoS::background, QoS::utility);
    EXPECT_LT(QoS::utility, QoS::defaultClass);
    EXPECT_LT(QoS::defaultClass, QoS::userInitiated);
    EXPECT_LT(QoS::userInitiated, QoS::userInteractive);
    // The enumerator cannot be called default, a C++ keyword, so its name differs from its text.
    EXPECT_STREQ(qosName(QoS::defaultClass), "default");
    EXPECT_STREQ(qosName(QoS::userInteractive), "userInteractive");
}

}  // namespace
}  // namespace tolvane

#include "extension/host/decode_gate.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <stdexcept>
#include <thread>

#include "decode_runtime_test_support.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace {

using decode_testing::InlineQueue;
using decode_testing::Latch;
using decode_testing::SteppingClock;
using decode_testing::TrackingQueue;
using Outcome = DecodeGate::Outcome<int>;
using Kind = DecodeGate::OutcomeKind;

// A gate on fake time. Work items run on real threads and are held back by latches, so a test
// decides when each one returns; the gathered reload fires on the test's thread when the test
// advances the clock past it.
class DecodeGateTest : public ::testing::Test {
  protected:
    DecodeGateTest()
        : clock(std::make_shared<SteppingClock>()),
          work(std::make_shared<TrackingQueue>()),
          gate(
              clock, DecodeGate::Config{},
              [this](const std::string& reason) {
                  const long unsettled = gate.unsettled();
                  std::lock_guard lock(reloadsMutex);
                  reloads.push_back(reason);
                  unsettledWhileSent.push_back(unsettled);
              },
              [queue = work](QoS qos) { return queue->forClass(qos); },
              std::make_shared<InlineQueue>()) {}

    // Work never left hanging past the test: every latch opens, every item returns.
    ~DecodeGateTest() override {
        for (auto& latch : latches) latch.open();
        EXPECT_TRUE(work->waitUntilIdle());
    }

    struct Call {
        std::future<Outcome> outcome;
        Latch* release;
        // The fake monotonic time at which run() returned.
        std::shared_ptr<MonotonicTime> returnedAt;
    };

    // Starts a decode on a thread of its own (the mail client's). Its work returns `value` once
    // released; `processingStarted` answers the gate's question after the first wait.
    Call start(
        const std::string& key, int value = 7,
        std::function<bool()> processingStarted = [] { return false; }, bool changesEmail = true) {
        Latch* release = &latches.emplace_back();
        auto returnedAt = std::make_shared<MonotonicTime>();
        auto outcome = std::async(std::launch::async, [=, this] {
            auto answer = gate.run<int>(
                key, processingStarted, [changesEmail](const int&) { return changesEmail; },
                [release, value] {
                    release->wait();
                    return value;
                });
            *returnedAt = clock->monotonicNow();
            return answer;
        });
        return Call{std::move(outcome), release, returnedAt};
    }

    // A decode whose caller has begun its first wait (its timer is on the clock).
    Call startWaiting(
        const std::string& key, int value = 7,
        std::function<bool()> processingStarted = [] { return false; }, bool changesEmail = true) {
        size_t before = clock->scheduledCount();
        Call call = start(key, value, std::move(processingStarted), changesEmail);
        EXPECT_TRUE(clock->waitForScheduled(before + 1));
        return call;
    }

    // A decode that is given up after the first wait and whose work goes on until released.
    Call timeOut(const std::string& key, bool changesEmail = true) {
        Call call = startWaiting(
            key, 7, [] { return false; }, changesEmail);
        clock->advance(1.0);
        Outcome outcome = call.outcome.get();
        EXPECT_EQ(outcome.kind, Kind::timedOut);
        ++held;
        return call;
    }

    // A decode whose work (if the gate starts it) returns at once; returns when that work item
    // has ended too.
    Outcome runAtOnce(const std::string& key) {
        Outcome outcome = gate.run<int>(
            key, [] { return false; }, [](const int&) { return true; }, [] { return 1; });
        EXPECT_TRUE(work->waitUntilCompleted(work->submitted() - held));
        return outcome;
    }

    // Lets the late work of `call` finish and waits until its bookkeeping is done (the other
    // items still held back stay where they are).
    void finishLate(Call& call) {
        --held;
        call.release->open();
        ASSERT_TRUE(work->waitUntilCompleted(work->submitted() - held));
    }

    std::vector<std::string> takeReloads() {
        std::lock_guard lock(reloadsMutex);
        return std::exchange(reloads, {});
    }

    double elapsed(MonotonicTime since, MonotonicTime until) const {
        return std::chrono::duration<double>(until - since).count();
    }

    std::shared_ptr<SteppingClock> clock;
    std::shared_ptr<TrackingQueue> work;
    std::mutex reloadsMutex;
    std::vector<std::string> reloads;
    std::vector<long> unsettledWhileSent;  // the gate's unsettled() as each reload was sent
    std::deque<Latch> latches;
    size_t held = 0;  // work items given up and still held back by their latch
    LogCapture logs;
    DecodeGate gate;
};

TEST_F(DecodeGateTest, AResultWithinTheFirstWaitIsReturned) {
    MonotonicTime begun = clock->monotonicNow();
    Call call = startWaiting("k", 42);
    clock->advance(0.5);
    call.release->open();
    Outcome outcome = call.outcome.get();
    EXPECT_EQ(outcome.kind, Kind::finished);
    EXPECT_EQ(outcome.result, 42);
    EXPECT_DOUBLE_EQ(elapsed(begun, *call.returnedAt), 0.5);
    EXPECT_EQ(gate.overdue(), 0);
    EXPECT_EQ(work->requested(), std::vector<QoS>{QoS::userInitiated});
}

TEST_F(DecodeGateTest, WorkThatHasNotBegunProcessingIsGivenUpAtOneSecond) {
    MonotonicTime begun = clock->monotonicNow();
    Call call = startWaiting("k");
    clock->advance(0.999);
    EXPECT_EQ(clock->pendingTimers(), 1u);  // still waiting
    clock->advance(0.001);
    Outcome outcome = call.outcome.get();
    EXPECT_EQ(outcome.kind, Kind::timedOut);
    EXPECT_FALSE(outcome.result.has_value());
    EXPECT_DOUBLE_EQ(elapsed(begun, *call.returnedAt), 1.0);
    EXPECT_EQ(gate.overdue(), 1);
}

TEST_F(DecodeGateTest, WorkThatHasBegunProcessingIsWaitedForUntilThreeAndAHalfSeconds) {
    struct Case {
        double finishAt;  // seconds after the start; 0 = never within the test
        Kind expected;
        double returnsAt;
    };
    for (const Case& c : {Case{3.0, Kind::finished, 3.0}, Case{0, Kind::timedOut, 3.5}}) {
        SCOPED_TRACE(c.finishAt);
        MonotonicTime begun = clock->monotonicNow();
        std::atomic<int> asked{0};
        Call call = startWaiting("k", 9, [&] {
            ++asked;
            return true;
        });
        size_t firstWait = clock->scheduledCount();
        clock->advance(1.0);
        ASSERT_TRUE(clock->waitForScheduled(firstWait + 1));  // the second wait began
        EXPECT_DOUBLE_EQ(clock->lastDelay(), 2.5);
        if (c.finishAt > 0) {
            clock->advance(c.finishAt - 1.0);
            call.release->open();
        } else {
            clock->advance(2.499);
            EXPECT_EQ(clock->pendingTimers(), 1u);
            clock->advance(0.001);
        }
        Outcome outcome = call.outcome.get();
        EXPECT_EQ(outcome.kind, c.expected);
        EXPECT_DOUBLE_EQ(elapsed(begun, *call.returnedAt), c.returnsAt);
        EXPECT_EQ(asked.load(), 1);
        // Leave no overdue decode behind for the next case.
        call.release->open();
        ASSERT_TRUE(work->waitUntilIdle());
        clock->advance(1.0);
        takeReloads();
    }
}

// The mail client's wait began before the gate was called (the message was copied and keyed):
// both budgets count from that moment, not from the gate's own start.
TEST_F(DecodeGateTest, TheBudgetsCountFromWhenTheMailClientCalled) {
    const MonotonicTime calledAt = clock->monotonicNow();
    clock->advance(0.3);
    Latch& release = latches.emplace_back();
    const size_t before = clock->scheduledCount();
    auto outcome = std::async(std::launch::async, [&] {
        return gate.run<int>(
            "k", [] { return true; }, [](const int&) { return true; },
            [&release] {
                release.wait();
                return 1;
            },
            calledAt);
    });
    ASSERT_TRUE(clock->waitForScheduled(before + 1));
    EXPECT_NEAR(clock->lastDelay(), 0.7, 1e-9);
    clock->advance(0.7);
    ASSERT_TRUE(clock->waitForScheduled(before + 2));
    EXPECT_NEAR(clock->lastDelay(), 2.5, 1e-9);
    clock->advance(2.5);
    EXPECT_EQ(outcome.get().kind, Kind::timedOut);
    EXPECT_NEAR(elapsed(calledAt, clock->monotonicNow()), 3.5, 1e-9);
    ++held;
}

TEST_F(DecodeGateTest, NoSecondWaitWhenTheFirstEndedPastTheProcessingBudget) {
    MonotonicTime begun = clock->monotonicNow();
    Call call = startWaiting("k", 7, [&] {
        clock->advance(3.0);  // the caller was held up for 3 s more before it could ask
        return true;
    });
    size_t scheduled = clock->scheduledCount();
    clock->advance(1.0);
    Outcome outcome = call.outcome.get();
    EXPECT_EQ(outcome.kind, Kind::timedOut);
    EXPECT_EQ(clock->scheduledCount(), scheduled);
    EXPECT_DOUBLE_EQ(elapsed(begun, *call.returnedAt), 4.0);
}

TEST_F(DecodeGateTest, WorkThatEndsBetweenTheTimeOutAndTheLockIsFinishedNotOverdue) {
    Latch* release = nullptr;
    Call call = startWaiting("k", 5, [&] {
        release->open();
        EXPECT_TRUE(work->waitUntilIdle());  // the work item has stored its result
        return false;
    });
    release = call.release;
    clock->advance(1.0);
    Outcome outcome = call.outcome.get();
    EXPECT_EQ(outcome.kind, Kind::finished);
    EXPECT_EQ(outcome.result, 5);
    EXPECT_EQ(gate.overdue(), 0);
    EXPECT_TRUE(logs.matching("Late decode finished").empty());
}

TEST_F(DecodeGateTest, WhileOneDecodeIsOverdueOnlyOneProbeEveryThirtySecondsRuns) {
    Call stuck = timeOut("stuck");  // the episode begins at +1 s
    size_t started = work->submitted();

    Outcome skipped = runAtOnce("a");
    EXPECT_EQ(skipped.kind, Kind::skipped);
    EXPECT_EQ(skipped.overdue, 1);
    clock->advance(29.999);
    EXPECT_EQ(runAtOnce("b").kind, Kind::skipped);
    EXPECT_EQ(work->submitted(), started);  // skipped decodes start no work

    clock->advance(0.001);
    Outcome probe = runAtOnce("probe");
    EXPECT_EQ(probe.kind, Kind::finished);
    EXPECT_EQ(probe.result, 1);
    EXPECT_EQ(gate.overdue(), 1);  // a probe that finishes leaves the count as it was
    EXPECT_EQ(runAtOnce("c").kind, Kind::skipped);
    clock->advance(30.0);
    EXPECT_EQ(runAtOnce("second probe").kind, Kind::finished);

    // The stuck work finally returns: the episode ends with the skips and the late result.
    finishLate(stuck);
    EXPECT_EQ(gate.overdue(), 0);
    auto late = logs.matching("Late decode finished");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].message,
              "Late decode finished ms=61000 changesEmail=true overdue=0 "
              "refresh=recovered_after_3_skipped+late_result");
    EXPECT_EQ(late[0].level, LogLevel::defaultLevel);
    clock->advance(0.499);
    EXPECT_TRUE(takeReloads().empty());
    clock->advance(0.001);
    EXPECT_EQ(takeReloads(),
              std::vector<std::string>{"decode_gate:recovered_after_3_skipped+late_result"});
    EXPECT_EQ(runAtOnce("after").kind, Kind::finished);
}

TEST_F(DecodeGateTest, WorkThatNeverReturnsStaysOverdueUntilItReturns) {
    Call hung = timeOut("hung");
    // An hour of fake time: the hung decode keeps its share, and a probe runs every 30 s.
    int probes = 0, skips = 0;
    for (int second = 0; second < 3600; ++second) {
        clock->advance(1.0);
        Kind kind = runAtOnce("m").kind;
        probes += kind == Kind::finished;
        skips += kind == Kind::skipped;
        ASSERT_EQ(gate.overdue(), 1);
    }
    EXPECT_EQ(probes, 120);
    EXPECT_EQ(skips, 3600 - 120);
    finishLate(hung);  // released at the end: it stops counting
    EXPECT_EQ(gate.overdue(), 0);
    EXPECT_EQ(runAtOnce("m").kind, Kind::finished);
}

TEST_F(DecodeGateTest, ThreeOverdueDecodesSkipEverythingAndReportTheFaultOncePerEpisode) {
    Call first = timeOut("1");
    clock->advance(30.0);
    Call second = timeOut("2");  // a probe that is given up too
    clock->advance(30.0);
    EXPECT_TRUE(logs.matching("decodes are stuck").empty());
    Call third = timeOut("3");
    EXPECT_EQ(gate.overdue(), 3);
    auto stuck = logs.matching("decodes are stuck");
    ASSERT_EQ(stuck.size(), 1u);
    EXPECT_EQ(stuck[0].message,
              "3 decodes are stuck: Tolvane passes emails through untouched until one finishes");
    EXPECT_EQ(stuck[0].level, LogLevel::fault);

    for (double wait : {0.0, 30.0, 600.0}) {
        clock->advance(wait);
        Outcome outcome = runAtOnce("x");
        EXPECT_EQ(outcome.kind, Kind::skipped);
        EXPECT_EQ(outcome.overdue, 3);
    }

    // One returns: a probe may run again, and a third overdue decode is not reported twice
    // within the same episode.
    finishLate(first);
    EXPECT_EQ(gate.overdue(), 2);
    Call again = timeOut("4");
    EXPECT_EQ(gate.overdue(), 3);
    EXPECT_EQ(logs.matching("decodes are stuck").size(), 1u);

    // The episode ends when the last one returns; the next episode reports again.
    finishLate(second);
    finishLate(third);
    finishLate(again);
    EXPECT_EQ(gate.overdue(), 0);
    clock->advance(1.0);
    takeReloads();
    Call a = timeOut("5");
    clock->advance(30.0);
    Call b = timeOut("6");
    clock->advance(30.0);
    Call c = timeOut("7");
    EXPECT_EQ(logs.matching("decodes are stuck").size(), 2u);
}

TEST_F(DecodeGateTest, ALateResultOfOneMessageAsksForAReloadAtMostOnceInTenMinutes) {
    Call first = timeOut("message");
    finishLate(first);
    clock->advance(0.5);
    EXPECT_EQ(takeReloads(), std::vector<std::string>{"decode_gate:late_result"});

    Call second = timeOut("message");
    finishLate(second);
    EXPECT_EQ(logs.matching("refresh=late_result").size(), 1u);
    EXPECT_EQ(clock->pendingTimers(), 0u);  // nothing to send

    // A result that does not change the message asks for nothing and keeps no cooldown.
    Call unchanged = timeOut("other", /*changesEmail=*/false);
    finishLate(unchanged);
    EXPECT_EQ(clock->pendingTimers(), 0u);

    // The third late result comes exactly 600 s after the first (at +1 s).
    clock->advance(600.0 - 3.5);
    Call third = timeOut("message");
    finishLate(third);
    clock->advance(0.5);
    EXPECT_EQ(takeReloads(), std::vector<std::string>{"decode_gate:late_result"});
}

// A host that keeps a message on screen until its answer is final sees the gate unsettled from a
// time-out until the reload it asks for has been sent, also while the reload is gathered after
// the late work has returned.
TEST_F(DecodeGateTest, TheGateIsUnsettledFromATimeOutUntilItsReloadHasBeenSent) {
    EXPECT_EQ(gate.unsettled(), 0);
    Call call = timeOut("message");
    EXPECT_EQ(gate.unsettled(), 1);
    finishLate(call);
    EXPECT_EQ(gate.overdue(), 0);
    EXPECT_EQ(gate.unsettled(), 1);
    clock->advance(0.5);
    EXPECT_EQ(takeReloads(), std::vector<std::string>{"decode_gate:late_result"});
    EXPECT_EQ(unsettledWhileSent, std::vector<long>{1});
    EXPECT_EQ(gate.unsettled(), 0);

    // A late result that changes nothing asks for no reload: settled once its work returns.
    Call unchanged = timeOut("other", /*changesEmail=*/false);
    EXPECT_EQ(gate.unsettled(), 1);
    finishLate(unchanged);
    EXPECT_EQ(gate.unsettled(), 0);
    EXPECT_TRUE(takeReloads().empty());
}

TEST_F(DecodeGateTest, LateResultsWithinHalfASecondAreSentAsOneReload) {
    // Two decodes of different messages given up together (the second as a probe 30 s later).
    Call first = timeOut("one");
    clock->advance(30.0);
    Call second = timeOut("two");
    finishLate(first);
    clock->advance(0.25);
    finishLate(second);
    clock->advance(0.25);
    EXPECT_EQ(takeReloads(), std::vector<std::string>{"decode_gate:late_result+late_result"});
    clock->advance(10.0);
    EXPECT_TRUE(takeReloads().empty());
}

// Every wait, the probe interval and the cooldown are on the monotonic clock: a wall clock set
// back an hour in the middle of a decode changes none of them.
TEST_F(DecodeGateTest, AWallClockSetBackDuringADecodeLengthensNoWaitAndStopsNoProbe) {
    MonotonicTime begun = clock->monotonicNow();
    Call call = startWaiting("message", 7, [&] {
        clock->setNow(clock->now().addingTimeInterval(-3600));
        return true;
    });
    size_t firstWait = clock->scheduledCount();
    clock->advance(1.0);
    ASSERT_TRUE(clock->waitForScheduled(firstWait + 1));
    EXPECT_DOUBLE_EQ(clock->lastDelay(), 2.5);
    clock->advance(2.5);
    EXPECT_EQ(call.outcome.get().kind, Kind::timedOut);
    EXPECT_DOUBLE_EQ(elapsed(begun, *call.returnedAt), 3.5);
    ++held;

    // The episode began at +3.5 s; the next probe comes 30 s later whatever the wall clock says.
    clock->setNow(clock->now().addingTimeInterval(-3600));
    clock->advance(29.0);
    EXPECT_EQ(runAtOnce("x").kind, Kind::skipped);
    clock->advance(1.0);
    EXPECT_EQ(runAtOnce("x").kind, Kind::finished);

    // The cooldown of a message ends 600 s after its late result on the monotonic clock.
    finishLate(call);
    clock->advance(0.5);
    EXPECT_EQ(takeReloads(),
              std::vector<std::string>{"decode_gate:recovered_after_1_skipped+late_result"});
    clock->setNow(clock->now().addingTimeInterval(-3600));
    clock->advance(600.0 - 0.5 - 1.0);
    Call later = timeOut("message");
    finishLate(later);
    clock->advance(0.5);
    EXPECT_EQ(takeReloads(), std::vector<std::string>{"decode_gate:late_result"});
}

TEST_F(DecodeGateTest, TheCallingThreadIsRaisedToUserInitiatedAndStaysRaised) {
    struct Case {
        QoS before;
        QoS after;
    };
    const Case cases[] = {
        {QoS::unspecified, QoS::userInitiated},   {QoS::background, QoS::userInitiated},
        {QoS::utility, QoS::userInitiated},       {QoS::defaultClass, QoS::userInitiated},
        {QoS::userInitiated, QoS::userInitiated}, {QoS::userInteractive, QoS::userInteractive}};
    for (const Case& c : cases) {
        QoS seen = QoS::unspecified;
        std::thread([&] {
            ThreadQoS::set(c.before);
            runAtOnce("k");
            seen = ThreadQoS::current();
        }).join();
        EXPECT_EQ(seen, c.after) << qosName(c.before);
        EXPECT_EQ(work->requested().back(), c.after) << qosName(c.before);
    }

    // A skipped decode raises its thread too.
    Call stuck = timeOut("stuck");
    QoS seen = QoS::unspecified;
    Kind kind = Kind::finished;
    std::thread([&] {
        ThreadQoS::set(QoS::utility);
        kind = runAtOnce("k").kind;
        seen = ThreadQoS::current();
    }).join();
    EXPECT_EQ(kind, Kind::skipped);
    EXPECT_EQ(seen, QoS::userInitiated);
}

TEST_F(DecodeGateTest, WorkThatThrowsIsAnsweredEmptyAndNeverCountsAsOverdue) {
    Outcome outcome = gate.run<int>(
        "k", [] { return false; }, [](const int&) { return true; },
        []() -> int { throw std::runtime_error("broken"); });
    EXPECT_EQ(outcome.kind, Kind::finished);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(gate.overdue(), 0);
    auto faults = logs.matching("Decode work threw: broken");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].level, LogLevel::fault);
}

TEST(DecodeGateConfigTest, DefaultsAreTheGatesBudgets) {
    DecodeGate::Config config;
    EXPECT_EQ(config.budget, 1.0);
    EXPECT_EQ(config.processingBudget, 3.5);
    EXPECT_EQ(config.probeInterval, 30.0);
    EXPECT_EQ(config.maxOverdue, 3);
    EXPECT_EQ(config.lateReloadCooldown, 600.0);
    EXPECT_EQ(config.reloadCoalesce, 0.5);
    EXPECT_EQ(config.minimumQoS, QoS::userInitiated);
}

}  // namespace
}  // namespace tolvane

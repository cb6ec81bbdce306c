/*
 * Checks the log lines and step records of a DecodeTrace against a fake clock that the tests
 * advance by hand. A decode gets its id from begin, bind ties the calling thread to it, step names
 * what that thread does next, and end or skipped closes it. Advancing the clock fires the stall
 * timers that fall due, and their checks run inline on the test's thread, so their lines are in
 * the captured log once advance returns. The fixture supplies fixed thread facts, while the last
 * test reads those of the running system.
 */
#include "extension/host/decode_trace.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

#include "decode_runtime_test_support.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace {

using decode_testing::InlineQueue;

// A trace on fake time whose stall checks run on the test's thread as the clock passes them, with
// fixed thread facts: every thread is 4242, whose CPU time the test sets.
class DecodeTraceTest : public ::testing::Test {
  protected:
    DecodeTraceTest() : trace(clock, std::make_shared<InlineQueue>(), fixedSystem()) {}

    // The sampling function captures the fixture by pointer, so a trace built from this system
    // must not outlive the fixture.
    DecodeTrace::System fixedSystem() {
        DecodeTrace::System system;
        system.currentThread = [] { return pid_t{4242}; };
        system.sampleThread = [this](pid_t thread) -> std::optional<ThreadSample> {
            std::lock_guard lock(mutex);
            if (thread != 4242 || threadGone) return std::nullopt;
            // In the stall line this sample reads as thread=running/cpu97pm: 'R' becomes running,
            // and 975 is shown without its last digit.
            return ThreadSample{'R', cpuMs, 975};
        };
        system.loadAverage = [] { return std::string("0.5/0.4/0.3"); };
        system.currentQoS = [] { return QoS::userInitiated; };
        return system;
    }

    void setCpuMs(uint64_t value) {
        std::lock_guard lock(mutex);
        cpuMs = value;
    }

    std::vector<std::string> messages(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& record : logs.matching(text)) found.push_back(record.message);
        return found;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Guards cpuMs and threadGone. It is not recursive, and the stall check samples the thread
    // inside clock->advance, so a test that still held it while advancing would deadlock.
    std::mutex mutex;
    // Starting above zero tells CPU time used since the decode began from the raw counter: a
    // counter of 160 at the end must be logged as cpuMs=60.
    uint64_t cpuMs = 100;
    bool threadGone = false;
    LogCapture logs;
    // Declared last, so the clock, mutex and thread facts exist before the constructor hands them
    // over, and are destroyed after the trace.
    DecodeTrace trace;
};

TEST_F(DecodeTraceTest, IdsStartAtOneAndTheBeginLineSaysWhatRuns) {
    trace.logProcessStart();
    clock->advance(5.0);
    EXPECT_EQ(trace.begin(1234), 1);
    EXPECT_EQ(trace.begin(10), 2);
    EXPECT_EQ(messages("begin"),
              (std::vector<std::string>{
                  "Decode #1 begin bytes=1234 inFlight=1 uptime=5s qos=userInitiated "
                  "darwinbg=false",
                  "Decode #2 begin bytes=10 inFlight=2 uptime=5s qos=userInitiated "
                  "darwinbg=false"}));
    EXPECT_EQ(clock->pendingTimers(), 10u);  // five stall timers each
    auto start = messages("Extension process started");
    ASSERT_EQ(start.size(), 1u);
    // Version, build, channel and pid depend on the build and the run, so only the shape of the
    // line is matched.
    EXPECT_TRUE(std::regex_match(
        start[0], std::regex("Extension process started version=\\S+ build=\\S+ "
                             "channel=(local|testFlight|appStore|direct) pid=[0-9]+")))
        << start[0];
}

TEST_F(DecodeTraceTest, AQuickDecodeLogsOnlyItsBeginAndEnd) {
    auto id = trace.begin(500);
    trace.bind(id);
    trace.step("settings");
    clock->advance(0.25);
    trace.step("process");
    clock->advance(1.5);
    // The counter goes from 100 to 160, hence cpuMs=60; the two advances give 250 ms in settings
    // and 1500 ms in process, 1750 ms in all.
    setCpuMs(160);
    trace.end(id, false);
    clock->advance(200.0);  // every stall timer fires after the end
    // Exactly two records, read after the clock has passed the last stall deadline, show that a
    // finished decode logs no stall.
    auto records = logs.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].message,
              "Decode #1 end result=changed bytes=500 ms=1750 cpuMs=60 inFlight=0 "
              "steps=settings:250,process:1500");
    EXPECT_EQ(records[1].level, LogLevel::defaultLevel);
    EXPECT_EQ(records[1].category, "DecodeTrace");
    EXPECT_EQ(records[1].subsystem, "app.tolvane.mac.extension");
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(DecodeTraceTest, ALongDecodeIsReportedStalledAtTwoTenAndThirtySeconds) {
    auto id = trace.begin(2048);
    trace.bind(id);
    trace.step("settings");
    clock->advance(1.0);
    trace.step("process");
    setCpuMs(400);
    // One advance crosses the deadlines at 2, 10 and 30 seconds. Each check still sees its own
    // deadline as the current time: process began at 1 s, so the first reports inStepMs=1000 and
    // the second 9000, with timerLateMs=0.
    clock->advance(34.0);
    auto stalls = logs.matching("STALLED");
    ASSERT_EQ(stalls.size(), 3u);
    EXPECT_EQ(stalls[0].message,
              "Decode #1 STALLED still running after 2s bytes=2048 inFlight=1 step=process "
              "inStepMs=1000 cpuMs=300 thread=running/cpu97pm timerLateMs=0 mailWaiting=true "
              "darwinbg=false load=0.5/0.4/0.3");
    EXPECT_EQ(stalls[0].level, LogLevel::fault);
    EXPECT_NE(stalls[1].message.find("after 10s"), std::string::npos);
    EXPECT_NE(stalls[1].message.find("inStepMs=9000"), std::string::npos);
    EXPECT_NE(stalls[2].message.find("after 30s"), std::string::npos);

    trace.end(id, true);
    auto end = logs.matching(" end result=");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].message,
              "Decode #1 end result=original bytes=2048 ms=35000 cpuMs=300 inFlight=0 "
              "steps=settings:1000,process:34000 SLOW darwinbg=false");
    EXPECT_EQ(end[0].level, LogLevel::error);
    clock->advance(100.0);  // the 60 and 120 s timers find nothing to report
    EXPECT_EQ(logs.matching("STALLED").size(), 3u);
}

// The cases share one trace, so the ids run on from #1 to #3. Milliseconds are cut, not rounded:
// 1.9995 s gives 1999 and stays below the limit, while exactly 2000 is SLOW. Without a step call
// the time counts for the initial step, start, and a decode of no length prints a dash.
TEST_F(DecodeTraceTest, TheEndLineIsSlowFromTwoThousandMilliseconds) {
    struct Case {
        double seconds;
        LogLevel level;
        std::string message;
    };
    const Case cases[] = {
        {2.0, LogLevel::error,
         "Decode #1 end result=changed bytes=1 ms=2000 cpuMs=0 inFlight=0 steps=start:2000 SLOW "
         "darwinbg=false"},
        {1.9995, LogLevel::defaultLevel,
         "Decode #2 end result=changed bytes=1 ms=1999 cpuMs=0 inFlight=0 steps=start:1999"},
        {0.0, LogLevel::defaultLevel,
         "Decode #3 end result=changed bytes=1 ms=0 cpuMs=0 inFlight=0 steps=-"},
    };
    for (const Case& c : cases) {
        logs.clear();
        auto id = trace.begin(1);
        clock->advance(c.seconds);
        trace.end(id, false);
        // At 2.0 seconds the first stall timer fires too, so the end line is picked out instead of
        // counting all records.
        auto end = logs.matching(" end result=");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0].message, c.message);
        EXPECT_EQ(end[0].level, c.level);
        // Runs past the last stall deadline, so no timer of this decode is left when the next case
        // begins.
        clock->advance(200.0);
    }
}

TEST_F(DecodeTraceTest, StepsOfNoTimeAreLeftOutOfTheEndLine) {
    auto id = trace.begin(1);
    trace.bind(id);
    trace.step("settings");
    trace.step("protectedCheck");
    // The clock moves only while protectedCheck is the current step, so that step gets the whole 3
    // ms; start, settings, messageKey and cacheLookup each last 0 ms and vanish from the line.
    clock->advance(0.003);
    trace.step("messageKey");
    trace.step("cacheLookup");
    trace.end(id, true);
    EXPECT_EQ(messages(" end result="),
              std::vector<std::string>{"Decode #1 end result=original bytes=1 ms=3 cpuMs=0 "
                                       "inFlight=0 steps=protectedCheck:3"});
}

TEST_F(DecodeTraceTest, ASkippedDecodeEndsWithItsSkipLine) {
    auto id = trace.begin(77);
    trace.skipped(id, 2);
    auto skipped = logs.matching("skipped:");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].message,
              "Decode #1 skipped: 2 earlier decode(s) still overdue; Mail shows the original "
              "bytes=77");
    EXPECT_EQ(skipped[0].level, LogLevel::error);
    // Skipping closes the decode, so its id no longer has a step.
    EXPECT_FALSE(trace.currentStep(id).has_value());
    clock->advance(200.0);
    // Calls for an id that is already closed must log nothing, whichever way they try to finish
    // it.
    trace.end(id, true);
    trace.skipped(id, 2);
    trace.markReturnedEarly(id, "deadline");
    EXPECT_EQ(logs.records().size(), 2u);  // the begin and the skip line
}

TEST_F(DecodeTraceTest, ADecodeGivenUpIsMarkedInItsStallAndEndLines) {
    auto id = trace.begin(300);
    trace.bind(id);
    trace.step("settings");
    clock->advance(1.0);
    // Giving up ends only the mail client's wait. The decode stays in flight, so it can still
    // stall, now with mailWaiting=false, and its later end line carries late=deadline.
    trace.markReturnedEarly(id, "deadline");
    auto early = logs.matching("gave Mail the original");
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].message,
              "Decode #1 gave Mail the original after 1000ms (deadline) step=settings bytes=300 "
              "load=0.5/0.4/0.3; finishing in the background");
    EXPECT_EQ(early[0].level, LogLevel::error);
    EXPECT_EQ(trace.currentStep(id), "settings");  // still in flight

    // Brings the decode to 2 s in total, which fires the first stall check and also makes the end
    // line SLOW.
    clock->advance(1.0);
    auto stalls = messages("STALLED");
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_NE(stalls[0].find("mailWaiting=false"), std::string::npos);
    trace.end(id, true);
    auto end = messages(" end result=");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_TRUE(end[0].ends_with(" late=deadline SLOW darwinbg=false")) << end[0];
}

TEST_F(DecodeTraceTest, StepsLandOnTheDecodeBoundToTheirThread) {
    auto first = trace.begin(1);
    auto second = trace.begin(2);
    EXPECT_EQ(trace.currentStep(first), "start");
    trace.step("ignored");  // nothing is bound to this thread yet
    EXPECT_EQ(trace.currentStep(first), "start");

    // The worker binds itself to the second decode, so its step must not touch the first. Joining
    // at once makes sure the step has landed before the checks below.
    std::thread([&] {
        trace.bind(second);
        trace.step("process");
    }).join();
    trace.bind(first);
    trace.step("cacheLookup");
    EXPECT_EQ(trace.currentStep(first), "cacheLookup");
    EXPECT_EQ(trace.currentStep(second), "process");
    EXPECT_FALSE(trace.currentStep(99).has_value());

    trace.end(first, true);
    // With its decode ended, the thread must not fall back to another one in flight, so second
    // keeps its step.
    trace.step("after the end");  // the thread's binding ended with its decode
    EXPECT_EQ(trace.currentStep(second), "process");

    // A second trace in the process never sees the first one's binding.
    DecodeTrace other(clock, std::make_shared<InlineQueue>(), fixedSystem());
    // The thread is bound to a decode of trace, not of other, so the step given to other finds no
    // binding there and mine stays at start.
    auto mine = other.begin(1);
    trace.bind(second);
    other.step("foreign");
    EXPECT_EQ(other.currentStep(mine), "start");
}

// Durations are measured on the monotonic clock, so a wall clock set back mid-decode shows no
// negative or inflated time.
TEST_F(DecodeTraceTest, AWallClockSetBackChangesNoDuration) {
    auto id = trace.begin(1);
    // Only the wall clock goes back an hour; the one second advanced afterwards must still come
    // out as ms=1000.
    clock->setNow(clock->now().addingTimeInterval(-3600));
    clock->advance(1.0);
    trace.end(id, false);
    EXPECT_EQ(
        messages(" end result="),
        std::vector<std::string>{
            "Decode #1 end result=changed bytes=1 ms=1000 cpuMs=0 inFlight=0 steps=start:1000"});
}

TEST_F(DecodeTraceTest, AThreadWhoseFactsCannotBeReadIsUnknownWithNoCpuTime) {
    auto id = trace.begin(1);
    {
        std::lock_guard lock(mutex);
        // Set after begin, so the decode starts with a readable thread and loses it later. With no
        // sample to subtract from, the CPU time is given as 0.
        threadGone = true;
    }
    clock->advance(2.0);
    auto stalls = messages("STALLED");
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_NE(stalls[0].find("cpuMs=0 thread=unknown "), std::string::npos) << stalls[0];
    trace.end(id, false);
    EXPECT_NE(messages(" end result=")[0].find("cpuMs=0 "), std::string::npos);
}

// The kernel's own facts: a worker thread that has ended reads as unknown, never a crash.
TEST(DecodeTraceLinuxTest, ThreadFactsComeFromTheKernel) {
    auto clock = std::make_shared<FakeClock>();
    // Without a System argument the trace uses its real thread facts, while time stays fake, so
    // the 2 s stall check runs without a real wait.
    DecodeTrace trace(clock, std::make_shared<InlineQueue>());
    LogCapture logs;

    // No thread is bound here, so the check samples the test's own thread, which is alive and must
    // read as running or waiting.
    auto running = trace.begin(1);
    clock->advance(2.0);
    auto stalls = logs.matching("STALLED");
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_TRUE(std::regex_search(
        stalls[0].message,
        std::regex(
            " thread=(running|waiting)/cpu[0-9]+pm .* load=([0-9]+\\.[0-9]/){2}[0-9]+\\.[0-9]$")))
        << stalls[0].message;
    trace.end(running, true);

    logs.clear();
    auto ended = trace.begin(1);
    // Binding moves the decode from the test's thread to the worker. The join ends that thread
    // before the clock reaches the stall check, which then finds nothing to sample.
    std::thread([&] { trace.bind(ended); }).join();
    clock->advance(2.0);
    stalls = logs.matching("STALLED");
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_NE(stalls[0].message.find("cpuMs=0 thread=unknown "), std::string::npos)
        << stalls[0].message;
    trace.end(ended, true);
}

}  // namespace
}  // namespace tolvane

/*
 * Checks how kernel text becomes thread and load figures. The parsing tests feed hand-written stat
 * and loadavg text, with a fixed tick rate and time since boot, so each expected number can be
 * worked out by hand. The live checks read the running system instead, so they assert the run
 * state, the rejected ids and the shape of the load text rather than exact figures.
 */
#include "extension/host/thread_facts.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace tolvane {
namespace {

// A stat line of the kernel's shape: 52 fields, utime 250 and stime 50 ticks, started at tick
// 1000 (10 s after boot at 100 ticks a second).
std::string statLine(const std::string& name, const std::string& state,
                     const std::string& utime = "250") {
    // utime is passed as text so that a test can spoil this one number while the rest of the line
    // stays valid.
    std::string line = "4242 (" + name + ") " + state + " 1 1 1 0 -1 4194368 100 0 0 0 " + utime +
                       " 50 0 0 20 0 9 0 1000 1000000 200";
    for (int i = 0; i < 30; ++i) line += " 0";
    return line + "\n";
}

TEST(ThreadFactsTest, AStatLineGivesStateCpuTimeAndUsage) {
    // Alive 20 s (boot + 30 s), 3 s of CPU: 150 per mille.
    auto sample = ThreadFacts::parseStat(statLine("worker", "R"), 100, 30.0);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->runState, 'R');
    EXPECT_EQ(sample->cpuMs, 3000u);
    EXPECT_EQ(sample->cpuUsagePerMille, 150u);
    // The printed figure is the per-mille value divided by ten, so 150 shows as 15.
    EXPECT_EQ(ThreadFacts::describe(sample), "running/cpu15pm");

    // A name with spaces and parentheses does not shift the fields.
    auto odd = ThreadFacts::parseStat(statLine("a) S 1 (b", "S"), 100, 30.0);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->runState, 'S');
    // This is the check that catches a wrong split. Counting from the first ')' would still find
    // state S, but every field would move by three and the CPU time would come out as 0.
    EXPECT_EQ(odd->cpuMs, 3000u);
}

TEST(ThreadFactsTest, GarbageReadsAsUnknown) {
    const std::string cases[] = {
        "",
        "garbage",
        "4242 (worker) R 1 1",                               // too few fields
        statLine("worker", "R", "many"),                     // not a number
        statLine("worker", "R", "-5"),                       // negative
        statLine("worker", "RS"),                            // not one state letter
        statLine("worker", "R", "99999999999999999999999"),  // out of range
        "4242 worker R" + statLine("x", "R").substr(12),     // no parentheses
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(ThreadFacts::parseStat(text, 100, 30.0).has_value()) << text;
    }
    // A zero tick rate has to be refused up front, because the parser divides by it.
    EXPECT_FALSE(ThreadFacts::parseStat(statLine("worker", "R"), 0, 30.0).has_value());
    EXPECT_EQ(ThreadFacts::describe(std::nullopt), "unknown");
}

TEST(ThreadFactsTest, RunStatesAreNamed) {
    struct Case {
        char state;
        const char* text;
    };
    const Case cases[] = {
        {'R', "running/cpu97pm"},         {'S', "waiting/cpu97pm"}, {'I', "waiting/cpu97pm"},
        {'D', "uninterruptible/cpu97pm"}, {'T', "stopped/cpu97pm"}, {'t', "stopped/cpu97pm"},
        {'Z', "halted/cpu97pm"},          {'X', "halted/cpu97pm"},  {'W', "stateW/cpu97pm"}};
    for (const Case& c : cases) {
        // 975 / 10 drops the remainder, hence 97 in every row. 'W' has no name of its own and
        // shows the fallback text.
        EXPECT_EQ(ThreadFacts::describe(ThreadSample{c.state, 0, 975}), c.text);
    }
}

TEST(ThreadFactsTest, TheKernelDescribesLiveThreadsAndForgetsEndedOnes) {
    auto self = ThreadFacts::sample(ThreadFacts::currentThread());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->runState, 'R');  // the thread that reads is running

    pid_t ended = 0;
    // join() makes the write to ended visible here before it is read.
    std::thread([&] { ended = ThreadFacts::currentThread(); }).join();
    EXPECT_NE(ended, ThreadFacts::currentThread());
    EXPECT_FALSE(ThreadFacts::sample(ended).has_value());
    // Zero and negative ids are turned down before any path is built.
    EXPECT_FALSE(ThreadFacts::sample(0).has_value());
    EXPECT_FALSE(ThreadFacts::sample(-1).has_value());
}

TEST(ThreadFactsTest, LoadAverages) {
    EXPECT_TRUE(std::regex_match(ThreadFacts::loadAverage(),
                                 std::regex("([0-9]+\\.[0-9]/){2}[0-9]+\\.[0-9]")))
        << ThreadFacts::loadAverage();
    struct Case {
        const char* text;
        const char* shown;
    };
    // Values are rounded, not cut: 12.06 gives 12.1 and 3.95 gives 4.0. "nan" and "1e300" do parse
    // as numbers, so the range check has to reject them.
    const Case cases[] = {{"0.52 0.41 0.30 1/123 4567\n", "0.5/0.4/0.3"},
                          {"12.06 8.00 3.95 2/900 1\n", "12.1/8.0/4.0"},
                          {"", "?"},
                          {"1.0 2.0", "?"},
                          {"a b c", "?"},
                          {"-1 0 0", "?"},
                          {"nan nan nan", "?"},
                          {"1e300 0 0", "?"}};
    for (const Case& c : cases)
        EXPECT_EQ(ThreadFacts::formatLoadAverage(c.text), c.shown) << c.text;
    EXPECT_FALSE(ThreadFacts::darwinBackground());
}

}  // namespace
}  // namespace tolvane

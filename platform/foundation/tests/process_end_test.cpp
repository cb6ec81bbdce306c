// How a process ends while work is still on its queues: nothing that runs on a worker thread ever
// meets a static object that exit() has destroyed, and the work given before the end runs within
// its bound while what comes later never does.
// Each case runs in a process of its own, since the end of a process's work is for good.
#include "platform/foundation/process_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"

namespace tolvane {
namespace {

using test_support::runChildProcessForOutcome;

constexpr const char* kRanAfterDestruction = "work ran after exit destroyed a static";
constexpr const char* kDroppedItemRan = "an item the end drops ran";

// Trivially destructible, so they stay readable while exit() destroys the statics around them.
std::atomic<bool> tableDestroyed{false};
std::atomic<bool> workerNoticed{false};

// Stands for a process-wide table that background work reads (a catalogue, a logger): a
// function-local static, destroyed by exit() like any other.
struct Table {
    std::vector<std::string> rows{"spa-eng", "eng-spa"};
    ~Table() {
        tableDestroyed = true;
        tableDestroyed.notify_all();
        // Gives a worker that is still running the time to reach the table, as a busy machine
        // would; the worker ends the process as soon as it has.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!workerNoticed && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
};

const Table& table() {
    static const Table instance;
    return instance;
}

// A child that returns from its test while an item on a global queue is still under way, as the
// application does when it quits while a status check runs.
TEST(ChildProcess, EndsWithWorkUnderWay) {
    CHILD_PROCESS_ONLY();
    ASSERT_EQ(table().rows.size(), 2u);
    std::atomic<bool> started{false};
    DispatchQueue::global(QoS::utility)->async([&started] {
        started = true;
        started.notify_all();
        tableDestroyed.wait(false);
        workerNoticed = true;
        std::fprintf(stderr, "%s (%zu rows)\n", kRanAfterDestruction, table().rows.size());
        std::fflush(stderr);
        _exit(3);
    });
    started.wait(false);
}

TEST(ProcessEndTest, WorkUnderWayAtTheEndNeverMeetsADestroyedStatic) {
    const auto outcome = runChildProcessForOutcome("EndsWithWorkUnderWay");
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.status << "\n" << outcome.errorOutput;
    EXPECT_EQ(outcome.status, 0) << outcome.errorOutput;
    EXPECT_EQ(outcome.errorOutput.find(kRanAfterDestruction), std::string::npos)
        << outcome.errorOutput;
    EXPECT_NE(outcome.errorOutput.find("Ending with 1 work items still under way"),
              std::string::npos)
        << outcome.errorOutput;
}

TEST(ChildProcess, FailsATest) {
    CHILD_PROCESS_ONLY();
    ADD_FAILURE() << "as the parent asked";
}

TEST(ProcessEndTest, TheProcessEndsWithTheStatusItsTestsGave) {
    const auto outcome = runChildProcessForOutcome("FailsATest");
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1) << outcome.errorOutput;
}

// A fake clock that tells when the end of the work has set the timer of its bound, which it does
// once it has begun the end (from then on, nothing from outside is admitted).
class ObservedClock : public FakeClock {
  public:
    std::atomic<bool> watching{false};
    std::atomic<bool> boundSet{false};
    TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override {
        TimerId id = FakeClock::schedule(deadline, std::move(fire));
        if (watching) {
            boundSet = true;
            boundSet.notify_all();
        }
        return id;
    }
};

void reportIfRun(const char* what) {
    std::fprintf(stderr, "%s: %s\n", kDroppedItemRan, what);
    std::fflush(stderr);
}

// Where a child writes the files its parent reads once it has ended (the parent's choice).
constexpr const char* kFolderVariable = "TOLVANE_TEST_END_FOLDER";

std::filesystem::path childFolder() {
    const char* folder = std::getenv(kFolderVariable);
    return folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
}

// What was queued before the end runs within the bound: the item under way finishes, the writes
// queued behind it on its serial queue run in their order. What is given once the end has begun
// never runs: an item given from outside, a timer that fires afterwards, a sync (which returns all
// the same), and what a running item gives as it goes on (it would start work that nobody waits
// for any more, such as a translation's engines).
TEST(ChildProcess, DrainsWhatWasQueuedBeforeTheEnd) {
    CHILD_PROCESS_ONLY();
    auto clock = std::make_shared<ObservedClock>();
    auto serial = DispatchQueue::makeSerial("app.tolvane.test.end");
    auto other = DispatchQueue::makeSerial("app.tolvane.test.other");
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto ran = [&](const std::string& what) {
        std::lock_guard lock(orderMutex);
        order.push_back(what);
    };
    std::atomic<bool> started{false};
    serial->async([&] {
        started = true;
        started.notify_all();
        clock->boundSet.wait(false);
        ran("under way");
    });
    serial->async([&] {
        EXPECT_TRUE(FileStore(childFolder() / "status.json").replace("queued before").ok());
        ran("queued write");
    });
    serial->async([&] {
        ran("queued");
        other->async([] { reportIfRun("given by an item that ran during the end"); });
        other->sync([] { reportIfRun("a sync made by an item that ran during the end"); });
        ran("sync returned");
    });
    other->after(
        1, [] { reportIfRun("a timer that fired after the end began"); }, clock);
    started.wait(false);
    clock->watching = true;
    EXPECT_EQ(DispatchQueue::endAllWork(5, clock), 0u);
    EXPECT_EQ(order,
              (std::vector<std::string>{"under way", "queued write", "queued", "sync returned"}));
    clock->advance(10);
    serial->async([] { reportIfRun("given after the end"); });
    DispatchQueue::global(QoS::userInitiated)->async([] { reportIfRun("given after the end"); });
    other->sync([] { reportIfRun("a sync after the end"); });
    serial.reset();  // joins its thread: nothing left to run
    other.reset();
}

TEST(ProcessEndTest, WritesQueuedBeforeTheEndReachTheDiskAndLaterItemsNeverRun) {
    char folder[] = "/tmp/tolvane-end-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ::setenv(kFolderVariable, folder, 1);
    const auto outcome = runChildProcessForOutcome("DrainsWhatWasQueuedBeforeTheEnd");
    ::unsetenv(kFolderVariable);
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.status;
    EXPECT_EQ(outcome.status, 0) << outcome.errorOutput;
    EXPECT_EQ(outcome.errorOutput.find(kDroppedItemRan), std::string::npos) << outcome.errorOutput;
    EXPECT_EQ(test_support::fileContents(std::filesystem::path(folder) / "status.json"),
              "queued before");
    std::filesystem::remove_all(folder);
}

// Queued work that outlasts the bound is cut there: the end returns at the bound, counting the
// item under way and those still queued, which never start, even once the queue is free again; a
// sync the item under way makes after the cut returns without running.
TEST(ChildProcess, CutsQueuedWorkAtTheBound) {
    CHILD_PROCESS_ONLY();
    auto clock = std::make_shared<FakeClock>();
    clock->setAutoAdvance(true);
    auto serial = DispatchQueue::makeSerial("app.tolvane.test.cut");
    auto other = DispatchQueue::makeSerial("app.tolvane.test.other");
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::atomic<bool> finished{false};
    serial->async([&] {
        started = true;
        started.notify_all();
        released.wait(false);
        other->sync([] { reportIfRun("a sync after the bound"); });
        finished = true;
    });
    serial->async([] { reportIfRun("queued behind an item that outlasted the bound"); });
    serial->async([] { reportIfRun("queued behind an item that outlasted the bound"); });
    started.wait(false);
    const MonotonicTime before = clock->monotonicNow();
    EXPECT_EQ(DispatchQueue::endAllWork(2, clock), 3u);
    EXPECT_EQ(clock->monotonicNow() - before, secondsToMonotonic(2));
    released = true;
    released.notify_all();
    serial.reset();  // joins its thread once the item under way is done
    other.reset();
    EXPECT_TRUE(finished);
}

TEST(ProcessEndTest, QueuedWorkThatOutlastsTheBoundIsCutThere) {
    const auto outcome = runChildProcessForOutcome("CutsQueuedWorkAtTheBound");
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.status;
    EXPECT_EQ(outcome.status, 0) << outcome.errorOutput;
    EXPECT_EQ(outcome.errorOutput.find(kDroppedItemRan), std::string::npos) << outcome.errorOutput;
}

// An item that never finishes holds the end only for the bound, and is counted.
TEST(ChildProcess, EndsItsWorkWithAnItemThatHangs) {
    CHILD_PROCESS_ONLY();
    auto clock = std::make_shared<FakeClock>();
    clock->setAutoAdvance(true);
    std::atomic<bool> started{false};
    static std::atomic<bool> never{false};
    DispatchQueue::global(QoS::background)->async([&started] {
        started = true;
        started.notify_all();
        never.wait(false);
    });
    started.wait(false);
    const MonotonicTime before = clock->monotonicNow();
    EXPECT_EQ(DispatchQueue::endAllWork(2, clock), 1u);
    EXPECT_EQ(clock->monotonicNow() - before, secondsToMonotonic(2));
}

TEST(ProcessEndTest, AnItemThatHangsHoldsTheEndOnlyForTheBound) {
    const auto outcome = runChildProcessForOutcome("EndsItsWorkWithAnItemThatHangs");
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.status;
    EXPECT_EQ(outcome.status, 0) << outcome.errorOutput;
}

// A fake clock that counts the waits set on it, for the end's waits across copies of the work.
class CountingClock : public FakeClock {
  public:
    TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override {
        TimerId id = FakeClock::schedule(deadline, std::move(fire));
        {
            std::lock_guard lock(mutex);
            ++scheduled;
        }
        changed.notify_all();
        return id;
    }
    // True once `count` waits are set (bounded: a broken end fails instead of hanging).
    bool waitForSchedules(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return scheduled >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int scheduled = 0;
};

// The host's work and a plug-in's (another copy of the queues, with work of its own that hangs)
// end from the same moment within one bound: both waits are set before the clock moves, and once
// the bound has passed both have ended, the items still under way counted together.
TEST(ChildProcess, EndsItsWorkAndAPlugInsTogether) {
    CHILD_PROCESS_ONLY();
    auto clock = std::make_shared<CountingClock>();
    std::atomic<bool> started{false};
    static std::atomic<bool> never{false};
    DispatchQueue::global(QoS::background)->async([&started] {
        started = true;
        started.notify_all();
        never.wait(false);
    });
    started.wait(false);
    // What the end holds stays registered until the process ends, and the child's own end runs
    // it once more: it holds nothing of this test's frame, and once the test is over it holds
    // that end up no longer (the fake clock would never let it go).
    static std::atomic<bool> testOver{false};
    struct TestOver {
        ~TestOver() { testOver = true; }
    } markOverOnReturn;
    static std::atomic<double> given{-1};
    ProcessEnd::addWorkEnd([clock](double seconds) -> size_t {
        if (testOver) return 0;
        given = seconds;
        // The plug-in's copy: one item that hangs, held for its bound.
        sleepFor(seconds, nullptr, clock);
        return 1;
    });
    static std::atomic<bool> actionRan{false};
    ProcessEnd::addEndAction([] { actionRan = true; });
    const MonotonicTime before = clock->monotonicNow();
    auto ended = std::async(std::launch::async, [&] { return ProcessEnd::endWork(2, clock); });
    ASSERT_TRUE(clock->waitForSchedules(2)) << "the plug-in's work did not end with the host's";
    EXPECT_FALSE(actionRan) << "end actions run once the work has ended";
    clock->advance(2);
    EXPECT_EQ(ended.get(), 2u);
    EXPECT_EQ(given, 2);
    EXPECT_TRUE(actionRan);
    EXPECT_EQ(clock->monotonicNow() - before, secondsToMonotonic(2));
}

TEST(ProcessEndTest, APlugInsWorkEndsWithTheHostsWithinTheSameBound) {
    const auto outcome = runChildProcessForOutcome("EndsItsWorkAndAPlugInsTogether");
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.status;
    EXPECT_EQ(outcome.status, 0) << outcome.errorOutput;
}

}  // namespace
}  // namespace tolvane

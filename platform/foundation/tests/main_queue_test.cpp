/*
 * Exercises a process-wide queue whose items wait until some thread calls drain, which runs them
 * on that thread and returns how many ran. The test thread plays the main thread and counts as
 * such only while it is draining. Because the queue outlives a single test, the fixture empties it
 * before and after.
 */
#include "platform/foundation/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

class MainQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::drain(); }
    void TearDown() override {
        // The waker may refer to a counter on the finished test's stack, so it is removed before
        // draining, when an item could still queue more work.
        MainQueue::setWaker(nullptr);
        MainQueue::drain();
    }
};

TEST_F(MainQueueTest, RunsNothingUntilDrainedThenEverythingInOrder) {
    std::vector<int> order;
    MainQueue::queue()->async([&] { order.push_back(1); });
    MainQueue::queue()->async([&] {
        order.push_back(2);
        // Added while draining: runs in the same drain, after what was already queued.
        MainQueue::queue()->async([&] { order.push_back(4); });
    });
    MainQueue::queue()->async([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    // Three items were queued from here and one by the second item, so the count is 4.
    EXPECT_EQ(MainQueue::drain(), 4u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(MainQueue::drain(), 0u);
}

TEST_F(MainQueueTest, ANestedDrainDoesNotRunItemsOutOfOrder) {
    std::vector<int> order;
    MainQueue::queue()->async([&] {
        order.push_back(1);
        EXPECT_TRUE(MainQueue::isMainThread());
        // The inner call returns 0 and leaves the second item to the outer drain, so no item
        // starts before the one ahead of it has finished.
        EXPECT_EQ(MainQueue::drain(), 0u);
    });
    MainQueue::queue()->async([&] { order.push_back(2); });
    MainQueue::drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(MainQueue::isMainThread());
}

TEST_F(MainQueueTest, WakerIsCalledOncePerEmptyToPendingChange) {
    std::atomic<int> wakes{0};
    MainQueue::setWaker([&] { ++wakes; });
    MainQueue::queue()->async([] {});
    MainQueue::queue()->async([] {});
    // The second item found the queue already pending, so it caused no further wake.
    EXPECT_EQ(wakes.load(), 1);
    MainQueue::drain();
    MainQueue::queue()->async([] {});
    EXPECT_EQ(wakes.load(), 2);
}

TEST_F(MainQueueTest, SyncFromAnotherThreadWaitsForTheDrainAndSyncOnMainRunsAtOnce) {
    std::atomic<bool> ran{false};
    // The worker blocks in sync until this thread drains, so the loop has to come before the join;
    // joining first would deadlock. Drain returns 0 until the worker has queued its item.
    std::thread worker([&] { MainQueue::queue()->sync([&] { ran = true; }); });
    while (MainQueue::drain() == 0) std::this_thread::yield();
    worker.join();
    EXPECT_TRUE(ran.load());

    bool inner = false;
    // Waiting for a later drain from inside this one could never end, so sync runs its item in
    // place.
    MainQueue::queue()->async([&] { MainQueue::queue()->sync([&] { inner = true; }); });
    MainQueue::drain();
    EXPECT_TRUE(inner);
}

TEST_F(MainQueueTest, AThrowingItemDoesNotStopTheDrain) {
    bool after = false;
    MainQueue::queue()->async([] { throw std::runtime_error("boom"); });
    MainQueue::queue()->async([&] { after = true; });
    // The item that threw is counted too, and its exception does not leave drain.
    EXPECT_EQ(MainQueue::drain(), 2u);
    EXPECT_TRUE(after);
}

}  // namespace
}  // namespace tolvane

// An object lent to code on other threads is taken back only once no call into it is under way,
// and no call reaches it after: the owner may destroy it as soon as takeBack() returns.
#include "platform/foundation/lent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

// Stands for the host's manager: records what reached it, in order, with the moment its owner took
// it back.
struct Manager {
    std::mutex mutex;
    std::vector<std::string> events;
    void record(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
};

TEST(LentTest, UsesReachTheObjectOnlyWhileItIsLent) {
    Manager manager;
    Lent<Manager> lent(&manager);
    EXPECT_TRUE(lent.lent());
    EXPECT_TRUE(lent.use([](Manager& m) { m.record("first"); }));
    EXPECT_EQ(lent.takeBack(), 0u);
    EXPECT_FALSE(lent.lent());
    EXPECT_FALSE(lent.use([](Manager& m) { m.record("after"); }));
    EXPECT_EQ(manager.events, std::vector<std::string>{"first"});

    Lent<Manager> none(nullptr);
    EXPECT_FALSE(none.use([](Manager&) { ADD_FAILURE() << "nothing was lent"; }));
}

// A call under way on another thread when the owner takes the object back finishes first; one that
// comes while the owner waits is refused.
TEST(LentTest, TakingBackWaitsForTheCallsUnderWayAndRefusesLaterOnes) {
    Manager manager;
    Lent<Manager> lent(&manager);
    std::promise<void> entered, release, waiting;
    std::thread caller([&] {
        lent.use([&](Manager& m) {
            entered.set_value();
            release.get_future().wait();
            m.record("call finished");
        });
    });
    entered.get_future().wait();
    std::atomic<bool> tookBack{false};
    size_t waitedFor = 0;
    std::thread owner([&] {
        waitedFor = lent.takeBack([&](size_t underWay) {
            manager.record("owner waits for " + std::to_string(underWay));
            waiting.set_value();
        });
        manager.record("taken back");
        tookBack = true;
    });
    waiting.get_future().wait();
    EXPECT_FALSE(tookBack);
    EXPECT_FALSE(lent.use([](Manager& m) { m.record("a later call"); }));
    release.set_value();
    owner.join();
    caller.join();
    EXPECT_EQ(waitedFor, 1u);
    EXPECT_EQ(manager.events,
              (std::vector<std::string>{"owner waits for 1", "call finished", "taken back"}));
}

// A call into the object that takes it back itself (on the same thread) does not wait for itself.
TEST(LentTest, ACallThatTakesTheObjectBackItselfDoesNotWaitForItself) {
    Manager manager;
    Lent<Manager> lent(&manager);
    size_t waitedFor = 99;
    EXPECT_TRUE(lent.use([&](Manager&) { waitedFor = lent.takeBack(); }));
    EXPECT_EQ(waitedFor, 0u);
    EXPECT_FALSE(lent.lent());
}

}  // namespace
}  // namespace tolvane

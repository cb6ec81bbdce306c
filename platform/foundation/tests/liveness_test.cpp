#include "platform/foundation/liveness.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {
namespace {

// An owner as the application writes one. What its callbacks receive goes to a log that outlives
// it, so a callback that runs after the owner is gone shows in the log.
struct Owner {
    explicit Owner(std::vector<std::string>& log) : log(log) {}
    std::vector<std::string>& log;
    Liveness liveness;

    std::function<void(const std::string&)> receiver() {
        return liveness.guard([this](const std::string& text) { log.push_back(text); });
    }
};

TEST(Liveness, ACallbackRunsWhileItsOwnerLivesAndNotAfter) {
    std::vector<std::string> log;
    std::function<void(const std::string&)> callback;
    std::optional<Liveness::Token> token;
    {
        Owner owner(log);
        callback = owner.receiver();
        token = owner.liveness.token();
        callback("first");
        EXPECT_TRUE(token->alive());
    }
    callback("second");  // would read the owner's freed memory
    EXPECT_FALSE(token->alive()) << "the token outlives its owner";
    EXPECT_FALSE(*token);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST(Liveness, EndMakesEveryTokenReadGoneBeforeTheMemberIs) {
    Liveness liveness;
    const Liveness::Token before = liveness.token();
    int runs = 0;
    auto guarded = liveness.guard([&] { ++runs; });
    guarded();
    liveness.end();
    guarded();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(before.alive());
    EXPECT_FALSE(liveness.token().alive()) << "a token taken after end() is gone as well";
}

class LivenessOnTheMainQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::drain(); }
    void TearDown() override { MainQueue::drain(); }
};

// The application's use: a timer or a worker thread hops to the main queue, where the owner lives
// and dies, and the guarded step runs there only while the owner is alive.
TEST_F(LivenessOnTheMainQueueTest, AStepQueuedFromAnotherThreadRunsOnlyWhileTheOwnerLives) {
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    auto queueFromWorker = [](std::function<void(const std::string&)> step, std::string text) {
        std::thread worker([step = std::move(step), text = std::move(text)] {
            MainQueue::queue()->async([step, text] { step(text); });
        });
        worker.join();
    };

    queueFromWorker(owner->receiver(), "while alive");
    EXPECT_TRUE(log.empty()) << "nothing runs before the main queue is drained";
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"while alive"});

    // Queued while the owner lives, run after it is gone.
    queueFromWorker(owner->receiver(), "queued before the end");
    owner.reset();
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"while alive"});
}

TEST_F(LivenessOnTheMainQueueTest, ATimerOnAFakeClockReachesTheOwnerOnlyWhileItLives) {
    std::vector<std::string> log;
    auto clock = std::make_shared<FakeClock>();
    auto owner = std::make_unique<Owner>(log);
    auto step = owner->receiver();
    clock->schedule(clock->monotonicNow() + secondsToMonotonic(1.0),
                    [step] { MainQueue::queue()->async([step] { step("tick"); }); });
    clock->advance(1.0);
    clock->schedule(clock->monotonicNow() + secondsToMonotonic(1.0),
                    [step] { MainQueue::queue()->async([step] { step("late tick"); }); });
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"tick"});
    clock->advance(1.0);
    owner.reset();
    EXPECT_EQ(MainQueue::drain(), 1u);  // the late tick arrives after its owner went
    EXPECT_EQ(log, std::vector<std::string>{"tick"});
}

}  // namespace
}  // namespace tolvane

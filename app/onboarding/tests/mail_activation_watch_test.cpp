/*
 * Tests that the watch reports the mail client coming to the front, by polling a fake client on a
 * fake clock. A report needs a change between two checks, from behind or not running to in front.
 * Each step advances one check interval and drains the main queue, so the check and its callback
 * have run before the count is read.
 */
#include "app/onboarding/mail_activation_watch.h"

#include <gtest/gtest.h>

#include "platform/foundation/main_queue.h"

namespace tolvane {
namespace {

class FrontmostMailClient : public MailLink::MailClient {
  public:
    bool running = true;
    bool frontmost = false;
    std::optional<mail_client::InstanceProtocol::Info> info() const override {
        // No info means not running. `frontmost` keeps its value meanwhile, so turning `running`
        // back on is a start straight to the front.
        if (!running) return std::nullopt;
        mail_client::InstanceProtocol::Info info;
        info.identifier = MailLink::mailIdentifier;
        info.frontmost = frontmost;
        return info;
    }
    QuitAnswer quit() override { return QuitAnswer::accepted; }
    bool launch(const std::vector<std::string>&) override { return true; }
    bool open(const std::vector<std::string>&) override { return true; }
};

TEST(MailActivationWatchTest, CallsBackWhenTheMailClientComesToTheFront) {
    MainQueue::drain();
    auto clock = std::make_shared<FakeClock>();
    auto client = std::make_shared<FrontmostMailClient>();
    client->frontmost = true;  // already in front when watching starts: not an activation
    int activations = 0;
    auto watch = std::make_unique<MailActivationWatch>(client, clock, [&] { ++activations; });
    auto step = [&] {
        clock->advance(MailActivationWatch::checkInterval);
        MainQueue::drain();
    };
    step();
    EXPECT_EQ(activations, 0);
    client->frontmost = false;
    step();
    client->frontmost = true;
    step();
    step();
    EXPECT_EQ(activations, 1) << "once per change";
    client->running = false;
    step();
    client->running = true;
    step();
    EXPECT_EQ(activations, 2) << "started again in front";

    // The client goes behind and comes forward again, which would count if a timer or a queued
    // callback had outlived the watch.
    watch.reset();
    client->frontmost = false;
    clock->advance(1);
    client->frontmost = true;
    clock->advance(1);
    MainQueue::drain();
    EXPECT_EQ(activations, 2) << "nothing once the watch is gone";
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

}  // namespace
}  // namespace tolvane

/*
 * Covers the shared empty security information, the decoded message's constructor and the
 * load-once rule of the view controller. Each test builds its own objects; the process-wide empty
 * instance is what the first two have in common.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mailkit/decoded_message.h"
#include "platform/mailkit/extension_view_controller.h"
#include "platform/mailkit/message_security_information.h"

namespace tolvane {
namespace {

using mailkit::DecodedMessage;
using mailkit::DecodedMessageBanner;
using mailkit::MessageSecurityInformation;

TEST(MessageSecurityInformationTest, EmptyIsOneInstanceForEveryThread) {
    const MessageSecurityInformation* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // `i` is captured by value because the loop goes on changing it. Each thread writes its
        // own slot, so no lock is needed.
        threads.emplace_back([&seen, i] { seen[i] = MessageSecurityInformation::empty().get(); });
    }
    // Joining first makes the threads' writes visible to the reads below.
    for (auto& thread : threads) thread.join();
    for (const auto* information : seen) EXPECT_EQ(information, seen[0]);
    EXPECT_TRUE(seen[0]->signers().empty());
    EXPECT_FALSE(seen[0]->isEncrypted());
    EXPECT_FALSE(seen[0]->signingError());
    EXPECT_FALSE(seen[0]->encryptionError());
}

TEST(DecodedMessageTest, KeepsWhatItWasGivenAndFillsInMissingSecurityInformation) {
    DecodedMessage message({'a', 'b'}, nullptr, mailkit::Data{'{', '}'},
                           DecodedMessageBanner{"Translated from Spanish", "Options", false});
    EXPECT_EQ(message.rawData(), (mailkit::Data{'a', 'b'}));
    // Comparing shared_ptrs compares addresses, so a separate instance with equal contents would
    // fail.
    EXPECT_EQ(message.securityInformation(), MessageSecurityInformation::empty());
    ASSERT_TRUE(message.context());
    EXPECT_EQ(*message.context(), (mailkit::Data{'{', '}'}));
    ASSERT_TRUE(message.banner());
    EXPECT_EQ(message.banner()->title, "Translated from Spanish");
    EXPECT_EQ(message.banner()->primaryActionTitle, "Options");
    EXPECT_FALSE(message.banner()->dismissable);
}

// Counts the builds and sets a size in loadView(), which makes both the number and the moment of
// loading visible.
class CountingController : public mailkit::ExtensionViewController {
  public:
    int loads = 0;

  protected:
    void loadView() override {
        ++loads;
        setPreferredContentSize(QSize(480, 80));
    }
};

// The controller is a QWidget, so a QApplication must exist before this test runs.
TEST(ExtensionViewControllerTest, LoadsItsViewOnce) {
    CountingController controller;
    EXPECT_FALSE(controller.isViewLoaded());
    // A default QSize is -1 by -1, which isEmpty() reports as empty.
    EXPECT_TRUE(controller.preferredContentSize().isEmpty());
    controller.loadViewIfNeeded();
    controller.loadViewIfNeeded();
    EXPECT_EQ(controller.loads, 1);
    EXPECT_TRUE(controller.isViewLoaded());
    EXPECT_EQ(controller.preferredContentSize(), QSize(480, 80));
}

}  // namespace
}  // namespace tolvane

#include <gtest/gtest.h>

#include "app/onboarding/onboarding_model.h"
#include "app/setup/mail_setup_panel.h"
#include "app/setup/tests/fake_mail_client.h"
#include "app/shell/tests/tolvane_app_fixture.h"

namespace tolvane {
namespace {

class OnboardingWiringTest : public TolvaneAppFixture {
  protected:
    std::shared_ptr<test_support::FakeMailClient> fakeMail =
        std::make_shared<test_support::FakeMailClient>();
};

TEST_F(OnboardingWiringTest, OpeningMailStartsTheClientAndShowsThePanelBesideIt) {
    fakeMail->running = false;
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    ASSERT_TRUE(onboarding.isActive());
    ASSERT_EQ(onboarding.mainWindow(), groupWindows().front()) << "the group's window is main";

    onboarding.advance(OnboardingState::Step::languages);
    onboarding.advance(OnboardingState::Step::mail);
    onboarding.openMail();
    settle();
    EXPECT_EQ(fakeMail->launches.size(), 1u) << "not running: started";
    EXPECT_TRUE(onboarding.mailIsRunning());
    EXPECT_TRUE(app->mailSetupPanel().isShown());
    EXPECT_EQ(onboarding.mainWindow(), groupWindows().front()) << "the panel is passed over";

    // Running now: opening again asks it to come forward rather than starting a second one.
    onboarding.openMail();
    EXPECT_EQ(fakeMail->launches.size(), 1u);
    EXPECT_EQ(fakeMail->opens.size(), 2u);

    onboarding.finish(false);
    settle();
    EXPECT_FALSE(app->mailSetupPanel().isShown()) << "finishing closes the panel";
    EXPECT_FALSE(onboarding.isPolling());
}

// A null mail client means the real one beside the bundle, so "no mail client" is one that cannot
// be started (not installed).
TEST_F(OnboardingWiringTest, AMailClientThatCannotStartLeavesTheStepsShown) {
    fakeMail->running = false;
    fakeMail->launchWorks = false;
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    onboarding.restartMail();
    settle();
    EXPECT_FALSE(onboarding.mailIsRunning());
    EXPECT_TRUE(app->mailSetupPanel().isShown()) << "the steps are shown all the same";
    onboarding.finish(true);
    settle();
}

}  // namespace
}  // namespace tolvane

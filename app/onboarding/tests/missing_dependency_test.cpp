#include <gtest/gtest.h>

#include "app/onboarding/mail_activation_watch.h"
#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/sample_email_card.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// Built without a clock, each object stops the program and names what was missing, instead of
// running quietly on the process's real clock.
TEST(OnboardingMissingDependencyDeathTest, AnObjectBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::ensureOffscreenApplication();
    EXPECT_DEATH(OnboardingModel(OnboardingModel::Services{}),
                 "Missing dependency: OnboardingModel::Services::clock");
    EXPECT_DEATH(MailActivationWatch(nullptr, nullptr, [] {}),
                 "Missing dependency: MailActivationWatch clock");
    EXPECT_DEATH(SampleEmailCard("es", "en", nullptr), "Missing dependency: SampleEmailCard clock");
}

}  // namespace
}  // namespace tolvane

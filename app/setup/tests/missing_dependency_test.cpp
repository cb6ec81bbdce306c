#include <gtest/gtest.h>

#include "app/setup/mail_setup_panel.h"
#include "app/setup/setup_test.h"
#include "platform/appkit/application.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// Built without a clock, each object stops the program and names what was missing, instead of
// running quietly on the process's real clock.
TEST(SetupMissingDependencyDeathTest, AnObjectBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::ensureOffscreenApplication();
    EXPECT_DEATH(SetupTest(SetupTest::Services{}),
                 "Missing dependency: SetupTest::Services::clock");
    EXPECT_DEATH(
        {
            Application application;
            MailSetupPanel panel(application, MailSetupPanel::Services{});
        },
        "Missing dependency: MailSetupPanel::Services::clock");
}

}  // namespace
}  // namespace tolvane

#include <gtest/gtest.h>

#include "platform/updates/standard_updater_controller.h"

namespace tolvane {
namespace {

// Built without a clock, the controller stops the program and names what was missing, instead of
// scheduling its checks on the process's real clock.
TEST(UpdatesMissingDependencyDeathTest, AControllerBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(StandardUpdaterController::make(StandardUpdaterController::Dependencies{}),
                 "Missing dependency: StandardUpdaterController::Dependencies::clock");
}

}  // namespace
}  // namespace tolvane

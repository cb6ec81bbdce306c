/*
 * Checks that required() hands back the pointer it is given and ends the process with the
 * dependency's name when the pointer is null.
 */
#include "platform/foundation/required.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"

namespace tolvane {
namespace {

TEST(RequiredTest, GivesBackTheDependencyItWasGiven) {
    auto clock = std::make_shared<FakeClock>();
    EXPECT_EQ(required(std::shared_ptr<Clock>(clock), "clock").get(), clock.get());
}

TEST(RequiredDeathTest, MissingDependencyEndsTheProcessNamingIt) {
    // The threadsafe style re-executes the test binary for the death check instead of continuing
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(required(std::shared_ptr<Clock>(), "the onboarding's clock"),
                 "Missing dependency: the onboarding's clock");
}

}  // namespace
}  // namespace tolvane

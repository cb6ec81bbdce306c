/*
 * Checks how the quit modes are parsed: an empty text neither refuses nor delays, "slow" alone
 * waits 3 seconds, and an unknown word or a missing, negative or non-finite delay gives no result.
 */
#include "mail_client/quit_behaviour.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using namespace mail_client;

TEST(QuitBehaviourTest, ReadsTheTestModes) {
    EXPECT_FALSE(QuitBehaviour::parse("")->refuse);
    EXPECT_EQ(QuitBehaviour::parse("")->delaySeconds, 0);
    EXPECT_TRUE(QuitBehaviour::parse("refuse")->refuse);
    EXPECT_EQ(QuitBehaviour::parse("slow")->delaySeconds, 3.0);
    EXPECT_EQ(QuitBehaviour::parse("slow:9.9")->delaySeconds, 9.9);
    for (const char* bad : {"slow:", "slow:-1", "slow:nan", "slow:inf", "sometimes"}) {
        EXPECT_FALSE(QuitBehaviour::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace tolvane

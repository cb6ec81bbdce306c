#include "platform/security/code_signing.h"

#include <gtest/gtest.h>

#include <map>

#include "build_config.h"

namespace tolvane {
namespace {

// A copy is signed by the channel it was built for; a local build is unsigned.
const std::map<std::string, std::optional<std::string>> kSummaries = {
    {"local", std::nullopt},
    {"appStore", "Apple Mac OS Application Signing"},
    {"testFlight", "TestFlight Beta Distribution"},
    {"direct", "Developer ID Application: Tolvane (Q7R2ZK5T9W)"},
};

TEST(CodeSigningTest, SummaryFollowsTheBuildChannel) {
    auto channel = kSummaries.find(TOLVANE_CHANNEL);
    ASSERT_NE(channel, kSummaries.end()) << "unknown channel " << TOLVANE_CHANNEL;
    EXPECT_EQ(CodeSigning::signingCertificateSummary(), channel->second);
}

// Every channel, not only the one this test was built for.
TEST(CodeSigningTest, EachChannelHasItsOwnSummaryAndUnknownChannelsNone) {
    for (const auto& [channel, summary] : kSummaries) {
        EXPECT_EQ(CodeSigning::summaryForChannel(channel), summary) << channel;
    }
    for (const char* unknown : {"", "AppStore", "appStore ", "beta"}) {
        EXPECT_EQ(CodeSigning::summaryForChannel(unknown), std::nullopt) << unknown;
    }
}

}  // namespace
}  // namespace tolvane

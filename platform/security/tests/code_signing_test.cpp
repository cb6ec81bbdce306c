#include "platform/security/code_signing.h"

#include <gtest/gtest.h>

#include <map>

#include "build_config.h"

namespace tolvane {
namespace {

// A copy is signed by the channel it was built for; a local build is unsigned.
TEST(CodeSigningTest, SummaryFollowsTheBuildChannel) {
    const std::map<std::string, std::optional<std::string>> expected = {
        {"local", std::nullopt},
        {"appStore", "Apple Mac OS Application Signing"},
        {"testFlight", "TestFlight Beta Distribution"},
        {"direct", "Developer ID Application: Tolvane (Q7R2ZK5T9W)"},
    };
    auto channel = expected.find(TOLVANE_CHANNEL);
    ASSERT_NE(channel, expected.end()) << "unknown channel " << TOLVANE_CHANNEL;
    EXPECT_EQ(CodeSigning::signingCertificateSummary(), channel->second);
    // Asking twice gives the same answer.
    EXPECT_EQ(CodeSigning::signingCertificateSummary(), CodeSigning::signingCertificateSummary());
}

}  // namespace
}  // namespace tolvane

/*
 * Checks how a signing certificate's summary selects a distribution channel, how channels convert
 * to and from raw values, and how the version and summary texts are put together. Most checks use
 * fixed inputs; the last test also compares with the values in build_config.h, so what it expects
 * changes with the build.
 */
#include "shared/app_info.h"

#include <gtest/gtest.h>

#include <string_view>

#include "build_config.h"

namespace tolvane {
namespace {

using Channel = AppInfo::Channel;

TEST(AppInfoTest, ChannelFromTheCertificateSummary) {
    struct Case {
        std::optional<std::string> summary;
        Channel expected;
    };
    // Case and trailing spaces count, yet "Developer ID Application" matches with or without a
    // name after it. The remaining summaries, and no summary at all, give local.
    const Case cases[] = {
        {"Apple Mac OS Application Signing", Channel::appStore},
        {"TestFlight Beta Distribution", Channel::testFlight},
        {"Developer ID Application: Jane Doe (AB12CD34EF)", Channel::direct},
        {"Developer ID Application", Channel::direct},
        {"Apple Mac OS Application Signing ", Channel::local},
        {"apple mac os application signing", Channel::local},
        {"Apple Development: Jane Doe (AB12CD34EF)", Channel::local},
        {std::nullopt, Channel::local},
    };
    for (const auto& c : cases) EXPECT_EQ(AppInfo::channelForCertificate(c.summary), c.expected);
}

TEST(AppInfoTest, RawValuesAndDisplayNames) {
    EXPECT_EQ(AppInfo::channelFromRawValue("appStore"), Channel::appStore);
    EXPECT_EQ(AppInfo::channelFromRawValue("AppStore"), std::nullopt);
    EXPECT_EQ(AppInfo::channelFromRawValue("appStore "), std::nullopt);
    // Each channel's raw value must parse back to the same channel.
    for (Channel c : {Channel::local, Channel::testFlight, Channel::appStore, Channel::direct})
        EXPECT_EQ(AppInfo::channelFromRawValue(AppInfo::rawValue(c)), c);
    EXPECT_EQ(AppInfo::displayName(Channel::appStore), "App Store");
    EXPECT_EQ(AppInfo::displayName(Channel::local), "Local build");
    EXPECT_EQ(AppInfo::displayName(Channel::direct), "tolvane.app download");
}

TEST(AppInfoTest, VersionTextAndSummaryOfThisBuild) {
    EXPECT_EQ(AppInfo::versionText(std::nullopt, "34"), "? (34)");
    EXPECT_EQ(AppInfo::versionText("1.2", "34"), "1.2 (34)");
    EXPECT_EQ(AppInfo::summaryLine(AppInfo::versionText("1.2", "34"), Channel::appStore),
              "Tolvane 1.2 (34), App Store");
    // This build's values come from its bundle, which the build fills in from its options.
    EXPECT_EQ(AppInfo::versionString(), TOLVANE_VERSION " (" TOLVANE_BUILD_NUMBER ")");
    // The summary without arguments uses the build's own channel, so "Local build" is expected of
    // local builds alone.
    if (std::string_view(TOLVANE_CHANNEL) != "local") GTEST_SKIP() << "not a local build";
    EXPECT_EQ(AppInfo::summaryLine(),
              "Tolvane " TOLVANE_VERSION " (" TOLVANE_BUILD_NUMBER "), Local build");
}

}  // namespace
}  // namespace tolvane

/*
 * Tests the two pure steps that come before any routing: picking the program's links and the login
 * mark out of the command line, and turning one link into a route. Neither needs an application or
 * a window, so the cases are plain tables of input and expected result.
 */
#include "app/shell/deep_link.h"

#include <gtest/gtest.h>

#include "app/shell/launch_arguments.h"

namespace tolvane {
namespace {

TEST(DeepLinkTest, ParsesTheSettingsLinkAndItsDownloadItem) {
    using Route = DeepLink::Route;
    // A route says whether the link is for the settings window and, separately, which download it
    // asks for. An unusable download value empties only the second part.
    const Route settings{true, std::nullopt};
    const Route ignored{false, std::nullopt};
    struct Case {
        std::string url;
        Route route;
    };
    // Scheme and host ignore case, while the item's name and value do not. Further path parts are
    // ignored, and escapes are decoded before the comparison: %74 is "t", so p%74 becomes "pt".
    // Without the two slashes there is no host, and the link is ignored.
    const Case cases[] = {
        {"tolvane://settings", settings},
        {"TOLVANE://SETTINGS", settings},
        {"Tolvane://Settings?download=es", Route{true, "es"}},
        {"tolvane://settings/some/path?download=es", Route{true, "es"}},
        {"tolvane://settings?download=es&download=fr", Route{true, "es"}},
        {"tolvane://settings?download=xx&download=fr", settings},  // the first item counts
        {"tolvane://settings?Download=es", settings},              // the name is case-sensitive
        {"tolvane://settings?download=", settings},
        {"tolvane://settings?download", settings},
        {"tolvane://settings?download=ES", settings},           // the value is compared exactly
        {"tolvane://settings?download=no", Route{true, "no"}},  // alias kept as written
        {"tolvane://settings?download=zz", settings},
        {"tolvane://settings?download=p%74", Route{true, "pt"}},
        {"tolvane://settings?other=1&download=fr", Route{true, "fr"}},
        {"tolvane://other", ignored},
        {"tolvane:settings", ignored},
        {"tolvane://", ignored},
        {"https://settings?download=es", ignored},
        {"settings", ignored},
        {"", ignored},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeepLink::parse(c.url), c.route) << c.url;
    }
}

TEST(LaunchArgumentsTest, KeepsOwnLinksAndTheLoginMark) {
    auto launch = LaunchArguments::parse(std::vector<std::string>{
        "--launched-at-login", "TOLVANE://settings", "https://example.com", "tolvane:x"});
    // Links are chosen by scheme alone, in any case and in their original order. That is why
    // "tolvane:x" is kept here, although parsing would not route a link without a host.
    EXPECT_TRUE(launch.loginMark);
    EXPECT_EQ(launch.urls, (std::vector<std::string>{"TOLVANE://settings", "tolvane:x"}));
    EXPECT_FALSE(LaunchArguments::parse(std::vector<std::string>{}).loginMark);
}

}  // namespace
}  // namespace tolvane

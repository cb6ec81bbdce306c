#include "extension/options/options_links.h"

#include <gtest/gtest.h>

#include "platform/appkit/testing/recording_workspace.h"
#include "platform/foundation/bundle.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

TEST(OptionsLinksTest, OpensSettingsAndTheDownloadOfATranslatableCode) {
    const auto codes = TranslationSettings::translatableLanguages("en");
    ASSERT_FALSE(codes.empty());
    test_support::RecordingWorkspace workspace;
    EXPECT_TRUE(OptionsLinks::openSettings(workspace));
    EXPECT_TRUE(OptionsLinks::openSettings(workspace, codes.front(), "en"));
    ASSERT_EQ(workspace.openedURLs.size(), 2u);
    EXPECT_EQ(workspace.openedURLs[0], "tolvane://settings");
    EXPECT_EQ(workspace.openedURLs[1], "tolvane://settings?download=" + codes.front());
}

// From a build tree no program is registered for tolvane: links; the bundle's own application is
// started with the link instead, and a desktop that knows a handler gets the link.
TEST(OptionsLinksTest, WithoutAHandlerTheBundlesApplicationIsStartedWithTheLink) {
    const auto& bundle = Bundle::application().bundlePath();
    const std::string program = (bundle / "Tolvane").string();
    test_support::RecordingWorkspace workspace;
    workspace.schemesWithoutHandler = {"tolvane"};
    workspace.installedPrograms = {program};
    EXPECT_TRUE(OptionsLinks::openSettings(workspace));
    EXPECT_TRUE(OptionsLinks::openSettings(workspace, "fr", "en"));
    using Launch = test_support::RecordingWorkspace::Launch;
    EXPECT_EQ(workspace.launches,
              (std::vector<Launch>{{program, {"tolvane://settings"}},
                                   {program, {"tolvane://settings?download=fr"}}}));
    EXPECT_TRUE(workspace.openedURLs.empty());

    // A bundle without its program leaves it to the desktop's opener.
    workspace.installedPrograms.clear();
    workspace.launches.clear();
    EXPECT_TRUE(OptionsLinks::openSettings(workspace));
    EXPECT_TRUE(workspace.launches.empty());
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{"tolvane://settings"});
}

// A download is offered only for a language that reaches the base.
TEST(OptionsLinksTest, DownloadLinksFollowTheBase) {
    using O = std::optional<std::string>;
    const std::vector<std::tuple<std::string, std::string, O>> cases = {
        {"fr", "en", "tolvane://settings?download=fr"},
        {"sv", "en", "tolvane://settings?download=sv"},  // through Icelandic
        {"sv", "es", std::nullopt},                      // would need a third leg
        {"br", "es", "tolvane://settings?download=br"},  // through French
        {"br", "en", std::nullopt},
        {"de", "en", std::nullopt},
        {"de", "es", std::nullopt},
    };
    for (const auto& [code, base, expected] : cases) {
        EXPECT_EQ(OptionsLinks::downloadURL(code, base), expected) << code << " into " << base;
    }
}

TEST(OptionsLinksTest, CodeOutsideTheTranslatableListOpensNothing) {
    test_support::RecordingWorkspace workspace;
    for (const std::string code : {"", "zz", "fr&x=1", "fr#frag", "../fr", "fr\nes", "FR "}) {
        EXPECT_FALSE(OptionsLinks::openSettings(workspace, code, "en")) << code;
        EXPECT_EQ(OptionsLinks::downloadURL(code, "en"), std::nullopt) << code;
    }
    EXPECT_TRUE(workspace.openedURLs.empty());
}

}  // namespace
}  // namespace tolvane

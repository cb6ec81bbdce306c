#include "extension/options/options_links.h"

#include <gtest/gtest.h>

#include "platform/appkit/testing/recording_workspace.h"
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

#include "extension/options/options_links.h"

#include <gtest/gtest.h>

#include "platform/appkit/testing/recording_workspace.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

TEST(OptionsLinksTest, OpensSettingsAndTheDownloadOfATranslatableCode) {
    const auto codes = TranslationSettings::translatableLanguages();
    ASSERT_FALSE(codes.empty());
    test_support::RecordingWorkspace workspace;
    EXPECT_TRUE(OptionsLinks::openSettings(workspace));
    EXPECT_TRUE(OptionsLinks::openSettings(workspace, codes.front()));
    ASSERT_EQ(workspace.openedURLs.size(), 2u);
    EXPECT_EQ(workspace.openedURLs[0], "tolvane://settings");
    EXPECT_EQ(workspace.openedURLs[1], "tolvane://settings?download=" + codes.front());
}

TEST(OptionsLinksTest, CodeOutsideTheTranslatableListOpensNothing) {
    test_support::RecordingWorkspace workspace;
    for (const std::string code : {"", "zz", "de&x=1", "de#frag", "../de", "de\nfr", "DE "}) {
        EXPECT_FALSE(OptionsLinks::openSettings(workspace, code)) << code;
        EXPECT_EQ(OptionsLinks::downloadURL(code), std::nullopt) << code;
    }
    EXPECT_TRUE(workspace.openedURLs.empty());
}

}  // namespace
}  // namespace tolvane

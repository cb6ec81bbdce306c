#include <gtest/gtest.h>

#include "app/settings/language_downloads.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// Built without a clock, the store stops the program and names what was missing, instead of
// timing its syncs on the process's real clock.
TEST(SettingsMissingDependencyDeathTest, AStoreBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::ensureOffscreenApplication();
    TranslationSettingsStore::Services services;
    services.readStorage = false;
    services.askAvailability = [](auto, bool, auto) {};
    EXPECT_DEATH(TranslationSettingsStore(nullptr, services),
                 "Missing dependency: TranslationSettingsStore::Services::clock");
}

// The download tracker times its polls and the ages of its downloads on the clock it is given,
// never on the process's real one.
TEST(SettingsMissingDependencyDeathTest, ADownloadTrackerBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::ensureOffscreenApplication();
    EXPECT_DEATH(LanguageDownloads(LanguageDownloads::Services{}),
                 "Missing dependency: LanguageDownloads::Services::clock");
}

}  // namespace
}  // namespace tolvane

#include <gtest/gtest.h>

#include <QDBusConnection>

#include "platform/packages/language_pack_preparation.h"
#include "platform/packages/language_packs.h"
#include "platform/packages/packagekit_installer.h"

namespace tolvane {
namespace {

// Whatever service the process has installed, a language-pack object built without one stops the
// program and names what was missing, instead of asking the installed service behind its caller's
// back.
TEST(PackagesMissingDependencyDeathTest, AnObjectBuiltWithoutItsServiceNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PackageKitInstaller(nullptr, QDBusConnection("not connected")),
                 "Missing dependency: PackageKitInstaller service");
    EXPECT_DEATH(LanguagePackPreparation(nullptr, nullptr, nullptr),
                 "Missing dependency: LanguagePackPreparation service");
    EXPECT_DEATH(LanguagePacks::supportedLanguages(nullptr),
                 "Missing dependency: LanguagePacks service");
    EXPECT_DEATH(LanguagePacks::status("es", "en", nullptr),
                 "Missing dependency: LanguageAvailability service");
}

}  // namespace
}  // namespace tolvane

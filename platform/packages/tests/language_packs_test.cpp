/*
 * Checks what is derived from the engine's route table: the package for a language pair, the base
 * languages on offer and whether a pair is installed. The table checks use the real Apertium
 * service and the status checks a scripted fake. Nothing here needs a bus or an installer.
 */
#include "platform/packages/language_packs.h"

#include <gtest/gtest.h>

#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace {

TEST(LanguagePacksTest, PackagesComeOnlyFromTheEnginesRoutes) {
    ApertiumTranslationService engine;
    using O = std::optional<std::string>;
    // Both directions of a pair share one package, and a region is ignored with either separator:
    // es-MX to en_GB gives the same result as es to en. A package name or stray shell text in
    // place of a language finds no route.
    const std::vector<std::tuple<std::string, std::string, O>> cases = {
        {"es", "en", "apertium-eng-spa"},
        {"en", "es", "apertium-eng-spa"},
        {"es-MX", "en_GB", "apertium-eng-spa"},
        {"fr", "es", "apertium-fr-es"},
        {"sv", "da", "apertium-swe-dan"},
        {"de", "en", std::nullopt},
        {"es", "es", std::nullopt},
        {"apertium-eng-spa", "en", std::nullopt},
        {"es;rm -rf", "en", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& [source, target, expected] : cases) {
        const auto legs = engine.route(source, target);
        // Only a route of exactly one leg names a package here; an empty route, or one through a
        // third language, counts as none.
        const O package = legs.size() == 1 ? O(legs.front().package) : std::nullopt;
        EXPECT_EQ(package, expected) << source << "-" << target;
        // Each package a route names must also pass the engine's own package check.
        if (package) {
            EXPECT_TRUE(engine.isLanguagePack(*package));
        }
    }
}

// Base languages: the table's languages that something translates into. Breton and Basque are
// only translated from (br-fr, eu-en and eu-es have one direction), as is Romanian (ro-es).
TEST(LanguagePacksTest, SupportedLanguagesAreTheTablesTargetsEachOnce) {
    // The comparison is exact and ordered, so a new target language in the table has to be added
    // here at its sorted place.
    EXPECT_EQ(LanguagePacks::supportedLanguages(std::make_shared<ApertiumTranslationService>()),
              (std::vector<std::string>{"af", "an", "ast", "be",  "bg", "bs", "ca",  "da", "en",
                                        "eo", "es", "fr",  "frp", "gl", "hi", "hr",  "id", "is",
                                        "it", "mk", "ms",  "nb",  "nl", "nn", "oc",  "pl", "pt",
                                        "ru", "sc", "sh",  "sl",  "sr", "sv", "szl", "uk", "ur"}));
}

TEST(LanguagePacksTest, InstalledFollowsTheEngine) {
    auto service = std::make_shared<testing::FakeTranslationService>();
    service->setStatus("es", "en", LanguageAvailability::Status::supported);
    // Supported means the pair can be had but is not there yet, so isInstalled must stay false for
    // it.
    EXPECT_EQ(LanguagePacks::status("es", "en", service), LanguageAvailability::Status::supported);
    EXPECT_FALSE(LanguagePacks::isInstalled("es", "en", service));
    service->setStatus("es", "en", LanguageAvailability::Status::installed);
    EXPECT_TRUE(LanguagePacks::isInstalled("es", "en", service));
}

TEST(LanguagePacksTest, SupportedLanguagesAreTheGivenServices) {
    // A service that knows no language offers no base language, whatever the engine's table holds.
    EXPECT_TRUE(
        LanguagePacks::supportedLanguages(std::make_shared<testing::FakeTranslationService>())
            .empty());
    // Only a catalogue is set, with no statuses: the list depends on which routes exist, not on
    // what is installed.
    auto fake = std::make_shared<testing::FakeTranslationService>();
    fake->setCatalogue(std::make_shared<ApertiumTranslationService>());
    EXPECT_EQ(LanguagePacks::supportedLanguages(fake),
              LanguagePacks::supportedLanguages(std::make_shared<ApertiumTranslationService>()));
}

}  // namespace
}  // namespace tolvane

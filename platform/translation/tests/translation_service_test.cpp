/*
 * Tests the part of TranslationService that callers share whatever the engine: the process-wide
 * slot, and the list of packages worked out from a route and the status of its legs. The slot
 * tests replace global state, so they run in a fixture that restores it afterwards. The package
 * test takes routes from the real Apertium table but statuses from a fake, so the result does not
 * depend on what is installed on the machine. The last test asks the Apertium engine itself,
 * through lookups in its table.
 */
#include "platform/translation/translation_service.h"

#include <gtest/gtest.h>

#include "platform/translation/apertium_catalogue.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace {

using Status = LanguageAvailability::Status;
using testing::FakeTranslationService;

// Puts back the service the test program started with.
class SharedServiceTest : public ::testing::Test {
  protected:
    void TearDown() override { TranslationService::setShared(installed_); }

  private:
    // Initialised when the fixture is constructed, so it is read before the test body replaces the
    // service. If none was installed, this is the fallback object, and TearDown then puts that
    // object into the slot.
    std::shared_ptr<TranslationService> installed_ = TranslationService::shared();
};

TEST_F(SharedServiceTest, WithoutAnEngineTheSharedServiceKnowsNothingAndTranslatesNothing) {
    TranslationService::setShared(nullptr);
    auto service = TranslationService::shared();
    // Even with an empty slot the pointer is not null, so callers can use it without a check.
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->languages().empty());
    EXPECT_TRUE(service->sourcesReaching("en").empty());
    EXPECT_TRUE(service->baseLanguages().empty());
    EXPECT_TRUE(service->route("es", "en").empty());
    EXPECT_TRUE(service->missingPackages("es", "en").empty());
    EXPECT_FALSE(service->isLanguagePack("apertium-eng-spa"));
    EXPECT_EQ(LanguageAvailability(std::nullopt, service).status("es", "en"), Status::unsupported);
    TranslationSession session("es", "en", std::nullopt, service);
    auto result = session.translations({{"hola", "0"}});
    EXPECT_EQ(result.error, "The translation service is not available");
    EXPECT_TRUE(result.responses.empty());
}

TEST_F(SharedServiceTest, TheInstalledServiceIsTheOneEveryoneReaches) {
    auto fake = std::make_shared<FakeTranslationService>();
    TranslationService::setShared(fake);
    EXPECT_EQ(TranslationService::shared(), fake);
}

TEST(TranslationServiceTest, MissingPackagesAreTheRouteLegsNotDownloaded) {
    struct Case {
        const char* name;
        std::string source;
        Status frenchToSpanish;
        Status spanishToEnglish;
        std::vector<std::string> missing;
    };
    // The route from "fr" to "en" goes through "es", so both statuses matter. From "es" there is
    // one leg and the French status plays no part. Only `supported` counts as missing: in "first
    // leg unusable" the unsupported leg is skipped and just the second package is listed.
    const std::vector<Case> cases = {
        {"both legs missing",
         "fr",
         Status::supported,
         Status::supported,
         {"apertium-fr-es", "apertium-eng-spa"}},
        {"second leg installed", "fr", Status::supported, Status::installed, {"apertium-fr-es"}},
        {"first leg unusable", "fr", Status::unsupported, Status::supported, {"apertium-eng-spa"}},
        {"all installed", "fr", Status::installed, Status::installed, {}},
        {"direct route", "es", Status::installed, Status::supported, {"apertium-eng-spa"}},
        {"no route", "de", Status::supported, Status::supported, {}},
    };
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeTranslationService>();
        fake->setCatalogue(std::make_shared<ApertiumTranslationService>());
        // With this default, the empty result for "de" comes from having no route, not from a
        // status that hides a missing leg.
        fake->setDefaultStatus(Status::supported);
        fake->setStatus("fr", "es", c.frenchToSpanish);
        fake->setStatus("es", "en", c.spanishToEnglish);
        EXPECT_EQ(fake->missingPackages(c.source, "en"), c.missing) << c.name;
    }
    // A service without routes has nothing to install.
    FakeTranslationService bare;
    bare.setDefaultStatus(Status::supported);
    EXPECT_TRUE(bare.missingPackages("fr", "en").empty());
}

TEST(TranslationServiceTest, TheApertiumEngineAnswersFromItsTable) {
    ApertiumTranslationService engine;
    // Regions are dropped on the way in: "fr-CA" and "en-US" give legs with plain "fr" and "en".
    EXPECT_EQ(engine.route("fr-CA", "en-US"),
              (std::vector<TranslationLeg>{{"fr", "es", "apertium-fr-es"},
                                           {"es", "en", "apertium-eng-spa"}}));
    EXPECT_TRUE(engine.route("de", "en").empty());
    EXPECT_EQ(engine.sourcesReaching("en"), ApertiumCatalogue::sourcesReaching("en"));
    EXPECT_EQ(engine.languages(), ApertiumCatalogue::languages());
    EXPECT_TRUE(engine.isLanguagePack("apertium-eng-spa"));
    // The whole name has to match; a known pack name with more text behind it is refused.
    EXPECT_FALSE(engine.isLanguagePack("apertium-eng-spa;rm"));
    // Base languages are the table's own codes: "no" only selects Bokmål's rows.
    const auto bases = engine.baseLanguages();
    EXPECT_NE(std::find(bases.begin(), bases.end(), "nb"), bases.end());
    EXPECT_EQ(std::find(bases.begin(), bases.end(), "no"), bases.end());
    EXPECT_EQ(std::find(bases.begin(), bases.end(), "eu"), bases.end());
}

}  // namespace
}  // namespace tolvane

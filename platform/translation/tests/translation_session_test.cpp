#include "platform/translation/translation_session.h"

#include <gtest/gtest.h>

#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/language_availability.h"
#include "platform/translation/testing/fake_translation_service.h"
#include "platform/translation/translation_service.h"

namespace tolvane {
namespace {

using testing::FakeTranslationService;
using Status = LanguageAvailability::Status;

TEST(TranslationSessionTest, PassesTheBatchAndItsIdentifiersToTheService) {
    auto fake = std::make_shared<FakeTranslationService>();
    TranslationSession session("es", "en", TranslationSession::Strategy::lowLatency, fake);
    auto result = session.translations({{"hola", "0"}, {"mundo", std::nullopt}});
    ASSERT_TRUE(result.succeeded());
    ASSERT_EQ(result.responses.size(), 2u);
    EXPECT_EQ(result.responses[0].targetText, "HOLA");
    EXPECT_EQ(result.responses[0].clientIdentifier, "0");
    EXPECT_EQ(result.responses[1].clientIdentifier, std::nullopt);
    auto batches = fake->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].source, "es");
    EXPECT_EQ(batches[0].target, "en");
}

TEST(TranslationSessionTest, ReportsTheServiceFailure) {
    auto fake = std::make_shared<FakeTranslationService>();
    fake->setError("engine broke");
    TranslationSession session("es", "en", std::nullopt, fake);
    auto result = session.translations({{"hola", "0"}});
    EXPECT_EQ(result.error, "engine broke");
    EXPECT_TRUE(result.responses.empty());
}

TEST(LanguageAvailabilityTest, AsksTheGivenServiceWithTheStrategy) {
    auto fake = std::make_shared<FakeTranslationService>();
    fake->setStatus("es", "en", Status::installed);
    fake->setStatus("ja", "en", static_cast<Status>(42));
    LanguageAvailability availability(TranslationSession::Strategy::lowLatency, fake);
    EXPECT_EQ(availability.status("es", "en"), Status::installed);
    // A value the named ones do not cover is passed on as it came.
    EXPECT_EQ(static_cast<int>(availability.status("ja", "en")), 42);
    EXPECT_EQ(LanguageAvailability(std::nullopt, fake).status("fr", "en"), Status::unsupported);
    EXPECT_EQ(fake->statusStrategies().front(), TranslationSession::Strategy::lowLatency);
    EXPECT_EQ(fake->statusStrategies().back(), std::nullopt);
}

// Whatever service the process has installed, an object built without one is a fault in the code
// that built it, never a quiet use of the installed service.
TEST(TranslationServiceDependencyDeathTest, AMissingServiceIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TranslationService::setShared(std::make_shared<FakeTranslationService>());
    EXPECT_DEATH(LanguageAvailability(std::nullopt, nullptr),
                 "Missing dependency: LanguageAvailability service");
    EXPECT_DEATH(TranslationSession("es", "en", std::nullopt, nullptr),
                 "Missing dependency: TranslationSession service");
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());
}

}  // namespace
}  // namespace tolvane

#include "platform/translation/translation_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// A caller that gives up at its deadline cancels its batch, but an engine may go on until it
// notices; the attempt that takes the message over sends the very same batch. It waits for the
// first one to end rather than translating the same texts beside it, and then translates them.
TEST(TranslationSessionTest, TheSameBatchStillInFlightIsWaitedForNotTranslatedTwiceAtOnce) {
    auto fake = std::make_shared<FakeTranslationService>();
    fake->setHold(true);
    fake->setIgnoresCancellation(true);  // an engine busy where it does not look at the token
    const std::vector<TranslationSession::Request> batch = {{"hola", "0"}, {"mundo", "1"}};

    CancellationToken givenUp;
    TranslationSession::Result first;
    std::thread foreground([&] {
        TranslationSession session("es", "en", std::nullopt, fake);
        first = session.translations(batch, &givenUp);
    });
    EXPECT_TRUE(fake->waitForBatches(1));
    givenUp.cancel();

    TranslationSession::Result second;
    std::thread background([&] {
        TranslationSession session("es", "en", std::nullopt, fake);
        second = session.translations(batch);
    });
    EXPECT_TRUE(fake->batchesInFlight().waitForWaiting(1, std::chrono::seconds(10)));
    EXPECT_EQ(fake->batches().size(), 1u);

    fake->release();
    foreground.join();
    background.join();
    ASSERT_TRUE(second.succeeded());
    ASSERT_EQ(second.responses.size(), 2u);
    EXPECT_EQ(second.responses[1].targetText, "MUNDO");
    EXPECT_EQ(fake->batches().size(), 2u);
    EXPECT_EQ(fake->finishedBatches(), 2u);
}

TEST(TranslationSessionTest, OnlyTheSameBatchIsWaitedFor) {
    auto fake = std::make_shared<FakeTranslationService>();
    fake->setHold(true);
    std::thread held([&] {
        TranslationSession session("es", "en", std::nullopt, fake);
        session.translations({{"hola", "0"}});
    });
    EXPECT_TRUE(fake->waitForBatches(1));
    // Other texts, or the same ones between other languages, go straight to the engine.
    std::thread otherText([&] {
        TranslationSession("es", "en", std::nullopt, fake).translations({{"adiós", "0"}});
    });
    std::thread otherPair([&] {
        TranslationSession("es", "fr", std::nullopt, fake).translations({{"hola", "0"}});
    });
    EXPECT_TRUE(fake->waitForBatches(3));
    fake->release();
    held.join();
    otherText.join();
    otherPair.join();
    EXPECT_EQ(fake->finishedBatches(), 3u);
}

// Waiting for the same batch ends when the waiting caller gives up in turn.
TEST(TranslationSessionTest, AWaitForTheSameBatchEndsWithItsCancellation) {
    auto fake = std::make_shared<FakeTranslationService>();
    fake->setHold(true);
    std::thread held([&] {
        TranslationSession session("es", "en", std::nullopt, fake);
        session.translations({{"hola", "0"}});
    });
    EXPECT_TRUE(fake->waitForBatches(1));
    CancellationToken token;
    TranslationSession::Result waited;
    std::thread waiting([&] {
        TranslationSession session("es", "en", std::nullopt, fake);
        waited = session.translations({{"hola", "0"}}, &token);
    });
    EXPECT_TRUE(fake->batchesInFlight().waitForWaiting(1, std::chrono::seconds(10)));
    token.cancel();
    waiting.join();
    EXPECT_EQ(waited.error, "Translation was cancelled");
    EXPECT_EQ(fake->batches().size(), 1u);
    fake->release();
    held.join();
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

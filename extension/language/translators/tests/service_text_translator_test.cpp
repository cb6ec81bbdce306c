/*
 * Most tests here script a fake translation service, call the translator and compare the whole
 * outcome, elapsed time included. One fake clock drives both the translator's waits and the fake's
 * delays, so a test that involves waiting starts the call on another thread, waits until the
 * expected timers are set, advances the clock and then collects the result. Keeping that order
 * matters, because a timer set after the advance would count from the new time and might not fire.
 * The last tests check response identifiers directly, then run the real Apertium engine on small
 * sed pipelines written to a temporary folder.
 */
#include "extension/language/translators/service_text_translator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "extension/language/translators/tests/translation_outcome_printer.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace {

using Status = LanguageAvailability::Status;
using testing::FakeTranslationService;
using Texts = std::vector<std::string>;

// Time moves only when a test advances it, so the caller's wait and the task's work never race.
class ServiceTextTranslatorTest : public ::testing::Test {
  protected:
    // Runs the call on its own thread because it can block until the test advances the clock. The
    // lambda uses the fixture through `this`, and a future from std::async joins in its
    // destructor, so the call must be able to finish before the test ends.
    std::future<TranslationOutcome> start(Texts texts, std::string source, std::string target,
                                          double timeout) {
        return std::async(std::launch::async, [this, texts, source, target, timeout] {
            return translator_.translate(texts, source, target, timeout);
        });
    }
    // Waits (without moving time) until `count` timers are set: the caller and the task are in
    // their waits.
    void waitForTimers(size_t count) {
        while (clock_->pendingTimers() < count) std::this_thread::yield();
    }

    // A fake that joins languages as the Apertium table does ("fr" reaches "en" through "es"),
    // so that a missing pack can be traced to its leg.
    std::shared_ptr<FakeTranslationService> routedFake() {
        // Sharing the fixture's clock lets one advance move this fake's waits together with the
        // translator's.
        auto fake = std::make_shared<FakeTranslationService>(clock_);
        fake->setCatalogue(std::make_shared<ApertiumTranslationService>());
        return fake;
    }

    test_support::TemporaryHome home_;
    // Declaration order matters from here on: the fake is built from the clock, and the translator
    // from both.
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::shared_ptr<FakeTranslationService> fake_ =
        std::make_shared<FakeTranslationService>(clock_);
    // Holds the service it was built with. A test that replaces fake_ must also rebuild the
    // translator, or the calls would still go to the earlier fake.
    ServiceTextTranslator translator_{fake_, clock_};
};

TEST_F(ServiceTextTranslatorTest, AnEmptyBatchNeverContactsTheService) {
    auto outcome = translator_.translate({}, "es", "en", 3.0);
    // An empty batch counts as a success: an empty list of texts and no error. The pair status
    // stays "unknown" because nobody asked for it, and the elapsed time is 0 because the clock
    // stood still.
    EXPECT_EQ(outcome, TranslationOutcome(Texts{}, "unknown", std::nullopt, false, 0));
    EXPECT_TRUE(fake_->statusAsks().empty());
    EXPECT_TRUE(fake_->batches().empty());
}

TEST_F(ServiceTextTranslatorTest, TranslatesAnInstalledPairInOneBatch) {
    fake_->setStatus("es", "en", Status::installed);
    // Can run on the test's own thread: the fake answers without a delay, so no advance is needed
    // for the call to return.
    auto outcome = translator_.translate({"hola", "buenos dias"}, "es", "en", 3.0);
    EXPECT_EQ(outcome, TranslationOutcome(Texts{"HOLA", "BUENOS DIAS"}, "installed", std::nullopt,
                                          false, 0));
    auto batches = fake_->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].source, "es");
    EXPECT_EQ(batches[0].target, "en");
    ASSERT_EQ(batches[0].requests.size(), 2u);
    // The identifier is the text's input index written in decimal. It is what ties a response to
    // its text when the answers come back.
    EXPECT_EQ(batches[0].requests[0].clientIdentifier, "0");
    EXPECT_EQ(batches[0].requests[1].clientIdentifier, "1");
    EXPECT_EQ(fake_->statusAsks().size(), 1u);
    EXPECT_EQ(fake_->statusStrategies().front(), TranslationSession::Strategy::lowLatency);
}

TEST_F(ServiceTextTranslatorTest, APairThatIsNotInstalledIsReportedWithoutDownloading) {
    struct Case {
        std::vector<Status> answers;
        std::string pairStatus;
        bool rechecked;  // a `supported` answer is asked again after 0.3 s
    };
    // The last case casts a number that is expected to match no known status, to check that it is
    // reported as "unknown" and is not asked again.
    const std::vector<Case> cases = {
        {{Status::supported}, "supported", true},
        {{Status::unsupported}, "unsupported", false},
        {{static_cast<Status>(9)}, "unknown", false},
    };
    for (const auto& c : cases) {
        // A new fake for each case starts with empty records, so the counts of asks and batches
        // below belong to this case alone.
        auto fake = routedFake();
        fake->setStatus("es", "en", c.answers);
        fake_ = fake;
        translator_ = ServiceTextTranslator(fake, clock_);
        auto pending = start({"hola"}, "es", "en", 3.0);
        if (c.rechecked) {
            // The two timers are the caller's 3 s deadline and the pause before the recheck.
            // Advancing 0.3 s ends the pause and leaves the deadline far off, which gives the 300
            // ms expected below.
            waitForTimers(2);
            clock_->advance(0.3);
        }
        auto outcome = pending.get();
        TranslationOutcome expected(std::nullopt, c.pairStatus, "pair_not_installed", false,
                                    c.rechecked ? 300.0 : 0.0);
        // Only a pack that can be downloaded is named.
        if (c.pairStatus == "supported") expected.missingLanguage = "es";
        EXPECT_EQ(outcome, expected) << c.pairStatus;
        // One more ask learns which leg is missing.
        EXPECT_EQ(fake->statusAsks().size(), c.rechecked ? 3u : 2u);
        // The translator must stop at the status: no text is handed over for a pair that is not
        // installed.
        EXPECT_TRUE(fake->batches().empty());
    }
}

TEST_F(ServiceTextTranslatorTest, AMissingPackNamesTheLanguageOfItsLeg) {
    struct Case {
        Status firstLeg;   // fr -> es
        Status secondLeg;  // es -> en
        std::optional<std::string> missingLanguage;
    };
    // The language named is the source of the first leg that is not installed. With fr -> es
    // installed and es -> en missing it is "es"; with both missing it is "fr", the earlier leg.
    const std::vector<Case> cases = {
        {Status::installed, Status::supported, "es"},
        {Status::supported, Status::installed, "fr"},
        {Status::supported, Status::supported, "fr"},
    };
    for (const auto& c : cases) {
        auto fake = routedFake();
        // The whole pair answers `unsupported`, which is not asked again, so the call finishes
        // without an advance. The pack is still named, because the legs are asked about
        // separately.
        fake->setStatus("fr", "en", Status::unsupported);
        fake->setStatus("fr", "es", c.firstLeg);
        fake->setStatus("es", "en", c.secondLeg);
        fake_ = fake;
        translator_ = ServiceTextTranslator(fake, clock_);
        auto outcome = start({"bonjour"}, "fr", "en", 3.0).get();
        EXPECT_EQ(outcome.error, "pair_not_installed");
        EXPECT_EQ(outcome.missingLanguage, c.missingLanguage)
            << int(c.firstLeg) << int(c.secondLeg);
    }
}

TEST_F(ServiceTextTranslatorTest, AFlickeringPairIsTranslatedAfterTheShortRecheck) {
    // The answers are used in order: the first ask gets `supported`, and the recheck 0.3 s later
    // gets `installed`, so the batch goes ahead.
    fake_->setStatus("es", "en", {Status::supported, Status::installed});
    auto pending = start({"hola"}, "es", "en", 3.0);
    waitForTimers(2);
    clock_->advance(0.3);
    EXPECT_EQ(pending.get(),
              TranslationOutcome(Texts{"HOLA"}, "installed", std::nullopt, false, 300.0));
}

TEST_F(ServiceTextTranslatorTest, ATimeOutReturnsAtTheDeadlineAndEndsTheTask) {
    fake_->setStatus("es", "en", Status::installed);
    fake_->setHold(true);  // the service would answer only when released
    auto pending = start({"hola"}, "es", "en", 3.0);
    ASSERT_TRUE(fake_->waitForBatches(1));  // held in the service
    // One timer is enough here: the hold does not depend on the clock, so the caller's deadline is
    // the only wait on fake time.
    waitForTimers(1);
    clock_->advance(3.0);
    // A time-out reports the pair as "unknown" although the service had answered `installed`. The
    // elapsed time is the full budget, 3.0 s as 3000 ms.
    EXPECT_EQ(pending.get(), TranslationOutcome(std::nullopt, "unknown", "timeout", true, 3000.0));
    // The caller's cancellation reached the service: no worker is left waiting.
    EXPECT_TRUE(fake_->waitForFinishedBatches(1));
    EXPECT_EQ(fake_->cancelledBatches(), 1u);
}

TEST_F(ServiceTextTranslatorTest, AnAnswerAfterTheTimeOutChangesNothing) {
    fake_->setStatus("es", "en", Status::installed);
    fake_->setHold(true);
    fake_->setIgnoresCancellation(true);  // this service finishes its call regardless
    auto pending = start({"hola"}, "es", "en", 2.0);
    ASSERT_TRUE(fake_->waitForBatches(1));
    waitForTimers(1);
    clock_->advance(2.0);
    // Collected while the service still holds the batch, which shows that the caller returns at
    // its deadline without waiting for the service to finish.
    auto outcome = pending.get();
    fake_->release();
    // The late answer must have been produced before the outcome is compared; otherwise the check
    // could pass without testing anything.
    ASSERT_TRUE(fake_->waitForFinishedBatches(1));
    EXPECT_EQ(fake_->cancelledBatches(), 0u);
    EXPECT_EQ(outcome, TranslationOutcome(std::nullopt, "unknown", "timeout", true, 2000.0));
}

TEST_F(ServiceTextTranslatorTest, AServiceSlowerThanTheBudgetOnFakeTimeTimesOut) {
    fake_->setStatus("es", "en", Status::installed);
    fake_->setDelay(5.0);
    auto pending = start({"hola"}, "es", "en", 3.0);
    waitForTimers(2);  // the caller's deadline and the service's delay
    // Reaches the deadline at 3 s but not the service's delay at 5 s, so the time-out is the only
    // timer that can fire.
    clock_->advance(3.0);
    EXPECT_EQ(pending.get().error, "timeout");
    EXPECT_TRUE(fake_->waitForFinishedBatches(1));
    EXPECT_EQ(fake_->cancelledBatches(), 1u);  // its wait ended by the cancellation, not at +5 s
}

TEST_F(ServiceTextTranslatorTest, ResponsesArePutBackInInputOrderByTheirIdentifiers) {
    fake_->setStatus("es", "en", Status::installed);
    // The fake answers c, b, a. Placing responses by arrival would give C, B, A.
    fake_->setReverseOrder(true);
    auto outcome = translator_.translate({"a", "b", "c"}, "es", "en", 3.0);
    EXPECT_EQ(outcome.texts, (Texts{"A", "B", "C"}));
}

TEST_F(ServiceTextTranslatorTest, UnusableIdentifiersLeaveTheirTextUntranslated) {
    fake_->setStatus("es", "en", Status::installed);
    struct Case {
        std::optional<std::string> identifierOfFirst;
        std::set<size_t> dropped;
        Texts expected;
    };
    // Only the first response's identifier is replaced; the others keep "1" and "2". With three
    // texts the usable indexes are 0 to 2, so "3" is already out of range and "a" stays as it was.
    // In the "+1" case the response for index 1 is dropped as well, so nothing else competes for
    // that place: "A" lands there and index 0 keeps its source text.
    const std::vector<Case> cases = {
        {"0", {}, {"A", "B", "C"}},
        {"7", {}, {"a", "B", "C"}},
        {"3", {}, {"a", "B", "C"}},
        {"-1", {}, {"a", "B", "C"}},
        {"x1", {}, {"a", "B", "C"}},
        {"1.0", {}, {"a", "B", "C"}},
        {"", {}, {"a", "B", "C"}},
        {std::nullopt, {}, {"a", "B", "C"}},
        {"99999999999999999999999", {}, {"a", "B", "C"}},
        {"+1", {1}, {"a", "A", "C"}},  // "+1" fills index 1
        {"-0", {}, {"A", "B", "C"}},
        {"0", {2}, {"A", "B", "c"}},  // a missing response keeps its source text
    };
    for (const auto& c : cases) {
        // Both settings are written in every round, because the fake is shared by all the cases
        // and would otherwise keep those of the round before.
        fake_->setIdentifier(0, c.identifierOfFirst);
        fake_->setDroppedIndexes(c.dropped);
        auto outcome = translator_.translate({"a", "b", "c"}, "es", "en", 3.0);
        EXPECT_EQ(outcome.texts, c.expected) << c.identifierOfFirst.value_or("<none>");
        // A response that cannot be placed is not a failure: the batch still succeeds, with the
        // source text in the gap.
        EXPECT_EQ(outcome.pairStatus, "installed");
        EXPECT_FALSE(outcome.error);
    }
}

TEST_F(ServiceTextTranslatorTest, ServiceFailureKeepsThePairStatusAndTheDescription) {
    fake_->setStatus("es", "en", Status::installed);
    fake_->setError("The translation engine stopped unexpectedly");
    auto outcome = translator_.translate({"hola"}, "es", "en", 3.0);
    // The status was learnt before the batch failed, so it is kept, unlike after a time-out. The
    // service's description becomes the error text unchanged.
    EXPECT_EQ(outcome, TranslationOutcome(std::nullopt, "installed",
                                          "The translation engine stopped unexpectedly", false, 0));
}

TEST_F(ServiceTextTranslatorTest, ANorwegianBaseReachesTheServiceAsBokmal) {
    fake_->setStatus("es", "nb", Status::installed);
    auto outcome = translator_.translate({"hola"}, "es", "no", 3.0);
    EXPECT_EQ(outcome.texts, (Texts{"HOLA"}));
    ASSERT_EQ(fake_->batches().size(), 1u);
    EXPECT_EQ(fake_->batches()[0].target, "nb");
    // The status question must use the same code as the batch. Asking about "no" would query a
    // pair this test never set up.
    EXPECT_EQ(fake_->statusAsks().front(), (std::pair<std::string, std::string>{"es", "nb"}));

    // The same mapping on the source side: the status is set for "nb" while the caller passes
    // "no".
    fake_->setStatus("nb", "en", Status::installed);
    EXPECT_TRUE(translator_.translate({"hei"}, "no", "en", 3.0).texts);
}

TEST_F(ServiceTextTranslatorTest, AnalysesTheWordsOfEachTextInTheServiceForm) {
    const WordReading name{WordReading::WordClass::properNoun, false};
    fake_->setDictionary({{"Mar", {name}}});
    auto outcome = translator_.analyse({"Mar", "Saludos,"}, "es", "no", 3.0);
    // The result has one entry per input text, in input order. "Saludos," comes back as the word
    // "Saludos" without its comma, and as the dictionary lacks it, its list of readings is empty
    // rather than the word being left out.
    EXPECT_EQ(outcome.analyses, (std::vector<TextAnalysis>{{{"Mar", {name}}}, {{"Saludos", {}}}}));
    // The texts reach the service whole, punctuation included, and in a single ask.
    EXPECT_EQ(fake_->analysisAsks(), (std::vector<Texts>{{"Mar", "Saludos,"}}));
    // An empty list never reaches the service; a service without a reading answers none.
    EXPECT_EQ(translator_.analyse({}, "es", "en", 3.0).analyses, std::nullopt);
    EXPECT_EQ(fake_->analysisAsks().size(), 1u);
    auto plain = std::make_shared<FakeTranslationService>(clock_);
    ServiceTextTranslator withoutReading(plain, clock_);
    EXPECT_EQ(withoutReading.analyse({"Mar"}, "es", "en", 3.0).analyses, std::nullopt);
}

TEST_F(ServiceTextTranslatorTest, AnAnalysisSlowerThanItsTimeGivesNoneAtTheDeadline) {
    // An empty dictionary differs from none at all: the fake then still offers a reading, so the
    // call gets as far as the delay set below.
    fake_->setDictionary({});
    fake_->setAnalysisDelay(5.0);
    auto pending = std::async(std::launch::async,
                              [this] { return translator_.analyse({"Mar"}, "es", "en", 0.75); });
    waitForTimers(2);  // the caller's deadline and the service's delay
    // The budget of 0.75 s runs out before the 5 s delay, hence 750 ms below.
    clock_->advance(0.75);
    auto outcome = pending.get();
    EXPECT_EQ(outcome.analyses, std::nullopt);
    EXPECT_EQ(outcome.elapsedMs, 750.0);
}

// Passes everything to a fake service and notes the strategy each translation session asks for.
class SessionStrategyRecorder final : public TranslationService {
  public:
    explicit SessionStrategyRecorder(std::shared_ptr<FakeTranslationService> inner)
        : inner_(std::move(inner)) {}

    // Passed on without a note, since the fake already records the strategy of each status ask.
    Status status(const std::string& source, const std::string& target,
                  std::optional<Strategy> strategy) override {
        return inner_->status(source, target, strategy);
    }
    std::unique_ptr<TranslationServiceSession> makeSession(
        const std::string& source, const std::string& target,
        std::optional<Strategy> strategy) override {
        // The translator may open sessions on a task thread while the test reads the list, so both
        // sides take the lock.
        std::lock_guard lock(mutex_);
        sessions_.push_back(strategy);
        return inner_->makeSession(source, target, strategy);
    }
    std::vector<TranslationLeg> route(const std::string& source,
                                      const std::string& target) const override {
        return inner_->route(source, target);
    }
    std::vector<std::string> sourcesReaching(const std::string& target) const override {
        return inner_->sourcesReaching(target);
    }
    std::vector<std::string> languages() const override { return inner_->languages(); }
    std::vector<std::string> baseLanguages() const override { return inner_->baseLanguages(); }
    bool isLanguagePack(const std::string& package) const override {
        return inner_->isLanguagePack(package);
    }
    // Returns a copy made under the lock, so the caller can loop over it without holding the
    // mutex.
    std::vector<std::optional<Strategy>> sessions() const {
        std::lock_guard lock(mutex_);
        return sessions_;
    }

  private:
    std::shared_ptr<FakeTranslationService> inner_;
    // Mutable so that the const reader above can lock it.
    mutable std::mutex mutex_;
    std::vector<std::optional<Strategy>> sessions_;
};

TEST_F(ServiceTextTranslatorTest, TheSessionAsksForLowLatency) {
    fake_->setStatus("es", "en", Status::installed);
    // Wraps the fixture's fake, so the status set on it above also holds for this translator.
    auto recorder = std::make_shared<SessionStrategyRecorder>(fake_);
    ServiceTextTranslator translator(recorder, clock_);
    ASSERT_TRUE(translator.translate({"hola"}, "es", "en", 3.0).texts);
    // Without this check the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(recorder->sessions().empty());
    for (const auto& strategy : recorder->sessions())
        EXPECT_EQ(strategy, TranslationSession::Strategy::lowLatency);
}

TEST(ServiceTextTranslatorLanguageTest, ResponseIndexes) {
    // The count passed below is 3, so 0 to 2 are valid. A sign and leading zeros are accepted
    // ("002" gives 2, "-0" gives 0), while blanks, a hexadecimal prefix, a full-width digit and a
    // sign on its own give no index. The long numbers lie around and beyond the signed 64-bit
    // limit and must come out as no index, not wrap round to a small one.
    const std::vector<std::pair<std::optional<std::string>, std::optional<size_t>>> cases = {
        {"0", 0},
        {"2", 2},
        {"+1", 1},
        {"-0", 0},
        {"002", 2},
        {"3", {}},
        {"-1", {}},
        {"+", {}},
        {"-", {}},
        {"", {}},
        {std::nullopt, {}},
        {" 1", {}},
        {"1 ", {}},
        {"0x1", {}},
        {"１", {}},
        {"9223372036854775807", {}},
        {"9223372036854775808", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ(ServiceTextTranslator::responseIndex(identifier, 3), expected)
            << identifier.value_or("<none>");
    }
    // With the largest possible count, a value just below the signed 64-bit maximum is still
    // returned exactly, so large numbers are not refused for their length alone.
    EXPECT_EQ(ServiceTextTranslator::responseIndex("9223372036854775806", SIZE_MAX),
              9223372036854775806u);
}

// The Apertium engine reading the test's own modes folder: each file name with its pipeline.
std::shared_ptr<ApertiumTranslationService> engineWithModes(
    const test_support::TemporaryHome& home,
    const std::vector<std::pair<std::string, std::string>>& modes) {
    auto c = ApertiumTranslationService::Configuration{};
    c.modesDirectory = home.root() / "modes";
    // The mode files are written by whoever runs the tests, so the ownership requirement has to be
    // off for the engine to accept them.
    c.requireSystemOwned = false;
    std::filesystem::create_directories(c.modesDirectory);
    // Each stream is a temporary that closes at the end of its statement, so every file is
    // complete before the engine is built. The folder belongs to `home`, which must outlive the
    // engine.
    for (const auto& [file, pipeline] : modes) std::ofstream(c.modesDirectory / file) << pipeline;
    return std::make_shared<ApertiumTranslationService>(c);
}

TEST(ServiceTextTranslatorSharedTest, LanguageCodesOutsideTheEngineTableNeverReachAProcess) {
    test_support::TemporaryHome home;
    // A mode planted under a name the table does not have is never read.
    auto service = engineWithModes(home, {{"..mode", "sed -u s/a/b/\n"}});
    // This clock is never advanced. The calls still return, because an unsupported pair is not
    // rechecked after a pause.
    ServiceTextTranslator translator(service, std::make_shared<FakeClock>());
    for (const std::string target :
         {"../../etc/passwd", "en;touch /tmp/x", "$(id)", "", "spa-eng.mode"}) {
        auto outcome = translator.translate({"hola"}, "es", target, 3.0);
        EXPECT_EQ(outcome.pairStatus, "unsupported") << target;
        EXPECT_EQ(outcome.error, "pair_not_installed") << target;
    }
    // Checked once after all the targets: a pipeline started for any one of them would show here.
    EXPECT_EQ(service->pipelinesStarted(), 0u);
}

TEST(ServiceTextTranslatorSharedTest, TheEnginesPipelinesAreBackInThePoolWhenTheAnswerIs) {
    test_support::TemporaryHome home;
    // French reaches English in two legs: "Bonjour" becomes "Hola" in the first and "Hello" in the
    // second. The -u option makes sed write each line at once; with buffered output a pipeline
    // that stays open could hold its answer back.
    auto service = engineWithModes(home, {{"fr-es.mode", "sed -u s/Bonjour/Hola/\n"},
                                          {"spa-eng.mode", "sed -u s/Hola/Hello/\n"}});
    ServiceTextTranslator translator(service, std::make_shared<FakeClock>());
    // Message after message, each one finds the warm pipelines of both legs waiting: none is
    // still held by the session of the message before.
    for (int i = 0; i < 30; ++i) {
        // The processes run in real time while the fake clock stands still, so the 30 s budget
        // cannot expire however slow the machine is.
        auto outcome = translator.translate({"Bonjour"}, "fr", "en", 30.0);
        ASSERT_TRUE(outcome.texts) << outcome.error.value_or("");
        EXPECT_EQ(*outcome.texts, std::vector<std::string>{"Hello"});
        // Read straight after the call returns, without waiting. If the session gave its pipelines
        // back only after delivering the answer, this count could be lower than 2.
        ASSERT_EQ(service->idlePipelineCount(), 2u) << i;
    }
    // Thirty messages over two legs need one start per leg; a higher number would mean that a warm
    // pipeline was not reused.
    EXPECT_EQ(service->pipelinesStarted(), 2u);
}

}  // namespace
}  // namespace tolvane

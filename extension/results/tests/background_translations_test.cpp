/*
 * Tests the life of a background run: queued once per key and signature, processed, stored in the
 * cache, its key released, then the reload asked for. The fixture replaces the queue with one the
 * test steps by hand, so the state can be checked before and after each run. Its pipeline returns
 * whatever `outcome` holds, its cache records each store, and its reload callback notes what was
 * still running at that moment. The last test leaves the fixture aside and uses the default serial
 * queue with real waiting.
 */
#include "extension/results/background_translations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extension/pipeline/decoded_message_context.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Plan = TranslationPolicy::Plan;
using Kind = PipelineOutcome::Kind;

// The part of a pipeline result that a background run reads, made into a result.
struct Outcome {
    std::string output;
    std::optional<Plan> plan;
    std::optional<LanguageDecision> languageDecision;
    PipelineOutcome ended;

    // Starts from an unchanged result around the output and then sets the three fields on top, so
    // a test can leave out the plan or the decision by resetting it.
    MimeProcessingResult result() const {
        MimeProcessingResult made = MimeProcessingResult::unchanged(output);
        made.translationPlan = plan;
        made.languageDecision = languageDecision;
        made.outcome = ended;
        return made;
    }
    // The context record the run stores: the run's own, with an empty summary.
    std::optional<std::string> context() const {
        // Built from the same result the run receives, so tests can compare the stored record as a
        // whole instead of spelling out its JSON.
        return DecodedMessageContext::contextJSON(result(), nlohmann::json::object());
    }
};

// A run whose output equals this text is expected to store no bytes.
const std::string kInput = "From: a@example.de\r\n\r\nGuten Tag\r\n";
const std::string kSignature = "v8|on|en|de,en|de||-|gen0";

// Work waits here until the test runs it, one item at a time.
class ManualQueue final : public DispatchQueue {
  public:
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::utility; }
    // Only keeps the item, so a test can look at a run that is waiting and change the fixture
    // before it executes.
    void async(Work work) override { items_.push_back(std::move(work)); }
    void sync(Work work) override { work(); }

    std::size_t waiting() const { return items_.size(); }
    // The queue must not be empty. The item is taken out before it runs, so it is gone even if it
    // throws, and it could queue further work.
    void runNext() {
        Work work = std::move(items_.front());
        items_.pop_front();
        work();
    }

  private:
    std::string label_ = "manual";
    std::deque<Work> items_;
};

// Sees every store, and whether the run key was still recorded at that moment.
class WatchingCache final : public TranslationCache {
  public:
    explicit WatchingCache(std::optional<fs::path> folder)
        : TranslationCache(std::move(folder), Clock::shared()) {}

    void store(const Entry& entry, const std::string& key, const std::string& signature,
               bool persist) override {
        // Recorded before the real store, so the arguments are seen as the run passed them,
        // including `persist`, which the entry itself does not show.
        stored.push_back({entry, key, signature, persist});
        // Asked during the store, because afterwards the run has released its key and the order
        // could no longer be checked.
        if (translations) runningAtStore.push_back(translations->runningSource(key, signature));
        TranslationCache::store(entry, key, signature, persist);
    }

    struct Stored {
        Entry entry;
        std::string key;
        std::string signature;
        bool persist;
    };
    std::vector<Stored> stored;
    std::vector<std::optional<std::string>> runningAtStore;
    // Not owned. Null until SetUp has made the instance, because creating that needs the cache
    // first.
    BackgroundTranslations* translations = nullptr;
};

// Holds one instance with its replaced surroundings. Tests set `outcome` and `throws`, call
// startOne, and step the queue; both fields are read when the run executes, not when it is
// started.
class BackgroundTranslationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/tolvane-background-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        cache_ = std::make_unique<WatchingCache>(root_ / "Translations");
        queue_ = std::make_shared<ManualQueue>();
        translations_ = BackgroundTranslations::create(
            *cache_,
            [this](const std::string& data, const std::optional<TranslationOverride>& override,
                   const TranslationSettings& settings) {
                // Noted before a possible throw, so a run that fails this way still counts as
                // processed.
                processed.push_back(data);
                if (throws) throw std::runtime_error("engine blew up");
                lastOverride = override;
                lastSettings = settings;
                return outcome.result();
            },
            [this] {
                ++reloads;
                // Captures the state inside the callback, where the key must be gone while the run
                // still counts as unsettled.
                runningAtReload = translations_->runningSource("key#1", kSignature);
                unsettledAtReload = translations_->unsettled();
            },
            queue_, Clock::shared());
        cache_->translations = translations_.get();
        outcome.output = "translated message";
        outcome.plan = Plan::translate("de", "de");
        outcome.languageDecision = LanguageDecision::userLanguage("de");
        outcome.ended = Kind::translated;
    }
    void TearDown() override { fs::remove_all(root_); }

    void startOne(const std::string& signature = kSignature) {
        translations_->start(kInput, "key#1", signature, "de", std::nullopt, TranslationSettings{});
    }

    fs::path root_;
    std::unique_ptr<WatchingCache> cache_;
    std::shared_ptr<ManualQueue> queue_;
    std::shared_ptr<BackgroundTranslations> translations_;
    Outcome outcome;
    std::vector<std::string> processed;
    std::optional<TranslationOverride> lastOverride;
    std::optional<TranslationSettings> lastSettings;
    bool throws = false;
    int reloads = 0;
    // A value no run records, so that "no reload yet" differs from nullopt, which means the key
    // was gone. The -1 below serves the same purpose.
    std::optional<std::string> runningAtReload = "unset";
    long unsettledAtReload = -1;
};

TEST_F(BackgroundTranslationsTest, DuplicateStartRunsOnce) {
    LogCapture log;
    startOne();
    // The first run is still waiting here, so the second call must neither queue an item nor write
    // a start line.
    startOne();
    EXPECT_EQ(queue_->waiting(), 1u);
    EXPECT_EQ(log.matching("Background translation started source=de bytes=").size(), 1u);
    queue_->runNext();
    EXPECT_EQ(processed.size(), 1u);
    EXPECT_EQ(log.matching("Background translation finished translated=true failed=false").size(),
              1u);
}

// A run counts as unsettled from its start until its reload has been asked for, after its key is
// gone (a decode at that reload answers from the cache), and a run that throws settles too.
TEST_F(BackgroundTranslationsTest, ARunIsUnsettledUntilItsReloadHasBeenAskedFor) {
    EXPECT_EQ(translations_->unsettled(), 0);
    startOne();
    startOne();  // the same run: counted once
    startOne("sig-b");
    EXPECT_EQ(translations_->unsettled(), 2);
    queue_->runNext();
    // The test's first run used kSignature, the signature the reload callback asks about.
    EXPECT_EQ(runningAtReload, std::nullopt);
    // The run that is just finishing and the one waiting under sig-b.
    EXPECT_EQ(unsettledAtReload, 2);
    EXPECT_EQ(translations_->unsettled(), 1);
    throws = true;
    // The second run throws, yet it must ask for its reload and leave the count like the first.
    queue_->runNext();
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(translations_->unsettled(), 0);
}

TEST_F(BackgroundTranslationsTest, TwoSignaturesRunTwiceEachUnderItsOwn) {
    startOne("sig-a");
    // The same key with another signature is a different run, so it is not dropped as a duplicate.
    startOne("sig-b");
    ASSERT_EQ(queue_->waiting(), 2u);
    queue_->runNext();
    queue_->runNext();
    ASSERT_EQ(cache_->stored.size(), 2u);
    EXPECT_EQ(cache_->stored[0].signature, "sig-a");
    EXPECT_EQ(cache_->stored[1].signature, "sig-b");
    // Both entries can be found afterwards: the second run did not replace the first, though they
    // share a key.
    EXPECT_TRUE(cache_->lookup("key#1", "sig-a"));
    EXPECT_TRUE(cache_->lookup("key#1", "sig-b"));
}

TEST_F(BackgroundTranslationsTest, EntryIsCachedBeforeTheRunKeyGoes) {
    EXPECT_FALSE(translations_->runningSource("key#1", kSignature));
    startOne();
    EXPECT_EQ(translations_->runningSource("key#1", kSignature), "de");
    queue_->runNext();
    // If the key went first, a decode in between would find neither a running translation nor an
    // entry and could start the message again.
    ASSERT_EQ(cache_->runningAtStore.size(), 1u);
    EXPECT_EQ(cache_->runningAtStore[0], "de") << "stored while the key was still recorded";
    EXPECT_EQ(runningAtReload, std::nullopt) << "the key is gone before the reload";
    EXPECT_FALSE(translations_->runningSource("key#1", kSignature));

    const std::optional<TranslationCache::Entry> entry = cache_->lookup("key#1", kSignature);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->plan, "translate:de");
    EXPECT_EQ(entry->language, "de");
    // The score belongs to the decision that SetUp makes with userLanguage.
    EXPECT_EQ(entry->score, 1.0);
    EXPECT_TRUE(entry->translated);
    EXPECT_EQ(entry->bytes, "translated message");
    ASSERT_TRUE(entry->debugContext);
    EXPECT_EQ(entry->debugContext, outcome.context());
    EXPECT_EQ(nlohmann::json::parse(*entry->debugContext)["message"], nlohmann::json::object());
    EXPECT_TRUE(cache_->stored[0].persist);
    EXPECT_TRUE(
        fs::exists(root_ / "Translations" / TranslationCache::fileName("key#1", kSignature)));
    EXPECT_EQ(processed, std::vector<std::string>{kInput});
}

// Each way a run can end, as the finish line words it and as its entry keeps it: every kind of
// failure stays in memory only, without bytes, so a restart tries again.
TEST_F(BackgroundTranslationsTest, EachOutcomeIsLoggedAndStoredByItsTwoWords) {
    // Only the translated case has bytes. An unchanged message is no failure, so its entry is
    // persisted too and the answer outlasts a restart.
    const struct {
        PipelineOutcome ended;
        std::string output;
        const char* words;
        bool translated;
        bool bytes;
        bool persist;
    } cases[] = {
        {Kind::unchanged, kInput, "translated=false failed=false", false, false, true},
        {Kind::translated, "translated message", "translated=true failed=false", true, true, true},
        {Kind::failed, kInput, "translated=false failed=true", false, false, false},
        {Kind::timedOut, kInput, "translated=false failed=true", false, false, false},
        {PipelineOutcome::languageMissingFor("de"), kInput, "translated=false failed=true", false,
         false, false},
    };
    for (const auto& c : cases) {
        // The three failures share the same words, so the number of the kind tells them apart when
        // a check fails.
        SCOPED_TRACE(c.words + std::string(" ") + std::to_string(int(c.ended.kind)));
        cache_->stored.clear();
        // The cases share one key. A file left by the translated case could otherwise still be
        // there when the failed case expects none.
        cache_->remove("key#1", kSignature);
        outcome.ended = c.ended;
        outcome.output = c.output;
        LogCapture log;
        startOne();
        queue_->runNext();
        EXPECT_EQ(log.matching(std::string("Background translation finished ") + c.words).size(),
                  1u);
        EXPECT_EQ(
            fs::exists(root_ / "Translations" / TranslationCache::fileName("key#1", kSignature)),
            c.persist);
        // Found for the failures as well, although they have no file: their entry is in memory.
        const std::optional<TranslationCache::Entry> entry = cache_->lookup("key#1", kSignature);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->translated, c.translated);
        EXPECT_EQ(entry->bytes.has_value(), c.bytes);
        ASSERT_EQ(cache_->stored.size(), 1u);
        EXPECT_EQ(cache_->stored[0].persist, c.persist);
        EXPECT_FALSE(translations_->runningSource("key#1", kSignature));
    }
    // One reload for each of the five cases; the counter is not reset between them.
    EXPECT_EQ(reloads, 5);
}

TEST_F(BackgroundTranslationsTest, ARunThatThrowsEndsLikeAFailedOne) {
    throws = true;
    LogCapture log;
    startOne();
    try {
        queue_->runNext();
    } catch (...) {
        // A real queue swallows what its item throws; the run must not have relied on it.
        ADD_FAILURE() << "the run let its exception out";
    }
    EXPECT_FALSE(translations_->runningSource("key#1", kSignature))
        << "the message would answer \"Translating from\" until the process ends";
    // The line carries the text of the exception, as thrown in SetUp.
    EXPECT_EQ(log.matching("Background translation threw source=de error=engine blew up").size(),
              1u);
    const std::optional<TranslationCache::Entry> entry = cache_->lookup("key#1", kSignature);
    ASSERT_TRUE(entry) << "a failure in memory, so the message is not sent back at once";
    EXPECT_EQ(entry->plan, "translate:de");
    EXPECT_FALSE(entry->translated);
    EXPECT_FALSE(entry->bytes);
    EXPECT_FALSE(cache_->stored[0].persist);
    EXPECT_EQ(reloads, 1);

    throws = false;
    // The failure entry is still in the cache, yet the run is queued: start goes by the running
    // keys, not by what is cached.
    startOne();
    EXPECT_EQ(queue_->waiting(), 1u) << "the key is free for a new start";
}

TEST_F(BackgroundTranslationsTest, ReloadAfterEveryRunWhateverItsOutcome) {
    startOne("a");
    outcome.ended = Kind::failed;
    startOne("b");
    queue_->runNext();
    // The count rises after each run, not once when the queue is empty.
    EXPECT_EQ(reloads, 1);
    queue_->runNext();
    EXPECT_EQ(reloads, 2);
}

TEST_F(BackgroundTranslationsTest, OutputEqualToInputHasNoBytes) {
    // A translated outcome with text identical to the input: the entry leaves out the bytes but
    // still says translated, so missing bytes alone do not mean that nothing was translated.
    outcome.output = kInput;
    outcome.ended = Kind::translated;
    startOne();
    queue_->runNext();
    const std::optional<TranslationCache::Entry> entry = cache_->lookup("key#1", kSignature);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->bytes);
    EXPECT_TRUE(entry->translated);
}

TEST_F(BackgroundTranslationsTest, MissingPlanAndDecisionFallBackToTheSource) {
    outcome.plan.reset();
    outcome.languageDecision.reset();
    startOne();
    queue_->runNext();
    // Read from the recorded store, which shows the entry exactly as the run built it.
    const TranslationCache::Entry& entry = cache_->stored.at(0).entry;
    EXPECT_EQ(entry.plan, "translate:de");
    EXPECT_EQ(entry.language, "de");
    // Without a decision there is no score to keep; plan and language still come from the source
    // given to start.
    EXPECT_FALSE(entry.score);
    EXPECT_FALSE(entry.lowConfidence);
    EXPECT_EQ(entry.debugContext, outcome.context());
}

TEST_F(BackgroundTranslationsTest, DecisionWithoutCodeKeepsItsScore) {
    // This decision names no language but has a score of 0.25 and low confidence. The entry takes
    // de from the source and the other two values from the decision.
    outcome.languageDecision =
        LanguageDecision(LanguageDecision::Kind::unknown(), 0.25, true, {{"xx", 0.25}});
    startOne();
    queue_->runNext();
    const TranslationCache::Entry& entry = cache_->stored.at(0).entry;
    EXPECT_EQ(entry.language, "de");
    EXPECT_EQ(entry.score, 0.25);
    EXPECT_TRUE(entry.lowConfidence);
}

TEST_F(BackgroundTranslationsTest, WorkKeepsItsOwnCopies) {
    std::string data = kInput;
    TranslationSettings settings;
    settings.baseLanguage = "en";
    const TranslationOverride choice{TranslationOverride::Mode::always, "de", Date()};
    translations_->start(data, "key#1", kSignature, "de", choice, settings);
    // start takes references and the run executes later, so these changes would reach the pipeline
    // if the queued work had not copied its arguments.
    data.assign("changed");
    settings.baseLanguage = "fr";
    queue_->runNext();
    EXPECT_EQ(processed.at(0), kInput);
    EXPECT_EQ(lastOverride, choice);
    EXPECT_EQ(lastSettings->baseLanguage, "en");
}

TEST_F(BackgroundTranslationsTest, GoneInstanceRunsNothing) {
    startOne();
    // Drops the fixture's only owner while an item still waits. The item must not keep the
    // instance alive, and running it must do nothing.
    translations_.reset();
    queue_->runNext();
    EXPECT_TRUE(processed.empty());
    EXPECT_EQ(reloads, 0);
}

// On the real serial queue: one run at a time, in the order started.
TEST(BackgroundTranslationsQueue, RunsOneAtATime) {
    TranslationCache cache(std::nullopt, Clock::shared());
    std::atomic<int> active{0};
    std::atomic<int> most{0};
    std::mutex orderLock;
    std::vector<std::string> order;
    DispatchSemaphore release(0);
    DispatchSemaphore done(0);
    auto translations = BackgroundTranslations::create(
        cache,
        [&](const std::string& data, const std::optional<TranslationOverride>&,
            const TranslationSettings&) {
            const int now = ++active;
            int seen = most.load();
            // Raises `most` to `now` unless it is already as high. A failed exchange loads the
            // current value into `seen` and the loop compares again; two runs at once would leave
            // 2 here.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard guard(orderLock);
                order.push_back(data);
            }
            // Holds the run open so that a second one would have time to overlap it. The limit of
            // 30 seconds ends the test instead of letting it hang.
            release.wait(30.0);
            --active;
            return Outcome{data, Plan::translate("de", "de"), std::nullopt, Kind::unchanged}
                .result();
        },
        [&] { done.signal(); }, nullptr, Clock::shared());
    // All three are started before the first is released, and their keys differ so none is dropped
    // as a duplicate.
    for (int i = 0; i < 3; ++i)
        translations->start("m" + std::to_string(i), "k" + std::to_string(i), kSignature, "de",
                            std::nullopt, TranslationSettings{});
    for (int i = 0; i < 3; ++i) {
        // Lets one run go and waits for its reload before releasing the next.
        release.signal();
        ASSERT_TRUE(done.wait(30.0));
    }
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"m0", "m1", "m2"}));
    // The reload follows the store, so after the last `done` the third entry is already in the
    // cache.
    EXPECT_TRUE(cache.lookup("k2", kSignature));
}

}  // namespace
}  // namespace tolvane

/*
 * Runs a single background translation from start to cache entry and checks what the entry keeps
 * of the pipeline's result. The first test puts the real MimeBridge behind the run with a
 * translator that only adds a prefix; the second returns an unchanged result without any pipeline.
 * Both go through runInBackground, which looks the entry up under the key and signature it started
 * with.
 */
#include "extension/results/background_pipeline.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "extension/pipeline/mime_bridge.h"
#include "extension/pipeline/tests/pipeline_test_support.h"
#include "extension/results/background_translations.h"
#include "platform/foundation/testing/inline_queue.h"

namespace tolvane {
namespace {

class UpperTranslator final : public TextTranslator {
  public:
    // Gives one output for each input, in the same order, with a prefix that makes translated text
    // differ from its source.
    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string&,
                                 const std::string&, double) override {
        std::vector<std::string> out;
        for (const std::string& text : texts) out.push_back("EN " + text);
        return TranslationOutcome(out, "installed", std::nullopt, false, 1.0);
    }
};

using test_support::InlineQueue;

// One background run over the given pipeline, its entry read back from a memory-only cache.
std::optional<TranslationCache::Entry> runInBackground(const std::string& input,
                                                       BackgroundTranslations::Process process) {
    // Declared before the translations, which hold a reference to it, so it is destroyed after
    // them.
    TranslationCache cache(std::nullopt, Clock::shared());
    auto translations = BackgroundTranslations::create(
        cache, std::move(process), [] {}, std::make_shared<InlineQueue>(), Clock::shared());
    translations->start(input, "key", "signature", "es", std::nullopt,
                        pipeline_test::spanishToEnglish());
    // Looked up right after start without waiting, so the queue must have finished the run by
    // then.
    return cache.lookup("key", "signature");
}

TEST(BackgroundPipeline, AStoredRunKeepsThePipelinesResultAndTheContextOfTheRun) {
    const std::string input = pipeline_test::fixture("reply_quoting_english_es.eml");
    UpperTranslator translator;
    std::optional<MimeProcessingResult> ran;
    const auto entry = runInBackground(
        input, [&](const std::string& data, const std::optional<TranslationOverride>&,
                   const TranslationSettings& settings) {
            // The run's own override is ignored; the one set here names es as the source, which
            // the record below must report as coming from the user.
            MimeBridge::Options options;
            options.override = TranslationOverride{std::nullopt, "es", Date()};
            options.settings = settings;
            options.translator = &translator;
            options.services.clock = std::make_shared<FakeClock>();
            // Kept outside the lambda so that the entry can be compared with the very result the
            // run received.
            ran = MimeBridge::process(data, options);
            return *ran;
        });
    ASSERT_TRUE(entry);
    ASSERT_TRUE(ran);
    EXPECT_EQ(entry->bytes, ran->transport().reserialized);
    EXPECT_EQ(entry->plan, "translate:es");
    EXPECT_EQ(entry->language, "es");
    EXPECT_TRUE(entry->translated);
    ASSERT_TRUE(entry->debugContext);
    const nlohmann::json record = nlohmann::json::parse(*entry->debugContext);
    EXPECT_EQ(record["message"], nlohmann::json::object());
    EXPECT_EQ(record["debug"]["detectedLanguageSource"], "user");
}

TEST(BackgroundPipeline, AnUnchangedResultFallsBackToTheSourceWithACompactRecord) {
    const auto entry = runInBackground(
        "bytes", [](const std::string& data, const std::optional<TranslationOverride>&,
                    const TranslationSettings&) { return MimeProcessingResult::unchanged(data); });
    ASSERT_TRUE(entry);
    // The output equals the input, so the entry holds no copy of the message.
    EXPECT_FALSE(entry->bytes);
    // The language es is the source handed to start.
    EXPECT_EQ(entry->plan, "translate:es");
    EXPECT_FALSE(entry->translated);
    EXPECT_EQ(entry->debugContext, "{\"message\":{}}");
}

}  // namespace
}  // namespace tolvane

/*
 * Checks how a finished pipeline run is turned into the record kept for a background translation.
 * One test sends a fixture through `MimeBridge::process` with a stub translator and compares the
 * kept record with the result it came from; the other starts from a bare unchanged result, so that
 * the absent fields are covered too.
 */
#include "extension/pipeline/background_pipeline.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "extension/pipeline/mime_bridge.h"
#include "extension/pipeline/tests/pipeline_test_support.h"

namespace tolvane {
namespace {

// Puts "EN " before each text and ignores the languages and the time limit, so the output differs
// from the input and the run can count as translated.
class UpperTranslator final : public TextTranslator {
  public:
    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string&,
                                 const std::string&, double) override {
        std::vector<std::string> out;
        for (const std::string& text : texts) out.push_back("EN " + text);
        return TranslationOutcome(out, "installed", std::nullopt, false, 1.0);
    }
};

TEST(BackgroundPipeline, KeepsWhatTheRunNeedsWithTheContextOfTheRun) {
    const std::string input = pipeline_test::fixture("reply_quoting_english_es.eml");
    UpperTranslator translator;
    // The message's own language "es" replaces detection, which is why the source checked below is
    // "user".
    const MimeProcessingResult result =
        MimeBridge::process(input, false, TranslationOverride{std::nullopt, "es", Date()},
                            pipeline_test::spanishToEnglish(), 3.0, &translator);
    const BackgroundTranslations::Outcome kept = BackgroundPipeline::outcome(result);
    EXPECT_EQ(kept.output, result.transport().reserialized);
    EXPECT_EQ(kept.planReason, "translate:es");
    EXPECT_EQ(kept.languageDecision, LanguageDecision::userLanguage("es"));
    EXPECT_TRUE(kept.translationApplied);
    EXPECT_FALSE(kept.translationFailed);
    ASSERT_TRUE(kept.debugContext);
    const nlohmann::json record = nlohmann::json::parse(*kept.debugContext);
    EXPECT_EQ(record["message"], nlohmann::json::object());
    EXPECT_EQ(record["debug"]["detectedLanguageSource"], "user");
}

TEST(BackgroundPipeline, UnchangedResultHasNoPlanAndACompactRecord) {
    const BackgroundTranslations::Outcome kept =
        BackgroundPipeline::outcome(MimeProcessingResult::unchanged("bytes"));
    EXPECT_EQ(kept.output, "bytes");
    EXPECT_FALSE(kept.planReason);
    EXPECT_FALSE(kept.languageDecision);
    // Compared as exact text, which also pins the compact form: without diagnostics there is no
    // "debug" key at all.
    EXPECT_EQ(kept.debugContext, "{\"message\":{}}");
}

}  // namespace
}  // namespace tolvane

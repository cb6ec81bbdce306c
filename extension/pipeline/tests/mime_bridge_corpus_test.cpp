// Every message of the real-world corpus through the whole pipeline on the real engines, with an
// English base language and Spanish translated automatically.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "extension/mime/lossless_mime_object.h"
#include "extension/pipeline/mime_bridge.h"
#include "extension/pipeline/tests/pipeline_test_support.h"

namespace tolvane {
namespace {

std::vector<std::filesystem::path> corpusMessages() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(TOLVANE_CORPUS_DIR, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".eml") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(MimeBridgeCorpus, EveryMessageKeepsTheResultInvariants) {
    const std::vector<std::filesystem::path> files = corpusMessages();
    ASSERT_GE(files.size(), 100u) << "corpus not found under " << TOLVANE_CORPUS_DIR;
    // Detection on, no choice, the real translator with a budget no slow machine reaches.
    MimeBridge::Options options;
    options.detectLanguage = true;
    options.settings = pipeline_test::spanishToEnglish();
    options.timeout = 120.0;
    options.services = pipeline_test::realServices();
    int translated = 0;
    int parsed = 0;
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string input = pipeline_test::readFile(path);
        const MimeProcessingResult result = MimeBridge::process(input, options);
        pipeline_test::expectResultInvariants(result, input);
        if (!result.timings.empty()) ++parsed;
        if (result.translationApplied()) ++translated;
    }
    // Nearly every message parses; the corpus is English, so few if any are translated.
    EXPECT_GE(parsed, 95);
    RecordProperty("translated", translated);
}

// Marks every text it is given, so each message with a readable part is written back.
class MarkingTranslator final : public TextTranslator {
  public:
    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string&,
                                 const std::string&, double) override {
        std::vector<std::string> out;
        for (const std::string& text : texts) out.push_back("[en] " + text);
        return TranslationOutcome(out, "installed", std::nullopt, false, 0.0);
    }
};

TEST(MimeBridgeCorpus, EveryMessageWrittenBackUnderAUserLanguage) {
    MarkingTranslator translator;
    MimeBridge::Options options;
    options.override = TranslationOverride{std::nullopt, "es", Date()};
    options.settings = pipeline_test::spanishToEnglish();
    options.translator = &translator;
    options.services = pipeline_test::realServices();
    int applied = 0;
    for (const std::filesystem::path& path : corpusMessages()) {
        SCOPED_TRACE(path.string());
        const std::string input = pipeline_test::readFile(path);
        const MimeProcessingResult result = MimeBridge::process(input, options);
        pipeline_test::expectResultInvariants(result, input);
        EXPECT_FALSE(result.translationFailed());
        // Inner boundaries that extend the outer one ("…_alt") are read as strict readers read
        // them, so these are written back like the rest.
        const std::string name = path.filename().string();
        if (name == "email_with_similar_boundaries.eml" || name == "raw_email4.eml") {
            EXPECT_TRUE(result.translationApplied());
        }
        if (!result.translationApplied()) continue;
        ++applied;
        // The output parses again and still has its parts.
        std::shared_ptr<LosslessMime> again = LosslessMime::init(result.transport().reserialized);
        ASSERT_TRUE(again);
        std::shared_ptr<LosslessMime> before = LosslessMime::init(input);
        EXPECT_EQ(again->textPartCount(), before->textPartCount());
    }
    EXPECT_GE(applied, 80);
    RecordProperty("applied", applied);
}

}  // namespace
}  // namespace tolvane

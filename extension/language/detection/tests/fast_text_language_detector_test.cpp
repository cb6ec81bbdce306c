/*
 * Checks the language detector from the raw text to the reported diagnostics: how a sample is
 * cleaned and cut, which model file is chosen, what a failed load leaves behind and what
 * debugInfo() says after each call. Expected scores are not written down but asked of fastText
 * directly, on the same small model file. The environment variable and a list of temporary bundles
 * steer the model lookup, so a test has to set both before the first call that loads. Loading
 * happens once per detector, which is why most tests build a fresh one.
 */
#include "extension/language/detection/fast_text_language_detector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "build_config.h"
#include "platform/foundation/logger.h"
#include "tiny_model.h"

namespace tolvane {
namespace {

using Candidate = LanguageDecision::Candidate;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
  public:
    // An absent value removes the variable, while an empty string sets it to empty; the lookup
    // tests need both states. The name is kept as a bare pointer and used again in the destructor,
    // so it must outlive this object, as a string literal does.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid after the environment changes.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Two of these for the same variable may be nested: they are destroyed in reverse order, so
    // the outer one restores the value that was there before both.
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Bundle folders in a temporary folder, each with or without a model resource.
class Bundles {
  public:
    // The returned pointer stays good while more bundles are added, because the vector holds
    // owning pointers and only those move when it grows. It dies with this object. Without a model
    // the Resources folder is still made, so a test can put a file there later.
    const Bundle* add(const std::string& name, const std::optional<std::string>& model) {
        const std::filesystem::path root = folder_.file(name + ".appex");
        std::filesystem::create_directories(root / "Resources");
        // Whatever model is passed in, the copy gets the one file name under which the detector
        // looks for its resource.
        if (model) std::filesystem::copy_file(*model, root / "Resources" / "lid.176.ftz");
        bundles_.push_back(std::make_unique<Bundle>(root, PropertyValue::Dictionary{}));
        return bundles_.back().get();
    }
    // Builds the path without checking that a file is there. Some tests use it to name the place
    // where they then write one.
    std::string resource(const std::string& name) const {
        return (folder_.file(name + ".appex") / "Resources" / "lid.176.ftz").string();
    }
    std::filesystem::path file(const std::string& name) const { return folder_.file(name); }

  private:
    testing::TemporaryFolder folder_;
    std::vector<std::unique_ptr<Bundle>> bundles_;
};

// The list is captured by value, so the source can be called after this function returns. The
// bundles are only pointed to: the Bundles object that owns them has to outlive the detector.
FastTextLanguageDetector::BundleSource source(std::vector<const Bundle*> bundles) {
    return [bundles] { return bundles; };
}

// A detector over the tiny model, found in a bundle, with no model path in the environment.
class TinyDetector : public ::testing::Test {
  protected:
    // The variable is removed before the detector exists, since a model path in the developer's
    // own environment would win over the bundle and change the results.
    TinyDetector() : noVariable_("TOLVANE_FASTTEXT_MODEL", std::nullopt) {
        bundle_ = bundles_.add("Tiny", testing::tinyModelPath());
        detector_ = std::make_unique<FastTextLanguageDetector>(source({bundle_}));
    }

    // The candidates that fastText itself gives for the line, with empty codes left out.
    static std::vector<Candidate> expectedCandidates(const std::string& line, int k) {
        std::vector<Candidate> expected;
        for (const auto& [score, label] :
             testing::directPredictions(testing::tinyModelPath(), line, k)) {
            const std::string code = FastTextLanguageDetector::normalizedLabel(label);
            // The label with the lone byte C3 is not valid UTF-8. FastTextModel turns it into an
            // empty label, but the direct prediction returns its raw bytes, so it has to be
            // excluded here by name.
            if (!code.empty() && label != "__label__\xC3") expected.emplace_back(code, score);
        }
        return expected;
    }

    // Members are destroyed from the last to the first: the detector goes first, then the bundles
    // and their folder, and the variable comes back at the end.
    ScopedEnvironment noVariable_;
    Bundles bundles_;
    const Bundle* bundle_ = nullptr;
    std::unique_ptr<FastTextLanguageDetector> detector_;
};

// --- sample cleaning and labels ---

struct CleanCase {
    // Becomes part of the test's name, so it must be unique in the table and may hold only
    // letters, digits and underscores.
    const char* name;
    std::string input;
    std::string expected;
};

class CleanSampleTable : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanSampleTable, CollapsesWhitespaceRunsAndTrims) {
    EXPECT_EQ(FastTextLanguageDetector::cleanSample(GetParam().input), GetParam().expected);
}

// Some literals are split after a byte escape because a hex escape takes in every hex digit that
// follows: without the split, "\xA8" and "a" would be read as one number. In
// SpaceWithCombiningMark the tab becomes one space and the marked space stays, which is why two
// spaces are expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanSampleTable,
    ::testing::Values(
        CleanCase{"OnlyWhitespace", " \t\r\n\n  \t", ""}, CleanCase{"Empty", "", ""},
        CleanCase{"WordsAroundARun", "word\n\n\tsecond  ", "word second"},
        CleanCase{"LeadingAndTrailing", "   lead and trail \r\n", "lead and trail"},
        // A space carrying a combining mark is a character of its own with a visible scalar.
        CleanCase{"SpaceWithCombiningMark", "x\t \xCC\x81y", "x  \xCC\x81y"},
        CleanCase{"UnicodeSeparators",
                  "\xE2\x80\xA8"
                  "a\xC2\xA0\xC2\xA0"
                  "b\xC2\x85"
                  "c\xE2\x80\xA9",  // LS, NBSP, NEL, PS
                  "a b c"},
        CleanCase{"IdeographicSpace", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x80\xE8\xAA\x9E",
                  "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E"},
        CleanCase{"ZeroWidthSpaceIsNotWhitespace",
                  "a\xE2\x80\x8B"
                  "b",
                  "a\xE2\x80\x8B"
                  "b"},
        CleanCase{"VerticalTabAndFormFeed", "a\v\fb", "a b"},
        CleanCase{"NoLineBreaksSurvive", "one\ntwo\r\nthree\rfour", "one two three four"}),
    [](const ::testing::TestParamInfo<CleanCase>& info) { return info.param.name; });

// A bare prefix leaves an empty code, which candidates() drops and detect() reports as an error.
// The near misses, with the prefix inside the label or one underscore short, must come through
// unchanged.
TEST(FastTextLanguageDetectorLabels, PrefixIsRemovedOnlyAtTheStart) {
    EXPECT_EQ(FastTextLanguageDetector::normalizedLabel("__label__en"), "en");
    EXPECT_EQ(FastTextLanguageDetector::normalizedLabel("__label__"), "");
    EXPECT_EQ(FastTextLanguageDetector::normalizedLabel("en"), "en");
    EXPECT_EQ(FastTextLanguageDetector::normalizedLabel("lang:xx"), "lang:xx");
    EXPECT_EQ(FastTextLanguageDetector::normalizedLabel("x__label__en"), "x__label__en");
    EXPECT_EQ(FastTextLanguageDetector::normalizedLabel("__label_en"), "__label_en");
}

// --- candidates and detect over the tiny model ---

TEST_F(TinyDetector, CandidatesCarryTheModelsExactScores) {
    // The model reads one line only, so the breaks have to become spaces before it is asked. The
    // sample turns into "aa1 aa2 bb1", and that is the line given to fastText for comparison.
    const auto candidates = detector_->candidates("aa1\n\n\taa2  bb1 ");
    const auto expected = expectedCandidates("aa1 aa2 bb1", 5);
    // Scores are compared without a tolerance: the same library on the same file must give the
    // same numbers, so any rounding or scaling on the way would show up here.
    EXPECT_EQ(candidates, expected);
    ASSERT_EQ(candidates.size(), 2u) << "4 labels, 2 of them without a usable code";
    EXPECT_EQ(candidates[0].code, "aa");
    EXPECT_EQ(candidates[1].code, "bb");
    EXPECT_GT(candidates[0].score, candidates[1].score);
}

TEST_F(TinyDetector, EmptyCodesAreLeftOutWithoutReducingK) {
    // "cc1" makes the bare "__label__" the top label; it is dropped, not replaced by a fifth.
    const auto raw = testing::directPredictions(testing::tinyModelPath(), "cc1", 2);
    ASSERT_EQ(raw[0].second, "__label__");
    // Of the two labels asked for, the first is the bare prefix, so at most one candidate can
    // remain.
    const auto candidates = detector_->candidates("cc1", 2);
    EXPECT_EQ(candidates, expectedCandidates("cc1", 2));
    EXPECT_LT(candidates.size(), 2u);
    EXPECT_EQ(detector_->candidates("aa1", 1).size(), 1u);
}

// FastTextModel gives nothing at all for ill-formed UTF-8, so the detector has to repair the text
// before it asks. Each broken part becomes U+FFFD, the three bytes EF BF BD, and the words around
// it keep their weight.
TEST_F(TinyDetector, OneIllFormedByteDoesNotCostTheTextItsCandidates) {
    const std::string repaired = "aa1 aa2\xEF\xBF\xBD bb1";
    ASSERT_FALSE(expectedCandidates(repaired, 5).empty());
    EXPECT_EQ(detector_->candidates("aa1 aa2\xFF bb1"), expectedCandidates(repaired, 5));
    EXPECT_EQ(detector_->candidates("aa1 aa2\xE2\x82 bb1"), expectedCandidates(repaired, 5))
        << "a cut-off sequence is one replacement character";
    // The stray byte is the start of a two-byte character that never ends, as when a text is cut
    // in the middle of one.
    const auto detected = detector_->detect("aa1 \xC3");
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->code, "aa");
}

// The sample is cleaned before the model is touched. If nothing is left, both calls return early
// and the load flags stay false, so a blank text costs no model load and leaves the single load
// attempt unused.
TEST_F(TinyDetector, WhitespaceOnlyTextNeverLoadsTheModel) {
    EXPECT_TRUE(detector_->candidates(" \n\t\r\n ").empty());
    auto info = detector_->debugInfo();
    EXPECT_EQ(info["fastTextLoadAttempted"], PropertyValue(false));
    EXPECT_EQ(info["fastTextLoaded"], PropertyValue(false));

    // Unlike candidates(), detect() records its run even when it stops early, here with length 0
    // and an error name.
    EXPECT_FALSE(detector_->detect("\t\n  "));
    info = detector_->debugInfo();
    EXPECT_EQ(info["fastTextLoadAttempted"], PropertyValue(false));
    EXPECT_EQ(info["fastTextSampleLength"], PropertyValue(int64_t{0}));
    EXPECT_EQ(info["fastTextError"], PropertyValue("empty_text"));
}

TEST_F(TinyDetector, DetectFillsTheDiagnostics) {
    const auto result = detector_->detect("bb1 bb2");
    ASSERT_TRUE(result);
    const double score =
        testing::directPredictions(testing::tinyModelPath(), "bb1 bb2", 1)[0].first;
    EXPECT_EQ(*result, (FastTextLanguageDetector::Result{"bb", "__label__bb", score}));
    const auto info = detector_->debugInfo();
    // The whole dictionary is compared, so a key too many fails the test as well; after a success
    // there must be no fastTextError. The length is 7 for "bb1 bb2".
    const PropertyValue::Dictionary expected = {
        {"fastTextLoadAttempted", true},
        {"fastTextLoaded", true},
        {"fastTextModelPath", bundles_.resource("Tiny")},
        {"fastTextSampleLength", int64_t{7}},
        {"fastTextSampleWasTruncated", false},
        {"fastTextRawLabel", "__label__bb"},
        {"fastTextNormalizedLabel", "bb"},
        {"fastTextScore", score},
    };
    EXPECT_EQ(info, expected);
}

// The reasons are kept apart: unknown words give no label at all, "cc1" and "dd1" give a label
// that leaves no code, and a blank text never reaches the model. All cases share one detector, so
// a value left over from an earlier run would be noticed.
TEST_F(TinyDetector, DetectFailuresAreNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"zzz qqq", "no_prediction"}, Case{"cc1 cc1", "empty_label"},
                          Case{"dd1 dd1", "empty_label"}, Case{"  ", "empty_text"}}) {
        EXPECT_FALSE(detector_->detect(c.text)) << c.text;
        const auto info = detector_->debugInfo();
        EXPECT_EQ(info.at("fastTextError"), PropertyValue(c.error)) << c.text;
        // An empty_label run did have a prediction, yet its label and score are left out too.
        // These keys can therefore be read as a sign of success.
        EXPECT_FALSE(info.count("fastTextRawLabel")) << c.text;
        EXPECT_FALSE(info.count("fastTextScore")) << c.text;
    }
    // A success clears the previous run's error.
    ASSERT_TRUE(detector_->detect("aa1"));
    EXPECT_FALSE(detector_->debugInfo().count("fastTextError"));
}

TEST_F(TinyDetector, SampleOfExactly8000CharactersIsWhole) {
    // "aa1 " and 7996 one-character clusters of e + combining acute: 8000 characters.
    std::string text = "aa1 ";
    // Each cluster is one character but three bytes, so the text has 4 + 7996 x 3 = 23992 bytes. A
    // limit counted in bytes or in code points would already cut it.
    for (int i = 0; i < 7996; ++i) text += "e\xCC\x81";
    ASSERT_TRUE(detector_->detect(text));
    auto info = detector_->debugInfo();
    EXPECT_EQ(info["fastTextSampleLength"], PropertyValue(int64_t{8000}));
    EXPECT_EQ(info["fastTextSampleWasTruncated"], PropertyValue(false));

    text += "e\xCC\x81";  // 8001
    // One cluster more is cut off again. The reported length is that of the cut sample, so it
    // stays 8000 and only the flag tells that something was dropped.
    ASSERT_TRUE(detector_->detect(text));
    info = detector_->debugInfo();
    EXPECT_EQ(info["fastTextSampleLength"], PropertyValue(int64_t{8000}));
    EXPECT_EQ(info["fastTextSampleWasTruncated"], PropertyValue(true));
}

TEST_F(TinyDetector, ModelSeesOnlyTheFirst8000Characters) {
    std::string head;
    // 1999 times four characters and a last "aa2 " make exactly 8000, and the closing space is the
    // 8000th. The break added after the head merges with that space, so the cut falls right where
    // the tail begins.
    for (int i = 0; i < 1999; ++i) head += "aa1 ";
    head += "aa2 ";
    ASSERT_EQ(head.size(), 8000u);
    std::string tail;
    // The tail has 6000 "bb" words against 2000 "aa" words in the head, so "bb" would be expected
    // to lead if the model saw the whole text.
    for (int i = 0; i < 3000; ++i) tail += "bb1 bb2 ";
    const auto candidates = detector_->candidates(head + "\n" + tail);
    EXPECT_EQ(candidates, expectedCandidates(head, 5));
    EXPECT_EQ(candidates.at(0).code, "aa");
    EXPECT_EQ(detector_->candidates(tail).at(0).code, "bb") << "the tail alone says bb";
}

// The diagnostics have two parts. The load state belongs to the detector and changes whichever
// call triggers the load; the sample, label, score and error of a run are written by detect(). A
// caller that asks for candidates in between must not overwrite what the last detect() reported.
TEST_F(TinyDetector, CandidatesLeaveRunDiagnosticsAlone) {
    ASSERT_FALSE(detector_->candidates("aa1 aa2").empty());
    const auto info = detector_->debugInfo();
    EXPECT_EQ(info.at("fastTextLoadAttempted"), PropertyValue(true));
    EXPECT_EQ(info.at("fastTextLoaded"), PropertyValue(true));
    EXPECT_EQ(info.at("fastTextSampleLength"), PropertyValue(int64_t{0}));
    EXPECT_EQ(info.at("fastTextSampleWasTruncated"), PropertyValue(false));
    for (const char* key :
         {"fastTextRawLabel", "fastTextNormalizedLabel", "fastTextScore", "fastTextError"}) {
        EXPECT_FALSE(info.count(key)) << key;
    }
}

TEST_F(TinyDetector, ConcurrentCallersShareOneLoad) {
    // Computed without the detector, so the model is still unloaded when the threads start and
    // their first calls compete for the load.
    const auto expected = expectedCandidates("aa1 bb1 bb2", 5);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                if (detector_->candidates("aa1 bb1\tbb2") != expected) ++mismatches;
                // The result is not needed: the call is there so that diagnostics are read while
                // other threads load and predict.
                detector_->debugInfo();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// --- where the model is found, and what happens when it cannot be loaded ---

TEST(FastTextLanguageDetectorModelPath, VariableWinsWhenItsFileExists) {
    Bundles bundles;
    const Bundle* tiny = bundles.add("Tiny", testing::tinyModelPath());
    // The variable and the bundle name different models. The label "lang:xx" comes from the prefix
    // model, so the answer shows which of the two files was really loaded, beyond what modelPath()
    // claims.
    ScopedEnvironment variable("TOLVANE_FASTTEXT_MODEL", testing::prefixModelPath());
    FastTextLanguageDetector detector(source({tiny}));
    EXPECT_EQ(detector.modelPath(), testing::prefixModelPath());
    const auto candidates = detector.candidates("xx1 xx2");
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].code, "lang:xx") << "a label without the prefix is used whole";
}

// A variable that names a missing file is passed over without an error and the bundles are
// searched as if it were not set. Compare the junk file further down, which exists and therefore
// is not passed over.
TEST(FastTextLanguageDetectorModelPath, MissingVariableFileFallsBackToResources) {
    Bundles bundles;
    const Bundle* tiny = bundles.add("Tiny", testing::tinyModelPath());
    ScopedEnvironment variable("TOLVANE_FASTTEXT_MODEL", bundles.file("nowhere.ftz").string());
    FastTextLanguageDetector detector(source({tiny}));
    EXPECT_EQ(detector.modelPath(), bundles.resource("Tiny"));
    EXPECT_FALSE(detector.candidates("aa1").empty());
    EXPECT_EQ(detector.debugInfo().at("fastTextModelPath"),
              PropertyValue(bundles.resource("Tiny")));
}

// The variable is set here, but to an empty string. It must count as unset and not as a path.
TEST(FastTextLanguageDetectorModelPath, EmptyVariableIsIgnored) {
    Bundles bundles;
    const Bundle* tiny = bundles.add("Tiny", testing::tinyModelPath());
    ScopedEnvironment variable("TOLVANE_FASTTEXT_MODEL", std::string());
    EXPECT_EQ(FastTextLanguageDetector(source({tiny})).modelPath(), bundles.resource("Tiny"));
}

// The first bundle that holds the file decides. Bundles without it, repeated ones and null entries
// are skipped, and a list with no hit gives no path. Swapping the last two bundles changes the
// answer, which shows that the order counts and not the name.
TEST(FastTextLanguageDetectorModelPath, BundlesAreAskedInOrderOnce) {
    ScopedEnvironment noVariable("TOLVANE_FASTTEXT_MODEL", std::nullopt);
    Bundles bundles;
    const Bundle* empty = bundles.add("Empty", std::nullopt);
    const Bundle* first = bundles.add("First", testing::tinyModelPath());
    const Bundle* second = bundles.add("Second", testing::prefixModelPath());
    EXPECT_EQ(FastTextLanguageDetector(source({empty, empty, first, second})).modelPath(),
              bundles.resource("First"));
    EXPECT_EQ(FastTextLanguageDetector(source({second, first})).modelPath(),
              bundles.resource("Second"));
    EXPECT_EQ(FastTextLanguageDetector(source({empty, nullptr})).modelPath(), std::nullopt);
    EXPECT_EQ(FastTextLanguageDetector(source({})).modelPath(), std::nullopt);
}

// The only lookup test that uses the default constructor, so the bundle list is the detector's
// own. It needs the real model in the built extension and is skipped where that is absent.
TEST(FastTextLanguageDetectorModelPath, DefaultLookupFindsTheExtensionsResource) {
    ScopedEnvironment noVariable("TOLVANE_FASTTEXT_MODEL", std::nullopt);
    const std::string resource =
        std::string(TOLVANE_EXTENSION_BUNDLE_DIR) + "/Resources/lid.176.ftz";
    if (!std::filesystem::exists(resource)) GTEST_SKIP() << "model not fetched";
    FastTextLanguageDetector detector;
    EXPECT_EQ(detector.modelPath(), resource);
}

TEST(FastTextLanguageDetectorLoad, ModelNotFound) {
    ScopedEnvironment noVariable("TOLVANE_FASTTEXT_MODEL", std::nullopt);
    Bundles bundles;
    const Bundle* empty = bundles.add("Empty", std::nullopt);
    FastTextLanguageDetector detector(source({empty}));
    // The capture must be in place before the first candidates() call, because the failed load is
    // logged once and never again.
    LogCapture logs;
    EXPECT_TRUE(detector.candidates("aa1 aa2").empty());
    const auto lines = logs.matching("fastText model not found in bundle");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].subsystem, "app.tolvane.mac.extension");
    EXPECT_EQ(lines[0].category, "FastTextLanguageDetector");

    // fastTextModelPath is missing on purpose from the exact comparison: no file was found, so
    // there is no path to report.
    const PropertyValue::Dictionary expected = {
        {"fastTextLoadAttempted", true},      {"fastTextLoaded", false},
        {"fastTextSampleLength", int64_t{0}}, {"fastTextSampleWasTruncated", false},
        {"fastTextError", "model_not_found"},
    };
    EXPECT_EQ(detector.debugInfo(), expected);

    // A model that appears later is not looked for again.
    std::filesystem::copy_file(testing::tinyModelPath(), bundles.resource("Empty"));
    // The file now lies exactly where the lookup would find it. That the answer is still empty
    // shows that the failed attempt is remembered.
    EXPECT_TRUE(detector.candidates("aa1 aa2").empty());
    EXPECT_EQ(detector.debugInfo().at("fastTextError"), PropertyValue("model_not_found"));
    EXPECT_EQ(logs.matching("fastText").size(), 1u) << "no second load, no second log";
    // detect() writes its own error over the first one, so the original cause can be read only
    // until the next detect().
    EXPECT_FALSE(detector.detect("aa1 aa2"));
    EXPECT_EQ(detector.debugInfo().at("fastTextError"), PropertyValue("model_unavailable"));
}

TEST(FastTextLanguageDetectorLoad, FileThatIsNotAModelFailsWithoutTryingResources) {
    Bundles bundles;
    const Bundle* tiny = bundles.add("Tiny", testing::tinyModelPath());
    const std::string junk = bundles.file("junk.ftz").string();
    // The right first four bytes get the file past a simple check of its start, so the failure has
    // to come from what follows.
    testing::writeFile(junk, std::string("\xBA\x16\x4F\x2F", 4) + "no model here");  // right magic
    // The file exists, so the variable wins the lookup. When it then fails to load, the good model
    // in the bundle is not tried: the choice depends on existence alone and is made once.
    ScopedEnvironment variable("TOLVANE_FASTTEXT_MODEL", junk);
    FastTextLanguageDetector detector(source({tiny}));
    LogCapture logs;

    EXPECT_TRUE(detector.candidates("aa1 aa2").empty());
    const auto lines = logs.matching("fastText failed to load model at ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "fastText failed to load model at <private>")
        << "the path has default privacy";
    auto info = detector.debugInfo();
    EXPECT_EQ(info.at("fastTextError"), PropertyValue("model_load_failed"));
    // The log hides the path, but the diagnostics give it in full.
    EXPECT_EQ(info.at("fastTextModelPath"), PropertyValue(junk));
    EXPECT_EQ(info.at("fastTextLoadAttempted"), PropertyValue(true));
    EXPECT_EQ(info.at("fastTextLoaded"), PropertyValue(false));

    // Only candidates: the first error stays; detect then reports the model unavailable.
    EXPECT_TRUE(detector.candidates("aa1").empty());
    EXPECT_EQ(detector.debugInfo().at("fastTextError"), PropertyValue("model_load_failed"));
    EXPECT_FALSE(detector.detect("aa1"));
    info = detector.debugInfo();
    EXPECT_EQ(info.at("fastTextError"), PropertyValue("model_unavailable"));
    EXPECT_EQ(info.at("fastTextLoaded"), PropertyValue(false));
    EXPECT_EQ(logs.matching("fastText").size(), 1u);
}

// The same failure for a file found through a bundle. It looks like a line of training data and
// lacks the bytes a model starts with.
TEST(FastTextLanguageDetectorLoad, PlainTextFileFailsToLoad) {
    ScopedEnvironment noVariable("TOLVANE_FASTTEXT_MODEL", std::nullopt);
    Bundles bundles;
    const Bundle* broken = bundles.add("Broken", std::nullopt);
    testing::writeFile(bundles.resource("Broken"), "__label__en hello\n");
    FastTextLanguageDetector detector(source({broken}));
    EXPECT_TRUE(detector.candidates("hello").empty());
    EXPECT_EQ(detector.debugInfo().at("fastTextError"), PropertyValue("model_load_failed"));
}

TEST(FastTextLanguageDetectorLoad, LoadedModelIsKeptForTheProcessLife) {
    Bundles bundles;
    const Bundle* tiny = bundles.add("Tiny", testing::tinyModelPath());
    ScopedEnvironment noVariable("TOLVANE_FASTTEXT_MODEL", std::nullopt);
    FastTextLanguageDetector detector(source({tiny}));
    ASSERT_FALSE(detector.candidates("aa1").empty());
    // Changing the variable after the load has no effect. The other model labels its languages
    // "lang:...", so a second load would not give "aa".
    ScopedEnvironment variable("TOLVANE_FASTTEXT_MODEL", testing::prefixModelPath());
    EXPECT_EQ(detector.candidates("aa1").at(0).code, "aa") << "no second load";
    EXPECT_EQ(detector.debugInfo().at("fastTextModelPath"),
              PropertyValue(bundles.resource("Tiny")));
}

// The shared detector lives as long as the process and takes no bundle list, so the variable is
// the only way to hand it the small model. If it was loaded earlier the test can prove nothing and
// is skipped; once this test has run, the small model stays loaded for the tests after it.
TEST(FastTextLanguageDetectorShared, FindsItsModelLikeADefaultDetectorAndKeepsIt) {
    FastTextLanguageDetector& detector = FastTextLanguageDetector::shared();
    if (detector.debugInfo().at("fastTextLoadAttempted") == PropertyValue(true)) {
        GTEST_SKIP() << "another test of this process loaded the shared detector first";
    }
    ScopedEnvironment variable("TOLVANE_FASTTEXT_MODEL", testing::tinyModelPath());
    ASSERT_FALSE(detector.candidates("aa1").empty());
    EXPECT_EQ(FastTextLanguageDetector::shared().candidates("aa1").at(0).code, "aa");
    EXPECT_EQ(FastTextLanguageDetector::shared().debugInfo().at("fastTextModelPath"),
              PropertyValue(testing::tinyModelPath()));
}

}  // namespace
}  // namespace tolvane

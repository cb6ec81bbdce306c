/*
 * Checks the thin layer over fastText: which files it loads, how many labels it returns and in
 * what order, and which texts it refuses. Scores are compared exactly with those of a direct call
 * to the library on the same file. Failures never surface as exceptions: a bad file gives a null
 * pointer, and a text without an answer gives an empty list or no value. Cleaning and repairing
 * text is left to the detector above this layer.
 */
#include "extension/language/detection/fast_text_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "extension/language/detection/fast_text_model_file.h"
#include "tiny_model.h"

namespace tolvane {
namespace {

// A failed expectation does not stop the test and null is still returned, so callers assert on the
// pointer before they use it.
std::unique_ptr<FastTextModel> tiny() {
    auto detector = FastTextModel::load(testing::tinyModelPath());
    EXPECT_NE(detector, nullptr);
    return detector;
}

TEST(FastTextModel, RefusesEmptyMissingAndForeignFiles) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder.file("notes.ftz"), "this is not a model\n");
    EXPECT_EQ(FastTextModel::load(""), nullptr);
    EXPECT_EQ(FastTextModel::load(folder.file("missing.ftz").string()), nullptr);
    EXPECT_EQ(FastTextModel::load(folder.file("notes.ftz").string()), nullptr);
}

// A file sound enough to reach the library, which then throws: the detector is simply absent.
TEST(FastTextModel, LibraryExceptionWhileLoadingIsCaught) {
    testing::TemporaryFolder folder;
    std::string bytes = testing::readFile(testing::tinyModelPath());
    const int64_t prunedToNothing = 0;  // a pruned dictionary needs a quantized matrix
    // The dictionary starts at 64; three 32-bit counts and the 64-bit token count take it to 84,
    // where the size of the pruned index lies. A negative size means not pruned, so 0 already
    // counts as pruned.
    std::memcpy(bytes.data() + 84, &prunedToNothing, sizeof prunedToNothing);
    const std::filesystem::path path = folder.file("pruned.bin");
    testing::writeFile(path, bytes);
    // Makes sure that the inspection lets the file through. Otherwise the null below could come
    // from there and the catch would go untested.
    ASSERT_EQ(FastTextModelFile::check(path), std::nullopt);
    EXPECT_EQ(FastTextModel::load(path.string()), nullptr);
}

// A model of word vectors is a valid file and loads, but it has no labels. The predictions must
// then come back empty instead of failing.
TEST(FastTextModel, WordVectorsGiveNoLabels) {
    auto detector = FastTextModel::load(testing::unsupervisedModelPath());
    ASSERT_NE(detector, nullptr);
    EXPECT_TRUE(detector->predictLanguagesForText("aa1 bb2", 5).empty());
    EXPECT_FALSE(detector->predictTopLanguageForText("aa1 bb2"));
}

TEST(FastTextModel, GivesTheModelsOwnFiguresBestFirst) {
    auto detector = tiny();
    ASSERT_NE(detector, nullptr);
    const auto expected = testing::directPredictions(testing::tinyModelPath(), "aa1 aa2 bb1", 4);
    ASSERT_EQ(expected.size(), 4u);
    const auto predictions = detector->predictLanguagesForText("aa1 aa2 bb1", 4);
    ASSERT_EQ(predictions.size(), 4u);
    for (size_t i = 0; i < predictions.size(); ++i) {
        EXPECT_EQ(predictions[i].score(), expected[i].first) << i;
        // The entry with the unreadable label keeps its place and its score, so the list still has
        // four entries. Dropping it is the detector's task.
        if (expected[i].second == "__label__\xC3") {
            EXPECT_EQ(predictions[i].label(), "") << "a label that is not UTF-8 becomes empty";
        } else {
            EXPECT_EQ(predictions[i].label(), expected[i].second);
        }
        if (i > 0) {
            EXPECT_GE(predictions[i - 1].score(), predictions[i].score());
        }
    }
    EXPECT_EQ(predictions[0].label(), "__label__aa");

    const auto top = detector->predictTopLanguageForText("bb1 bb2");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->label(), "__label__bb");
    EXPECT_EQ(top->score(),
              testing::directPredictions(testing::tinyModelPath(), "bb1 bb2", 1)[0].first);
}

TEST(FastTextModel, KLimitsTheList) {
    auto detector = tiny();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->predictLanguagesForText("aa1", 2).size(), 2u);
    EXPECT_EQ(detector->predictLanguagesForText("aa1", 50).size(), 4u) << "the model has 4 labels";
    // A k past the library's 32-bit count still means "every label".
    for (const long k : {long{INT32_MAX}, long{INT32_MAX} + 1, LONG_MAX}) {
        EXPECT_EQ(detector->predictLanguagesForText("aa1", k).size(), 4u) << k;
    }
    // Zero and negative counts give an empty list and are not taken to mean "all".
    EXPECT_TRUE(detector->predictLanguagesForText("aa1", 0).empty());
    EXPECT_TRUE(detector->predictLanguagesForText("aa1", -3).empty());
}

TEST(FastTextModel, NothingForEmptyOrInvalidText) {
    auto detector = tiny();
    ASSERT_NE(detector, nullptr);
    EXPECT_TRUE(detector->predictLanguagesForText("", 5).empty());
    EXPECT_FALSE(detector->predictTopLanguageForText(""));
    // The whole text is refused although "aa1" in front of the bad bytes is a known word. The
    // detector therefore replaces such bytes before it calls this.
    EXPECT_TRUE(detector->predictLanguagesForText("aa1 \xFF\xFE", 5).empty());
    EXPECT_FALSE(detector->predictTopLanguageForText("aa1 \xC0\xAF"));  // overlong "/"
    // Only words the model never saw: no label at all.
    EXPECT_FALSE(detector->predictTopLanguageForText("zzz qqq"));
}

TEST(FastTextModel, ReadsOnlyTheFirstLine) {
    auto detector = tiny();
    ASSERT_NE(detector, nullptr);
    const auto firstLine = detector->predictLanguagesForText("aa1 aa2", 4);
    const auto twoLines = detector->predictLanguagesForText("aa1 aa2\nbb1 bb2 bb3 bb4", 4);
    ASSERT_EQ(firstLine.size(), twoLines.size());
    EXPECT_EQ(twoLines[0].label(), "__label__aa");
    // The line break ends the line as in training; what follows it is never read.
    const auto expected = testing::directPredictions(testing::tinyModelPath(), "aa1 aa2\n", 4);
    ASSERT_EQ(expected.size(), twoLines.size());
    // The scores are compared with the line including its break, not with firstLine: fastText
    // reads a line break as a token of its own, which can shift the figures a little.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(twoLines[i].score(), expected[i].first);
}

// The label is returned whole here. Removing the usual prefix is up to the detector's
// normalizedLabel().
TEST(FastTextModel, KeepsLabelsWithoutTheUsualPrefix) {
    auto detector = FastTextModel::load(testing::prefixModelPath());
    ASSERT_NE(detector, nullptr);
    const auto top = detector->predictTopLanguageForText("yy1 yy2");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->label(), "lang:yy");
}

}  // namespace
}  // namespace tolvane

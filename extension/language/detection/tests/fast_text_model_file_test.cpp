/*
 * Checks the inspection that a model file must pass before fastText may read it. Broken files are
 * made by cutting or patching the bytes of a valid model, so each one has a known fault. An
 * accepted file gives no value and a refused one gives a message. Where the loader is called as
 * well, it must return null for the same file.
 */
#include "extension/language/detection/fast_text_model_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "extension/language/detection/fast_text_model.h"
#include "tiny_model.h"

namespace tolvane {
namespace {

using testing::readFile;
using testing::writeFile;

TEST(FastTextModelFile, AcceptsTrainedAndShippedModels) {
    EXPECT_EQ(FastTextModelFile::check(testing::tinyModelPath()), std::nullopt);
    EXPECT_EQ(FastTextModelFile::check(testing::prefixModelPath()), std::nullopt);
    // Only the last check needs the large model; the two above have already run when the test is
    // skipped.
    if (!std::filesystem::exists(testing::realModelPath())) GTEST_SKIP() << "model not fetched";
    EXPECT_EQ(FastTextModelFile::check(testing::realModelPath()), std::nullopt);
}

TEST(FastTextModelFile, RejectsFilesThatAreNotModels) {
    testing::TemporaryFolder folder;
    writeFile(folder.file("empty.ftz"), "");
    writeFile(folder.file("text.ftz"), "__label__en hello world\n");
    // For unreadable or empty input only the presence of a message is required, not its wording.
    EXPECT_NE(FastTextModelFile::check(folder.file("empty.ftz")), std::nullopt);
    EXPECT_EQ(FastTextModelFile::check(folder.file("text.ftz")), "not a fastText model");
    EXPECT_NE(FastTextModelFile::check(folder.file("missing.ftz")), std::nullopt);
    EXPECT_NE(FastTextModelFile::check(folder.path()), std::nullopt) << "a folder";
}

TEST(FastTextModelFile, RejectsUnknownVersion) {
    testing::TemporaryFolder folder;
    std::string bytes = readFile(testing::tinyModelPath());
    const int32_t future = 13;
    // The version follows the four-byte magic number, which stays intact, so the refusal is due to
    // the version alone.
    std::memcpy(bytes.data() + 4, &future, sizeof future);
    writeFile(folder.file("future.bin"), bytes);
    EXPECT_EQ(FastTextModelFile::check(folder.file("future.bin")),
              "unsupported fastText model version 13");
}

// A model cut short anywhere must be refused before the library sees it: inside the dictionary
// the library would read past the end for ever.
TEST(FastTextModelFile, RejectsEveryTruncation) {
    testing::TemporaryFolder folder;
    const std::string bytes = readFile(testing::tinyModelPath());
    ASSERT_GT(bytes.size(), 200u);
    const std::filesystem::path cut = folder.file("cut.bin");
    // Every length below 400 is tried, so each field at the start of the file is cut at each of
    // its bytes; after that every 97th length keeps the test short. The full length is never
    // reached, as that file would be valid.
    for (size_t length = 0; length < bytes.size(); length += (length < 400 ? 1 : 97)) {
        writeFile(cut, bytes.substr(0, length));
        EXPECT_NE(FastTextModelFile::check(cut), std::nullopt) << "length " << length;
    }
}

TEST(FastTextModelFile, RejectsInconsistentSizes) {
    testing::TemporaryFolder folder;
    const std::string original = readFile(testing::tinyModelPath());
    // Header 8 bytes, arguments 56, then the dictionary: size, nwords, nlabels.
    struct Patch {
        size_t offset;
        int32_t value;
        const char* expected;
    };
    const Patch patches[] = {
        {8, 0, "inconsistent arguments"},           // dim 0
        {8 + 24, 9, "inconsistent arguments"},      // loss out of range
        {8 + 28, 0, "inconsistent arguments"},      // model out of range
        {8 + 20, 3, "inconsistent arguments"},      // word n-grams without buckets
        {64, -1, "inconsistent dictionary"},        // negative entry count
        {64, 30000000, "inconsistent dictionary"},  // past the library's vocabulary
        {68, 0, "inconsistent dictionary"},         // nwords + nlabels != size
    };
    for (const Patch& patch : patches) {
        // Each patch starts from a fresh copy, so exactly one field is wrong at a time. The
        // dictionary begins at 8 + 56 = 64, which puts its word count at 68.
        std::string bytes = original;
        std::memcpy(bytes.data() + patch.offset, &patch.value, sizeof patch.value);
        writeFile(folder.file("patched.bin"), bytes);
        EXPECT_EQ(FastTextModelFile::check(folder.file("patched.bin")), patch.expected)
            << "offset " << patch.offset;
        // The loader has to run the same inspection, or such a file would get as far as the
        // library.
        EXPECT_EQ(FastTextModel::load(folder.file("patched.bin").string()), nullptr);
    }
}

TEST(FastTextModelFile, RejectsTruncatedShippedModel) {
    if (!std::filesystem::exists(testing::realModelPath())) GTEST_SKIP() << "model not fetched";
    testing::TemporaryFolder folder;
    const std::string bytes = readFile(testing::realModelPath());
    // The last length lacks a single byte, so the check has to account for the file right to its
    // end.
    for (size_t length : {size_t{100}, size_t{5000}, size_t{200000}, bytes.size() - 1}) {
        writeFile(folder.file("cut.ftz"), bytes.substr(0, length));
        EXPECT_NE(FastTextModelFile::check(folder.file("cut.ftz")), std::nullopt) << length;
        EXPECT_EQ(FastTextModel::load(folder.file("cut.ftz").string()), nullptr);
    }
}

}  // namespace
}  // namespace tolvane

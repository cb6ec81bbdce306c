/*
 * Pins down the on-disk form of a cached translation: a four-byte big-endian header length, a
 * compact JSON header, then the raw message bytes. Encoding is checked first against the exact
 * layout and then by decoding back to an equal entry. Hand-built files go through decode alone,
 * which answers with an empty optional for anything malformed or inconsistent instead of a partly
 * filled entry. A separate pure JSON form, with the bytes in base64, gets its own round trip at
 * the end.
 */
#include "extension/results/translation_cache_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane {
namespace {

using nlohmann::json;
namespace File = TranslationCacheEntryFile;

// Sets every field, so a field lost in a round trip breaks equality. The message holds a NUL byte,
// hence the explicit length: 7 for "From: a", 4 for the line ends, 5 for "Hello", 1 for the NUL
// and 1 for "!" make 18. Without it the string would stop at the NUL.
TranslationCacheEntry fullEntry() {
    return TranslationCacheEntry{"translate:es",
                                 "es",
                                 0.875,
                                 true,
                                 true,
                                 std::string("From: a\r\n\r\nHello\0!", 18),
                                 std::string("{\"message\":{}}")};
}

// The bytes of a file with this header text and tail.
std::string fileOf(const std::string& header, const std::string& tail = "") {
    // Writes the length most significant byte first, so a 300-byte header (0x12C) gives 00 00 01
    // 2C. The header text is not checked, which lets the cases below frame broken JSON correctly.
    const auto n = static_cast<uint32_t>(header.size());
    std::string file;
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(char((n >> shift) & 0xFF));
    return file + header + tail;
}

// Reads the file by hand before calling decode, because a round trip alone would also pass if both
// directions changed the layout in the same way.
TEST(TranslationCacheEntryFile, LayoutIsLengthHeaderBytes) {
    const TranslationCacheEntry entry = fullEntry();
    const std::optional<std::string> file = File::encode(entry);
    ASSERT_TRUE(file);
    // Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise widen to a negative number and set the upper bits of the length.
    const uint32_t length = (uint32_t(uint8_t((*file)[0])) << 24) |
                            (uint32_t(uint8_t((*file)[1])) << 16) |
                            (uint32_t(uint8_t((*file)[2])) << 8) | uint32_t(uint8_t((*file)[3]));
    // The header is compact JSON, and no value of this entry contains a space, so any blank or
    // line break found would come from formatting.
    const std::string header = file->substr(4, length);
    EXPECT_EQ(header.find_first_of(" \n"), std::string::npos) << header;
    const json parsed = json::parse(header);
    EXPECT_EQ(parsed["plan"], "translate:es");
    EXPECT_EQ(parsed["language"], "es");
    EXPECT_EQ(parsed["score"], 0.875);
    EXPECT_EQ(parsed["lowConfidence"], true);
    EXPECT_EQ(parsed["translated"], true);
    EXPECT_EQ(parsed["hasBytes"], true);
    EXPECT_EQ(parsed["debugContext"], "eyJtZXNzYWdlIjp7fX0=");
    EXPECT_EQ(parsed["byteCount"], 18);
    EXPECT_FALSE(parsed.contains("bytes"));
    EXPECT_EQ(file->substr(4 + length), *entry.bytes);
    EXPECT_EQ(File::decode(*file), entry);
}

// Comparing everything after the length prefix also proves that no message bytes follow when bytes
// is absent. The keys appear in alphabetical order because nlohmann's default object type is a
// sorted map.
TEST(TranslationCacheEntryFile, AbsentFieldsAreLeftOut) {
    const TranslationCacheEntry entry{"translation_off", std::nullopt, std::nullopt, false, false,
                                      std::nullopt,      std::nullopt};
    const std::optional<std::string> file = File::encode(entry);
    ASSERT_TRUE(file);
    EXPECT_EQ(
        file->substr(4),
        R"({"hasBytes":false,"lowConfidence":false,"plan":"translation_off","translated":false})");
    EXPECT_EQ(File::decode(*file), entry);
}

// JSON has no notation for NaN or infinity, so encode refuses the whole entry rather than writing
// a score that would read back differently.
TEST(TranslationCacheEntryFile, NonFiniteScoreCannotBeWritten) {
    TranslationCacheEntry entry = fullEntry();
    entry.score = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(File::encode(entry));
    entry.score = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(File::encode(entry));
}

// Covers the pairs of translated and hasBytes. With hasBytes false, trailing bytes are ignored;
// with it true and no byteCount, as in these headers, the rest of the file is the message.
TEST(TranslationCacheEntryFile, HasBytesDecidesWhatFollows) {
    const std::string base = R"("plan":"p","lowConfidence":false,"translated":true)";
    const std::string untranslated = R"("plan":"p","lowConfidence":false,"translated":false)";
    // An untranslated entry may carry an empty message; a translated one may not (it would show
    // an empty email under "Translated from").
    std::optional<TranslationCacheEntry> empty =
        File::decode(fileOf("{" + untranslated + R"(,"hasBytes":true})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->bytes, std::string());
    EXPECT_FALSE(File::decode(fileOf("{" + base + R"(,"hasBytes":true})")));
    std::optional<TranslationCacheEntry> ignored =
        File::decode(fileOf("{" + untranslated + R"(,"hasBytes":false})", "trailing bytes"));
    ASSERT_TRUE(ignored);
    EXPECT_FALSE(ignored->bytes);
    // Translated means an output message follows: without one the entry is not believed.
    EXPECT_FALSE(File::decode(fileOf("{" + base + R"(,"hasBytes":false})", "trailing bytes")));
    EXPECT_FALSE(File::decode(fileOf("{" + base + R"(,"hasBytes":false})")));
    // Unknown keys are skipped, so a header with additional fields still decodes.
    std::optional<TranslationCacheEntry> extraKey =
        File::decode(fileOf("{" + base + R"(,"hasBytes":true,"future":[1,2]})", "abc"));
    ASSERT_TRUE(extraKey);
    EXPECT_EQ(extraKey->bytes, "abc");
    // An explicit null counts as an absent language, unlike a value of the wrong type, which makes
    // the file a miss in the table below.
    std::optional<TranslationCacheEntry> nullLanguage =
        File::decode(fileOf("{" + untranslated + R"(,"hasBytes":false,"language":null})"));
    ASSERT_TRUE(nullLanguage);
    EXPECT_FALSE(nullLanguage->language);
}

struct CorruptCase {
    const char* name;
    std::string file;
};

// Tests are listed by the case name, not by the bytes of the case.
void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class CorruptEntryFiles : public ::testing::TestWithParam<CorruptCase> {};

// Decode has to report each of these as an empty optional. An exception thrown out of it would
// fail the case as well.
TEST_P(CorruptEntryFiles, AreMisses) {
    EXPECT_FALSE(File::decode(GetParam().file));
}

// Both fragments lack the braces, so a case can append one bad key to fields that are otherwise
// complete and the miss can be blamed on that key.
const std::string kFields =
    R"("plan":"p","lowConfidence":false,"translated":false,"hasBytes":false)";
const std::string kWithBytes =
    R"("plan":"p","lowConfidence":false,"translated":true,"hasBytes":true)";

// Drops the last 3 of the 18 message bytes. The header still says byteCount 18 while 15 follow,
// which is how a shortened message is noticed.
std::string truncatedEntry() {
    std::string file = *File::encode(fullEntry());
    file.resize(file.size() - 3);
    return file;
}

// The first rows attack the length prefix: 00 00 01 00 promises 256 header bytes where two follow,
// and FF FF FF FF plus the 4 prefix bytes would wrap to 3 in 32-bit arithmetic and seem to fit.
// Later rows break the JSON, drop or mistype one field, exceed the range of a double with 1e999,
// or make byteCount disagree with the tail, such as 4 against "abc".
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptEntryFiles,
    ::testing::Values(
        CorruptCase{"Empty", ""}, CorruptCase{"ThreeBytes", std::string("\0\0\0", 3)},
        CorruptCase{"HeaderLengthZero", std::string("\0\0\0\0{}", 6)},
        CorruptCase{"HeaderLongerThanFile", std::string("\0\0\1\0{}", 6)},
        CorruptCase{"HeaderLengthFFFFFFFF", std::string("\xFF\xFF\xFF\xFF{}", 6)},
        CorruptCase{"NotJson", fileOf("{plan:")}, CorruptCase{"NotAnObject", fileOf("[1,2,3]")},
        CorruptCase{"InvalidUtf8", fileOf("{" + kFields + ",\"language\":\"\xFF\"}")},
        CorruptCase{"MissingPlan",
                    fileOf(R"({"lowConfidence":false,"translated":false,"hasBytes":false})")},
        CorruptCase{"MissingHasBytes",
                    fileOf(R"({"plan":"p","lowConfidence":false,"translated":false})")},
        CorruptCase{"MissingTranslated",
                    fileOf(R"({"plan":"p","lowConfidence":false,"hasBytes":false})")},
        CorruptCase{
            "PlanNotText",
            fileOf(R"({"plan":5,"lowConfidence":false,"translated":false,"hasBytes":false})")},
        CorruptCase{
            "FlagAsNumber",
            fileOf(R"({"plan":"p","lowConfidence":0,"translated":false,"hasBytes":false})")},
        CorruptCase{"LanguageNotText", fileOf("{" + kFields + R"(,"language":1})")},
        CorruptCase{"ScoreNotNumber", fileOf("{" + kFields + R"(,"score":"0.5"})")},
        CorruptCase{"ScoreOverflows", fileOf("{" + kFields + R"(,"score":1e999})")},
        CorruptCase{"ContextNotBase64", fileOf("{" + kFields + R"(,"debugContext":"***"})")},
        CorruptCase{"ByteCountNegative", fileOf("{" + kWithBytes + R"(,"byteCount":-1})", "")},
        CorruptCase{"ByteCountLarger", fileOf("{" + kWithBytes + R"(,"byteCount":4})", "abc")},
        CorruptCase{"TruncatedMessage", truncatedEntry()},
        CorruptCase{"TranslatedWithNoBytes", fileOf("{" + kWithBytes + R"(,"byteCount":0})", "")},
        CorruptCase{"TranslatedWithNoBytesUncounted", fileOf("{" + kWithBytes + "}", "")}),
    [](const auto& info) { return std::string(info.param.name); });

// In this form the message travels inside the object as base64, so the NUL byte survives as text.
// A missing required field or a value that is not an object gives an empty optional here too.
TEST(TranslationCacheEntry, JsonFormRoundTrips) {
    const TranslationCacheEntry entry = fullEntry();
    const std::optional<json> object = entry.toJSON();
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["bytes"], "RnJvbTogYQ0KDQpIZWxsbwAh");
    EXPECT_EQ(TranslationCacheEntry::fromJSON(*object), entry);
    EXPECT_FALSE(TranslationCacheEntry::fromJSON(json::parse(R"({"plan":"p"})")));
    EXPECT_FALSE(TranslationCacheEntry::fromJSON(json::array()));
}

}  // namespace
}  // namespace tolvane

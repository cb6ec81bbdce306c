/*
 * Checks the JSON context record that goes with a decoded message: how it is written from a result
 * and a summary, how a stored record gets a new summary, and how single values are read back. The
 * helpers at the top build one filled summary, one filled set of engine diagnostics and a result
 * around them; the tests change a copy where they need an edge case. The tests share two rules:
 * what is absent is left out instead of written as null, and a value of the wrong type or out of
 * range reads as absent. The last tests call the record reader directly, with values that parsed
 * text cannot hold.
 */
#include "extension/pipeline/decoded_message_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "extension/pipeline/context_record_reader.h"

namespace tolvane {
namespace {

using nlohmann::json;
namespace Context = DecodedMessageContext;

// The sender stays unset, so comparing a summary read back with this one also shows that an absent
// field stays absent. No value contains a space, which the compact-form test relies on when it
// searches the whole record for white space.
DecodedMessageContext::Summary sampleSummary() {
    Context::Summary summary;
    summary.key = "mid-abc";
    summary.cacheKey = "mid-abc#0123456789abcdef0123456789abcdef";
    summary.plan = "translate:es";
    summary.lowConfidence = false;
    summary.translated = true;
    summary.cached = false;
    summary.elapsedMs = 42;
    summary.language = "es";
    summary.score = 0.93;
    return summary;
}

// The numbers agree with each other: 1180 - 1200 gives the delta of -20, and the one splice, 300
// bytes replaced by 280, gives the same. The three transfer encodings differ, as do the two line
// ending styles, so a value written under a neighbour's key would show. The original charset is
// left unset.
LosslessMime::DebugInfo sampleDebugInfo() {
    LosslessMime::DebugInfo info;
    info.inputBytes = 1200;
    info.outputBytes = 1180;
    info.deltaBytes = -20;
    info.transformEnabled = true;
    info.transformAttempted = true;
    info.transformApplied = true;
    info.decisionReason = "ok";
    info.textPartCount = 2;
    info.htmlCount = 1;
    info.plainCount = 1;
    info.chosenPartIndex = 1;
    info.rootContentType = LosslessMime::TextPartInfo::ContentType::multipart;
    info.rootContentSubtype = "alternative";
    info.rootBoundary = "b1";
    info.rootTransferEncoding = LosslessMime::TextPartInfo::TransferEncoding::sevenBit;
    info.chosenContentType = LosslessMime::TextPartInfo::ContentType::textHtml;
    info.chosenCharset = "utf-8";
    info.chosenTransferEncoding = LosslessMime::TextPartInfo::TransferEncoding::quotedPrintable;
    info.chosenTransferEncodingOriginal = LosslessMime::TextPartInfo::TransferEncoding::base64;
    info.chosenLineEndingStyle = LosslessMime::TextPartInfo::LineEndingStyle::lf;
    info.replacementEncodedLineEndingStyle = LosslessMime::TextPartInfo::LineEndingStyle::mixed;
    info.spliceCount = 1;
    info.splices = {{400, 300, 280}};
    info.lastErrorCode = 0;
    return info;
}

// Without `info` the result has no diagnostics. `withLanguage` set to false leaves out the
// language, its score and its source together, for the test of absent keys.
MimeProcessingResult resultWith(
    std::optional<LosslessMime::DebugInfo> info,
    std::optional<MimeProcessingResult::LanguageDebug> languageDebug = std::nullopt,
    bool withLanguage = true) {
    std::optional<MimeDebugInfo> debug;
    if (info) debug = MimeDebugInfo{*info};
    MimeProcessingResult::Fields fields;
    fields.transport.reserialized = "bytes";
    fields.debugInfo = debug;
    fields.languageDebugInfo = std::move(languageDebug);
    if (withLanguage) {
        fields.detectedLanguage = "es";
        fields.detectedLanguageScore = 0.93;
        fields.detectedLanguageSource = "fasttext";
    }
    return MimeProcessingResult(std::move(fields));
}

TEST(DecodedMessageContext, WithoutDebugInfoOnlyTheMessageCompactly) {
    const std::optional<std::string> record =
        Context::contextJSON(MimeProcessingResult::unchanged("x"), sampleSummary().toJSON());
    ASSERT_TRUE(record);
    // With no diagnostics the record is written on one line; the pretty form is kept for records
    // with a "debug" object.
    EXPECT_EQ(record->find_first_of(" \n\t"), std::string::npos) << *record;
    const json parsed = json::parse(*record);
    EXPECT_EQ(parsed.size(), 1u);
    EXPECT_EQ(Context::Summary::fromJSON(parsed["message"]), sampleSummary());
}

TEST(DecodedMessageContext, WithDebugInfoPrettyPrintedAndReadBack) {
    // One value of each kind: flag, text, integer and double. The explicit `int64_t` makes 512 an
    // integer entry, and 12.5 has a fraction, so the kind checks at the end can tell the two
    // apart.
    MimeProcessingResult::LanguageDebug languageDebug{{"languageDetectionRequested", true},
                                                      {"languageCandidates", "es=0.930"},
                                                      {"languageSampleRawLength", int64_t{512}},
                                                      {"translationElapsedMs", 12.5}};
    const std::optional<std::string> record = Context::contextJSON(
        resultWith(sampleDebugInfo(), languageDebug), sampleSummary().toJSON());
    ASSERT_TRUE(record);
    // A line break and two spaces before the key show both the pretty printing and its indent
    // width.
    EXPECT_NE(record->find("\n  \"debug\": {"), std::string::npos) << *record;
    const json parsed = json::parse(*record);
    EXPECT_EQ(parsed.size(), 2u);
    EXPECT_EQ(Context::Summary::fromJSON(parsed["message"]), sampleSummary());
    const json& debug = parsed["debug"];
    EXPECT_EQ(debug["deltaBytes"], -20);
    EXPECT_EQ(debug["rootContentType"], "multipart");
    EXPECT_EQ(debug["chosenContentType"], "textHtml");
    EXPECT_EQ(debug["chosenTransferEncoding"], "quotedPrintable");
    EXPECT_EQ(debug["chosenTransferEncodingOriginal"], "base64");
    EXPECT_EQ(debug["chosenLineEndingStyle"], "lf");
    EXPECT_EQ(debug["replacementEncodedLineEndingStyle"], "mixed");
    // The three numbers of a splice become named members in the order offset, old length, new
    // length.
    EXPECT_EQ(debug["splices"], json::parse(R"([{"offset":400,"oldLength":300,"newLength":280}])"));
    EXPECT_EQ(debug["detectedLanguage"], "es");
    EXPECT_EQ(debug["detectedLanguageSource"], "fasttext");
    // Language-debug values keep their kinds.
    EXPECT_TRUE(debug["languageDebug"]["languageDetectionRequested"].is_boolean());
    EXPECT_TRUE(debug["languageDebug"]["languageSampleRawLength"].is_number_integer());
    EXPECT_TRUE(debug["languageDebug"]["translationElapsedMs"].is_number_float());
    // 38 keys always, and 7 of the 9 optional ones (no error, no original charset).
    EXPECT_EQ(debug.size(), 45u);
}

// Sets one field at a time on an empty summary. A single key in the output shows that the other
// fields were left out, and the equal summary read back shows that writer and reader use the same
// key. Nothing checks the table for completeness, so a new field needs its own row here.
TEST(DecodedMessageContext, EveryFieldIsWrittenUnderItsKeyAndReadBackAlone) {
    using Summary = Context::Summary;
    const std::vector<std::pair<std::string, std::function<void(Summary&)>>> fields = {
        {"key", [](Summary& s) { s.key = "mid-1"; }},
        {"cacheKey", [](Summary& s) { s.cacheKey = "mid-1#00"; }},
        {"plan", [](Summary& s) { s.plan = "not_switched_on:de"; }},
        {"lowConfidence", [](Summary& s) { s.lowConfidence = true; }},
        {"translated", [](Summary& s) { s.translated = false; }},
        {"cached", [](Summary& s) { s.cached = true; }},
        {"elapsedMs", [](Summary& s) { s.elapsedMs = 7; }},
        {"language", [](Summary& s) { s.language = "de"; }},
        {"score", [](Summary& s) { s.score = 0.5; }},
        {"sender", [](Summary& s) { s.sender = "a@example.org"; }},
    };
    for (const auto& [key, set] : fields) {
        Summary summary;
        set(summary);
        const json written = summary.toJSON();
        // An assertion that ends the test, so after a wrong key count the later rows are not
        // tried.
        ASSERT_EQ(written.size(), 1u) << key;
        EXPECT_TRUE(written.contains(key)) << key;
        EXPECT_EQ(Summary::fromJSON(written), summary) << key;
    }
}

// The names are part of the record's format, so they are spelled out here instead of derived. A
// new enumerator is not picked up by these tables and needs a row.
TEST(DecodedMessageContext, EngineCaseNames) {
    using ContentType = LosslessMime::TextPartInfo::ContentType;
    using TransferEncoding = LosslessMime::TextPartInfo::TransferEncoding;
    using LineEndingStyle = LosslessMime::TextPartInfo::LineEndingStyle;
    const std::vector<std::pair<ContentType, std::string>> types = {
        {ContentType::textPlain, "textPlain"},         {ContentType::textHtml, "textHtml"},
        {ContentType::textOther, "textOther"},         {ContentType::multipart, "multipart"},
        {ContentType::messageRfc822, "messageRfc822"}, {ContentType::other, "other"}};
    for (const auto& [value, name] : types) EXPECT_EQ(Context::caseName(value), name);
    const std::vector<std::pair<TransferEncoding, std::string>> encodings = {
        {TransferEncoding::sevenBit, "sevenBit"},
        {TransferEncoding::eightBit, "eightBit"},
        {TransferEncoding::binary, "binary"},
        {TransferEncoding::quotedPrintable, "quotedPrintable"},
        {TransferEncoding::base64, "base64"},
        {TransferEncoding::unknown, "unknown"}};
    for (const auto& [value, name] : encodings) EXPECT_EQ(Context::caseName(value), name);
    const std::vector<std::pair<LineEndingStyle, std::string>> endings = {
        {LineEndingStyle::crlf, "crlf"},
        {LineEndingStyle::lf, "lf"},
        {LineEndingStyle::mixed, "mixed"}};
    for (const auto& [value, name] : endings) EXPECT_EQ(Context::caseName(value), name);
}

TEST(DecodedMessageContext, LargestIndexIsMinusOne) {
    LosslessMime::DebugInfo info = sampleDebugInfo();
    // The largest index is written as -1, the same as the engine's own mark, so a reader of the
    // record has one value to test for.
    info.chosenPartIndex = std::numeric_limits<int64_t>::max();
    const json debug = Context::diagnostics(resultWith(info));
    EXPECT_EQ(debug["chosenPartIndex"], -1);
    info.chosenPartIndex = -1;  // the engine's own "none"
    EXPECT_EQ(Context::diagnostics(resultWith(info))["chosenPartIndex"], -1);
}

TEST(DecodedMessageContext, NoSplicesIsAnEmptyArray) {
    LosslessMime::DebugInfo info = sampleDebugInfo();
    info.splices.clear();
    info.spliceCount = 0;
    const json debug = Context::diagnostics(resultWith(info));
    // The key stays, with an empty array, unlike the optional values, whose keys disappear.
    EXPECT_EQ(debug["splices"], json::array());
    EXPECT_EQ(debug["spliceCount"], 0);
}

TEST(DecodedMessageContext, AbsentOptionalsAreLeftOutNeverNull) {
    LosslessMime::DebugInfo info = sampleDebugInfo();
    info.rootContentSubtype.reset();
    info.rootBoundary.reset();
    info.chosenCharset.reset();
    info.chosenCharsetOriginal.reset();
    // No language and no language diagnostics either, and an empty summary, so each optional value
    // of the record is absent at once.
    const std::optional<std::string> record =
        Context::contextJSON(resultWith(info, std::nullopt, false), Context::Summary{}.toJSON());
    ASSERT_TRUE(record);
    // Searching the whole text for "null" works because no sample value contains that word.
    EXPECT_EQ(record->find("null"), std::string::npos) << *record;
    const json debug = json::parse(*record)["debug"];
    // These nine are the optional keys behind the count of 45 in the pretty-printing test; a new
    // optional key belongs in both places.
    for (const char* key : {"rootContentSubtype", "rootBoundary", "chosenCharset",
                            "chosenCharsetOriginal", "detectedLanguage", "detectedLanguageScore",
                            "detectedLanguageSource", "detectedLanguageError", "languageDebug"}) {
        EXPECT_FALSE(debug.contains(key)) << key;
    }
    EXPECT_EQ(json::parse(*record)["message"], json::object());
}

TEST(DecodedMessageContext, TextThatIsNotUtf8IsRepairedNotDropped) {
    LosslessMime::DebugInfo info = sampleDebugInfo();
    // In UTF-8 the byte E9 opens a three-byte sequence, but a hyphen follows, so the text is
    // invalid. A strict JSON writer would refuse it and the whole record would be lost over one
    // header value.
    info.rootBoundary = std::string("b\xE9-1");  // a Latin-1 byte straight from a header
    const std::optional<std::string> record =
        Context::contextJSON(resultWith(info), sampleSummary().toJSON());
    ASSERT_TRUE(record);
    // EF BF BD is U+FFFD, the replacement character: only the bad byte changes, and the text on
    // both sides is kept.
    EXPECT_EQ(json::parse(*record)["debug"]["rootBoundary"], "b\xEF\xBF\xBD-1");
}

// JSON has no notation for NaN or infinity, and the library writes them as null. Searching for
// "null" therefore catches one that slipped through, in the summary or in the language
// diagnostics.
TEST(DecodedMessageContext, NonFiniteNumbersAreLeftOut) {
    MimeProcessingResult::LanguageDebug languageDebug{
        {"translationElapsedMs", std::numeric_limits<double>::quiet_NaN()}};
    Context::Summary summary = sampleSummary();
    summary.score = std::numeric_limits<double>::infinity();
    const std::optional<std::string> record =
        Context::contextJSON(resultWith(sampleDebugInfo(), languageDebug), summary.toJSON());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->find("null"), std::string::npos) << *record;
    EXPECT_FALSE(json::parse(*record)["message"].contains("score"));
}

TEST(DecodedMessageContext, StoredPrettyRecordReadBackCompactWithNewSummary) {
    // Stored with an empty summary and diagnostics, hence in the pretty form; the line break is
    // asserted so that the compact answer below proves a real change.
    const std::optional<std::string> stored =
        Context::contextJSON(resultWith(sampleDebugInfo()), json::object());
    ASSERT_TRUE(stored);
    ASSERT_NE(stored->find('\n'), std::string::npos);
    Context::Summary summary = sampleSummary();
    summary.cached = true;
    const std::optional<std::string> answered = Context::replacingSummary(stored, summary.toJSON());
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->find_first_of("\n"), std::string::npos);
    const json parsed = json::parse(*answered);
    // Compared as parsed values, since the layout differs: the diagnostics must survive the
    // rewrite while the message part is replaced.
    EXPECT_EQ(parsed["debug"], json::parse(*stored)["debug"]);
    EXPECT_EQ(Context::Summary::fromJSON(parsed["message"]), summary);
}

// Four unreadable inputs: no record, broken JSON, valid JSON that is not an object, and empty
// text. Each still gives an answer, holding the new summary and no "debug" key.
TEST(DecodedMessageContext, UnreadableStoredRecordGivesOnlyTheSummary) {
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>(), std::optional<std::string>("{not json"),
          std::optional<std::string>("[1,2]"), std::optional<std::string>("")}) {
        const std::optional<std::string> answered =
            Context::replacingSummary(stored, sampleSummary().toJSON());
        ASSERT_TRUE(answered);
        EXPECT_EQ(json::parse(*answered), json({{"message", sampleSummary().toJSON()}}));
    }
}

// Records come back from the mail client and from cache files: any number may be out of range.
struct NumberCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    std::string value;  // JSON text of "elapsedMs" and "score"
    std::optional<int64_t> elapsedMs;
    std::optional<double> score;
};

// Tests are listed by the case name, not by the bytes of the case.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class ContextNumbers : public ::testing::TestWithParam<NumberCase> {};

// The same number goes into both fields because their rules differ: `elapsedMs` takes whole
// numbers from 0 up to the largest int64, `score` takes 0 to 1. So 7.0 reads as 7 milliseconds but
// as no score, and 0.5 as a score but no milliseconds.
TEST_P(ContextNumbers, ReadWithRangeAndFiniteness) {
    const std::string text =
        "{\"elapsedMs\":" + GetParam().value + ",\"score\":" + GetParam().value + "}";
    const Context::Summary summary = Context::Summary::fromJSON(json::parse(text));
    EXPECT_EQ(summary.elapsedMs, GetParam().elapsedMs);
    EXPECT_EQ(summary.score, GetParam().score);
    // -0.0 equals 0.0, so the comparison above cannot see the sign; this checks that a negative
    // zero comes back as plain zero.
    if (summary.score) {
        EXPECT_FALSE(std::signbit(*summary.score));
    }
}

// The edges sit side by side: 9223372036854775807 is the largest int64 and is read, while one
// more, 2 to the 63rd, is absent whether written as an integer or as a double. Text, null and true
// are not converted to numbers, so "5" in quotes is absent too.
INSTANTIATE_TEST_SUITE_P(
    Table, ContextNumbers,
    ::testing::Values(
        NumberCase{"Huge", "1e300", std::nullopt, std::nullopt},
        NumberCase{"NegativeZero", "-0.0", 0, 0.0}, NumberCase{"Zero", "0", 0, 0.0},
        NumberCase{"One", "1", 1, 1.0}, NumberCase{"WholeDouble", "7.0", 7, std::nullopt},
        NumberCase{"Fraction", "0.5", std::nullopt, 0.5},
        NumberCase{"Negative", "-3", std::nullopt, std::nullopt},
        NumberCase{"TwoToThe63", "9223372036854775808", std::nullopt, std::nullopt},
        NumberCase{"TwoToThe63AsDouble", "9.223372036854775808e18", std::nullopt, std::nullopt},
        NumberCase{"LargestInteger", "9223372036854775807", 9223372036854775807, std::nullopt},
        NumberCase{"String", "\"5\"", std::nullopt, std::nullopt},
        NumberCase{"Null", "null", std::nullopt, std::nullopt},
        NumberCase{"Bool", "true", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Converting NaN or infinity to an integer is undefined behaviour in C++, so the reader has to
// turn them away before any cast. The plain number read refuses them as well.
TEST(ContextRecordReader, NotANumberNeverReachesAnIntegerConversion) {
    // Parsed records cannot hold NaN or infinity, but a record built in memory can.
    json record = {{"a", std::numeric_limits<double>::quiet_NaN()},
                   {"b", std::numeric_limits<double>::infinity()},
                   {"c", -std::numeric_limits<double>::infinity()}};
    for (const char* key : {"a", "b", "c"}) {
        EXPECT_FALSE(ContextRecordReader::integer(record, key)) << key;
        EXPECT_FALSE(ContextRecordReader::number(record, key)) << key;
    }
}

// Each key exists but holds another type, and the answer is the same as for a missing key: an
// empty optional, or a null pointer from `object`.
TEST(ContextRecordReader, WrongTypesAreAbsent) {
    const json record = json::parse(R"({"t": 5, "f": "yes", "o": [1], "m": {"x": 1}})");
    EXPECT_FALSE(ContextRecordReader::text(record, "t"));
    EXPECT_FALSE(ContextRecordReader::flag(record, "f"));
    EXPECT_EQ(ContextRecordReader::object(record, "o"), nullptr);
    EXPECT_NE(ContextRecordReader::object(record, "m"), nullptr);
    // The container itself may be of the wrong type: looking up a key in an array gives an absent
    // value instead of an exception.
    EXPECT_FALSE(ContextRecordReader::text(json::array(), "t"));
    // Only an object counts as a record. Arrays and bare strings are valid JSON but are refused,
    // while an empty object is accepted.
    EXPECT_FALSE(Context::parse("[]"));
    EXPECT_FALSE(Context::parse("\"text\""));
    EXPECT_TRUE(Context::parse("{}"));
}

}  // namespace
}  // namespace tolvane

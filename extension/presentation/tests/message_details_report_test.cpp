/*
 * Checks how a JSON context record becomes the text of the details view. The message object gives
 * a summary whose missing values show as defaults, the debug object gives lines that appear only
 * when their values are usable, and a blank line parts the two. A record that parses but holds
 * neither gives a fixed sentence, while one that does not parse gives a failure text with a
 * preview of its start. The expected texts are complete, so a change in wording, order or spacing
 * shows up here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extension/presentation/message_details_view_controller.h"

namespace tolvane {
namespace {

// Lets the tables below call the static function by a short name; it adds nothing to the result.
std::string report(const std::string& record) {
    return MessageDetailsViewController::report(record);
}

// An empty message object still gives the summary: a missing plan or key becomes "?", missing
// flags become "no" and a missing time becomes 0 ms. Only the language line is left out. A debug
// object that yields no line is still announced by a sentence of its own, so the reader can tell
// it from a record without one.
TEST(MessageDetailsReportTest, RecordToText) {
    struct Case {
        const char* label;
        std::string record;
        std::string expected;
    };
    // Worked values: a score of 0.876 is shown as 0.88, but fastTextScore 0.91234 keeps four
    // decimals as 0.9123. In the language debug the known keys come in a fixed order, then alpha
    // and zeta by name, with their values as JSON. Of the five splices the first three are
    // considered; the second has no newLength and is dropped, which leaves @1 and @20, and the
    // dots stand for the rest. An equal original and final encoding is shown once, a differing
    // charset as old→new.
    const std::vector<Case> cases = {
        {"empty object", "{}", "No details available."},
        {"not an object", "[1,2]", "No details available."},
        {"a string", "\"text\"", "No details available."},
        {"plan only", R"({"message":{"plan":"translate:es"}})",
         "Decision: translate:es\nTranslated: no\nFrom cache: no, 0 ms\nEmail key: ?"},
        {"full summary",
         R"({"message":{"plan":"translate:es","language":"es","score":0.876,"lowConfidence":true,
             "translated":true,"cached":true,"elapsedMs":42,"key":"mid-abc"}})",
         "Decision: translate:es\nLanguage: es (score 0.88), unsure\nTranslated: yes\n"
         "From cache: yes, 42 ms\nEmail key: mid-abc"},
        {"debug without matching keys", R"({"message":{},"debug":{"other":1}})",
         "Decision: ?\nTranslated: no\nFrom cache: no, 0 ms\nEmail key: ?\n\n"
         "Debug info available (no details)"},
        {"debug only, no summary", R"({"debug":{"inputBytes":10,"outputBytes":10,"deltaBytes":0}})",
         "Size: 10 → 10 bytes (Δ +0)"},
        {"negative delta", R"({"debug":{"inputBytes":22,"outputBytes":10,"deltaBytes":-12}})",
         "Size: 22 → 10 bytes (Δ -12)"},
        {"transform failed with reason",
         R"({"debug":{"transformEnabled":true,"transformAttempted":true,"transformApplied":false,
             "decisionReason":"translate:es"}})",
         "Transform: ✗ failed\n  Enabled: true, Attempted: true, Applied: false\n"
         "Reason: translate:es"},
        {"transform states",
         R"({"debug":{"transformEnabled":false,"transformAttempted":false,"transformApplied":false,"decisionReason":""}})",
         "Transform: disabled (feature flag off)\n  Enabled: false, Attempted: false, Applied: "
         "false"},
        {"transform skipped",
         R"({"debug":{"transformEnabled":true,"transformAttempted":false,"transformApplied":false}})",
         "Transform: skipped (not attempted)\n  Enabled: true, Attempted: false, Applied: false"},
        {"transform applied",
         R"({"debug":{"transformEnabled":true,"transformAttempted":true,"transformApplied":true}})",
         "Transform: ✓ applied\n  Enabled: true, Attempted: true, Applied: true"},
        {"language lines",
         R"({"debug":{"detectedLanguage":"es","detectedLanguageScore":0.5,
             "detectedLanguageSource":"fasttext","detectedLanguageError":"","x":1}})",
         "Language: es (score 0.50)\nLanguage source: fasttext"},
        {"language debug",
         R"({"debug":{"languageDebug":{"languageProcessedText":"hola","zeta":[1],"alpha":null,
             "fastTextLoaded":true,"fastTextScore":0.91234,"languageSampleRawLength":12,
             "languageDetectionRequested":false,"fastTextRawLabel":"__label__es"}}})",
         "Processed text: hola\nLanguage debug:\n  languageDetectionRequested: false\n"
         "  languageSampleRawLength: 12\n  fastTextLoaded: true\n"
         "  fastTextRawLabel: __label__es\n  fastTextScore: 0.9123\n  alpha: null\n  zeta: [1]"},
        {"parts and root",
         R"({"debug":{"textPartCount":2,"htmlCount":1,"plainCount":1,"rootContentType":"multipart",
             "rootContentSubtype":"alternative","rootTransferEncoding":"7bit","rootChildrenCount":2,
             "rootBoundaryLineMatchCount":3,"rootBoundary":"b1"}})",
         "Parts: 2 total (1 HTML, 1 plain)\n"
         "Root: multipart/alternative, enc=7bit, children=2, boundaryLines=3\n  boundary=b1"},
        {"chosen part",
         R"({"debug":{"chosenPartIndex":1,"chosenContentType":"text/html","chosenCharset":"utf-8",
             "chosenCharsetOriginal":"iso-8859-1","chosenTransferEncoding":"quoted-printable",
             "chosenTransferEncodingOriginal":"quoted-printable",
             "chosenHeaderBodySeparatorLength":2,"chosenHeaderSpanLength":40,
             "chosenBodySpanLength":300,"replacementEncodedBodyLength":320,
             "replacementEncodedMaxLineLen":76,"replacementEncodedLineEndingStyle":"crlf"}})",
         "Chosen: part #1 (text/html), charset=iso-8859-1→utf-8, enc=quoted-printable\n"
         "  Header: 40 bytes + sepLen=2, body=300 bytes\n"
         "  Replacement: 320 bytes, maxLine=76, eol=crlf"},
        {"chosen none", R"({"debug":{"chosenPartIndex":-1,"chosenCharset":"utf-8"}})",
         "Chosen: none"},
        {"only original charset",
         R"({"debug":{"chosenPartIndex":0,"chosenCharsetOriginal":"iso-8859-1"}})",
         "Chosen: part #0, charset=iso-8859-1"},
        {"spans and five splices",
         R"({"debug":{"visibleSpanCount":4,"bytesInSpansTotal":90,"spliceCount":5,"splices":[
             {"offset":1,"oldLength":2,"newLength":3},{"offset":10,"oldLength":4},
             {"offset":20,"oldLength":5,"newLength":6},{"offset":30,"oldLength":1,"newLength":1},
             {"offset":40,"oldLength":1,"newLength":1}]}})",
         "Spans: 4, 90 bytes\nSplices: 5\n  @1: 2→3, @20: 5→6..."},
        {"zero spans and splices", R"({"debug":{"visibleSpanCount":0,"spliceCount":0}})",
         "Debug info available (no details)"},
        {"error message", R"({"debug":{"lastErrorCode":3,"lastErrorMessage":"bad part"}})",
         "Error: bad part"},
        {"error code", R"({"debug":{"lastErrorCode":-2,"lastErrorMessage":""}})", "Error code: -2"},
        {"huge, negative, fractional and mistyped numbers drop their lines",
         R"({"message":{"plan":7,"elapsedMs":-5,"score":"0.5","language":"es","translated":"yes"},
             "debug":{"inputBytes":1e300,"outputBytes":1,"deltaBytes":0,"textPartCount":-1,
             "chosenPartIndex":1.5,"visibleSpanCount":18446744073709551616,
             "lastErrorCode":4294967296,"detectedLanguageScore":1}})",
         "Decision: ?\nLanguage: es\nTranslated: no\nFrom cache: no, 0 ms\nEmail key: ?\n\n"
         "Debug info available (no details)"},
    };
    // EXPECT lets the remaining rows run after a failure. The last row shows the rule for bad
    // values: 18446744073709551616 is one more than 64 bits can hold and 4294967296 is too large
    // for 32, so those lines vanish rather than show a wrapped number. A string score drops only
    // the score, and the language stays.
    for (const Case& c : cases) EXPECT_EQ(report(c.record), c.expected) << c.label;
}

// The preview is cut by length and gets dots only when something was cut. Text that is no JSON
// must still give the reader something to look at, never an exception.
TEST(MessageDetailsReportTest, UnparsableRecords) {
    const std::string longText(500, 'a');
    // Of the 500 letters 200 are kept, followed by the dots.
    EXPECT_EQ(report(longText),
              "Failed to parse context JSON.\nPreview: " + std::string(200, 'a') + "...");
    // Shorter than the limit, so the whole text is shown and no dots follow.
    EXPECT_EQ(report("{\"message\":"), "Failed to parse context JSON.\nPreview: {\"message\":");
    // Characters, not bytes: 200 two-byte letters stay whole.
    std::string accented;
    // 201 letters take 402 bytes, one letter over the limit. Cutting at 200 bytes would show only
    // 100 of them.
    for (int i = 0; i < 201; ++i) accented += "é";
    EXPECT_EQ(report(accented),
              "Failed to parse context JSON.\nPreview: " + accented.substr(0, 400) + "...");
    // These first two bytes are not valid UTF-8 and so cannot be previewed as text; the plain "no
    // details" sentence is expected instead of a failure with a preview.
    EXPECT_EQ(report("\xff\xfe{"), "No details available.");
    // An empty record is a parse failure, unlike the empty object above, and its preview is empty.
    EXPECT_EQ(report(""), "Failed to parse context JSON.\nPreview: ");
    // Nesting far beyond any record is refused before it can exhaust the stack.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The brackets are balanced, so only the depth of 200000 can be the reason for refusal.
    // Checking the start is enough, since the preview is cut like any other.
    EXPECT_TRUE(report(deep).starts_with("Failed to parse context JSON.\nPreview: [[["));
}

}  // namespace
}  // namespace tolvane

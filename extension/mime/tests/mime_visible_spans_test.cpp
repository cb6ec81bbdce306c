// Visible-text spans of a text part, and the transform that rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

using Spans = std::vector<std::pair<size_t, size_t>>;

// Copies the engine's array into pairs, so a test can compare it with a literal using ==, and
// frees the array before returning. The expectation does not stop the test: a failing call that
// leaves spans and count as they are gives an empty list, with the failure already recorded.
Spans spansOf(lm_doc* doc, size_t index) {
    lm_span_t* spans = nullptr;
    size_t count = 0;
    EXPECT_EQ(lm_visible_text_spans(doc, index, &spans, &count), 0);
    Spans out;
    for (size_t i = 0; i < count; ++i) out.emplace_back(spans[i].start, spans[i].end);
    lm_free_spans(spans);
    return out;
}

// The body is appended after the blank line untouched, so an offset in a case's body is also the
// offset the engine reports: "<p>ab</p>" gives 3 to 5, whatever the length of the header line.
std::string html(const std::string& body) {
    return "Content-Type: text/html; charset=utf-8\n\n" + body;
}

// Spans are half-open byte ranges in order of position. In "one&amp;two" the reference takes bytes
// 3 to 7, which leaves 0 to 3 and 8 to 11. An overlong reference hides the ampersand and 32 bytes
// after it, so a body of 41 bytes is visible from 33 on. In the last case the tag ends at the ">"
// at byte 5, inside the quotation marks; the "<!--" after it then opens a comment that is never
// closed, which hides the T.
TEST(MimeVisibleSpans, FindsTheTextAReaderSees) {
    struct Case {
        const char* name;
        std::string body;
        Spans expected;
    } cases[] = {
        {"paragraph", "<p>ab</p>", {{3, 5}}},
        {"reference splits a run", "one&amp;two", {{0, 3}, {8, 11}}},
        {"ampersand and space hides the ampersand only", "a & b", {{0, 2}, {3, 5}}},
        {"long reference hides 32 bytes", "&" + std::string(40, 'a'), {{33, 41}}},
        {"reference ends before <", "x&ab<b>y", {{0, 1}, {7, 8}}},
        {"script, style, head and comments are hidden",
         "<head><title>T</title></head><body>Hi<script>x</script><style>s</style><!-- c "
         "-->there</body>",
         {{35, 37}, {81, 86}}},
        {"tag names ignore case", "<SCRIPT>x</Script>y", {{18, 19}}},
        {"unclosed tag ends the scan", "ab<p class", {{0, 2}}},
        {"< and a space hides up to >", "a< b>c", {{0, 1}, {5, 6}}},
        {"end of a comment returns to text even in the head",
         "<head><!-- x -->seen</head>",
         {{16, 20}}},
        {"> in text is visible", "a>b", {{0, 3}}},
        {"short comment opener is a tag", "<!--", {}},
        {"closing tag without opening changes nothing", "</script>v", {{9, 10}}},
        // "<!-->" and "<!--->" are whole empty comments, as browsers read them.
        {"empty comment", "a<!-->b-->c", {{0, 1}, {6, 11}}},
        {"empty comment with a dash", "a<!--->b", {{0, 1}, {7, 8}}},
        // A head left open ends where the body's content begins; its title stays hidden.
        {"body start tag ends an open head", "<head><title>T</title><body>Hi", {{28, 30}}},
        {"body-only element ends an open head", "<head><meta a=b><h1>Hi</h1>", {{20, 22}}},
        {"text ends an open head", "<head><title>T</title>\n Hi", {{24, 26}}},
        {"white space and head elements leave it open", "<head>\n<link a=b>\n<title>T</title>", {}},
        // Already read as browsers read them: "</" before a non-letter hides up to the next ">",
        // and a tag ends at its first ">" whatever quotation marks it holds.
        {"end tag open then >", "a</>o", {{0, 1}, {4, 5}}},
        {"end tag open then space", "Hola </ b> mundo", {{0, 5}, {10, 16}}},
        {"quotation mark after a bare =", "z<O=\"><!--\">T", {{0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(html(c.body));
        EXPECT_EQ(spansOf(doc.get(), 0), c.expected);
    }
}

// A message that starts with its blank line has no headers and still counts as a text part, whose
// whole body is one span.
TEST(MimeVisibleSpans, NonHtmlPartIsOneSpan) {
    Doc plain("\nhello");
    EXPECT_EQ(spansOf(plain.get(), 0), (Spans{{0, 5}}));
    Doc empty("Content-Type: text/html\n\n");
    // Deliberately wrong starting values: they show that a successful call with nothing visible
    // writes a null pointer and a zero count itself. The pointer is only compared, never read
    // through.
    lm_span_t* spans = reinterpret_cast<lm_span_t*>(1);
    size_t count = 7;
    EXPECT_EQ(lm_visible_text_spans(empty.get(), 0, &spans, &count), 0);
    EXPECT_EQ(spans, nullptr);
    EXPECT_EQ(count, 0u);
    // Index 1 is one past the only part.
    EXPECT_EQ(lm_visible_text_spans(empty.get(), 1, &spans, &count), -1);
    EXPECT_EQ(lm_visible_text_spans(nullptr, 0, &spans, &count), -1);
    EXPECT_EQ(lm_visible_text_spans(plain.get(), 0, nullptr, &count), -1);
    // Freeing null must be harmless, since spansOf frees whatever pointer it was given and a
    // successful call can give null.
    lm_free_spans(nullptr);
}

// Tags stand between the runs, so they stay separate: the first is 3 to 4, the second 11 to 12,
// and so on every 8 bytes.
TEST(MimeVisibleSpans, ManySpansGrowTheArray) {
    std::string body;
    for (int i = 0; i < 1000; ++i) body += "<b>x</b>";
    Doc doc(html(body));
    EXPECT_EQ(spansOf(doc.get(), 0).size(), 1000u);
}

// Transform callbacks used below. The context carries what the test wants back.
int upperCase(const uint8_t* span, size_t length, uint8_t** out, size_t* outLength, void*) {
    *out = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
    // Only ASCII letters change. The bytes of a multi-byte UTF-8 character lie outside a to z and
    // pass through, so the text stays valid and keeps its length.
    for (size_t i = 0; i < length; ++i) {
        (*out)[i] =
            (span[i] >= 'a' && span[i] <= 'z') ? static_cast<uint8_t>(span[i] - 32) : span[i];
    }
    *outLength = length;
    return 0;
}

// Hands back a real buffer with length zero, which means "replace with nothing". A null pointer
// would count as a failure instead, as nullBuffer shows.
int erase(const uint8_t*, size_t, uint8_t** out, size_t* outLength, void*) {
    *out = static_cast<uint8_t*>(std::malloc(1));
    *outLength = 0;
    return 0;
}

// Claims success but supplies no buffer; the engine must go by the pointer as well as the result.
int nullBuffer(const uint8_t*, size_t, uint8_t** out, size_t* outLength, void*) {
    *out = nullptr;
    *outLength = 0;
    return 0;
}

// The context must point to an int that starts at zero. The first call succeeds through upperCase;
// the second returns before setting any output.
int failSecond(const uint8_t* span, size_t length, uint8_t** out, size_t* outLength,
               void* context) {
    int& calls = *static_cast<int*>(context);
    if (++calls == 2) return 1;
    return upperCase(span, length, out, outLength, nullptr);
}

// Copy r starts at r * length, so the copies fill the buffer without gaps or overlap.
int tenfold(const uint8_t* span, size_t length, uint8_t** out, size_t* outLength, void*) {
    *out = static_cast<uint8_t*>(std::malloc(10 * length));
    for (size_t r = 0; r < 10; ++r) std::memcpy(*out + r * length, span, length);
    *outLength = 10 * length;
    return 0;
}

// Part 0 is plain and part 1 is HTML. The title is hidden and the "&amp;" splits the paragraph, so
// part 1 has two spans. Doc takes its own copy, so tests can share this string.
const std::string alternative =
    "Content-Type: multipart/alternative; boundary=B\r\n\r\n"
    "--B\r\nContent-Type: text/plain\r\n\r\nplain text\r\n"
    "--B\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
    "quoted-printable\r\n\r\n"
    "<html><head><title>t</title></head><body><p>caf=E9 &amp; more</p></body></html>\r\n"
    "--B--\r\n";

TEST(MimeTransform, RewritesTheVisibleTextOfThePreferredPart) {
    Doc doc(alternative);
    lm_error err{};
    ASSERT_EQ(lm_transform_visible_text(doc.get(), upperCase, nullptr, &err), 0) << err.message;
    const std::string output = serialize(doc.get());
    Doc reparsed(output);
    EXPECT_EQ(partText(reparsed.get(), 0), "plain text");
    // The E9 byte decodes to the UTF-8 pair C3 A9, which upperCase leaves alone. The title and the
    // reference lie outside the spans and keep their lower case.
    EXPECT_EQ(
        partText(reparsed.get(), 1),
        "<html><head><title>t</title></head><body><p>CAF\xC3\xA9 &amp; MORE</p></body></html>");
    EXPECT_EQ(info(reparsed.get(), 1).transferEncoding, LM_ENCODING_BASE64);
    EXPECT_STREQ(info(reparsed.get(), 1).charset, "UTF-8");

    const lm_debug_info_t d = debugInfo(doc.get());
    EXPECT_TRUE(d.transformEnabled);
    EXPECT_TRUE(d.transformAttempted);
    EXPECT_TRUE(d.transformApplied);
    EXPECT_STREQ(d.decisionReason, "ok");
    EXPECT_EQ(d.chosenPartIndex, 1);
    EXPECT_EQ(d.chosenContentType, LM_CONTENT_TEXT_HTML);
    EXPECT_STREQ(d.chosenCharsetOriginal, "iso-8859-1");
    EXPECT_STREQ(d.chosenCharset, "UTF-8");
    EXPECT_EQ(d.chosenTransferEncodingOriginal, LM_ENCODING_QUOTED_PRINTABLE);
    EXPECT_EQ(d.chosenTransferEncoding, LM_ENCODING_BASE64);
    // CR LF CR LF, the end of the last header line plus the blank line.
    EXPECT_EQ(d.chosenHeaderBodySeparatorLength, 4u);
    EXPECT_EQ(d.chosenLineEndingStyle, LM_EOL_MIXED);
    EXPECT_EQ(d.visibleSpanCount, 2u);
    EXPECT_EQ(d.bytesInSpansTotal, 6u + 5u);  // "café " and " more"
    EXPECT_EQ(d.maxSpanLen, 6u);
    EXPECT_EQ(d.minSpanLen, 5u);
    // Counted before base64: upperCase keeps lengths, so this equals the total of the spans.
    EXPECT_EQ(d.replacementBytesTotal, 11u);
    EXPECT_EQ(d.replacementEncodedLineEndingStyle, LM_EOL_CRLF);
    // The new text is 78 bytes, or 104 base64 characters, which wrap into a full line of 76 and a
    // rest of 28.
    EXPECT_EQ(d.replacementEncodedMaxLineLen, 76u);
    EXPECT_EQ(d.spliceCount, 2u);
    EXPECT_TRUE(d.headerRewritten);
}

// The span covers the final line feed too, and the output keeps the message's bare LF line breaks
// in the headers it writes.
TEST(MimeTransform, PlainPartIsOneSpanRewrittenAsUtf8) {
    Doc doc("Subject: s\nContent-Type: text/plain; charset=us-ascii\n\nhello\n");
    ASSERT_EQ(lm_transform_visible_text(doc.get(), upperCase, nullptr, nullptr), 0);
    EXPECT_EQ(serialize(doc.get()),
              "Subject: s\nContent-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: "
              "8bit\n\nHELLO\n");
}

TEST(MimeTransform, EmptyReplacementsGiveAnEmptyBody) {
    // Every run erased and nothing else in the part: the text is empty, not NUL-terminated, and
    // must go in as an empty body (never read as a C string).
    Doc doc("Subject: s\n\nhello world");
    lm_error err{};
    ASSERT_EQ(lm_transform_visible_text(doc.get(), erase, nullptr, &err), 0) << err.message;
    // The input has neither content header, so both are added after the existing one.
    EXPECT_EQ(serialize(doc.get()),
              "Subject: s\nContent-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: "
              "8bit\n\n");
    // With markup around the runs, only bytes 3 to 4 and 11 to 12 go; the tags close up around
    // them.
    Doc markup(html("<p>a</p><p>b</p>"));
    ASSERT_EQ(lm_transform_visible_text(markup.get(), erase, nullptr, nullptr), 0);
    Doc reparsed(serialize(markup.get()));
    EXPECT_EQ(partText(reparsed.get(), 0), "<p></p><p></p>");
}

// The first span grows by 900 bytes, so the second starts at 1007 in the result instead of 107.
// The whole text goes from 157 to 1507 bytes.
TEST(MimeTransform, GrowingReplacementsFitTheOutput) {
    Doc doc(html("<p>" + std::string(100, 'a') + "</p>" + std::string(50, 'b')));
    ASSERT_EQ(lm_transform_visible_text(doc.get(), tenfold, nullptr, nullptr), 0);
    Doc reparsed(serialize(doc.get()));
    EXPECT_EQ(partText(reparsed.get(), 0),
              "<p>" + std::string(1000, 'a') + "</p>" + std::string(500, 'b'));
}

// Having nothing to rewrite is a success, told apart from an applied transform only by the debug
// info.
TEST(MimeTransform, AllMarkupHasNoSpans) {
    const std::string message = html("<p></p><!-- only markup --><br>");
    Doc doc(message);
    lm_error err{};
    EXPECT_EQ(lm_transform_visible_text(doc.get(), upperCase, nullptr, &err), 0);
    EXPECT_STREQ(debugInfo(doc.get()).decisionReason, "no_spans");
    EXPECT_FALSE(debugInfo(doc.get()).transformApplied);
    EXPECT_EQ(serialize(doc.get()), message);
}

TEST(MimeTransform, CallbackFailuresAreReported) {
    struct Case {
        const char* name;
        lm_transform_fn callback;
        const char* message;
    } cases[] = {
        {"null buffer", nullBuffer, "Transform callback failed for span 0"},
        {"non-zero result", failSecond, "Transform callback failed for span 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = html("<p>one</p><p>two</p>");
        Doc doc(message);
        lm_error err{};
        // A fresh counter for each case, because failSecond fails only when it reaches exactly 2.
        int calls = 0;
        EXPECT_EQ(lm_transform_visible_text(doc.get(), c.callback, &calls, &err), -1);
        EXPECT_EQ(err.code, 9);
        EXPECT_STREQ(err.message, c.message);
        const lm_debug_info_t d = debugInfo(doc.get());
        EXPECT_STREQ(d.decisionReason, "callback_failed");
        EXPECT_EQ(d.lastErrorCode, 9);
        EXPECT_STREQ(d.lastErrorMessage, c.message);
        // In the second case span 0 was already upper-cased when span 1 failed, yet none of it may
        // reach the output.
        EXPECT_EQ(serialize(doc.get()), message);
    }
}

TEST(MimeTransform, ReportsMissingPartsAndArguments) {
    lm_error err{};
    EXPECT_EQ(lm_transform_visible_text(nullptr, upperCase, nullptr, &err), -1);
    EXPECT_STREQ(err.message, "Invalid document");
    Doc doc("Content-Type: image/png\n\nxx");
    // Cleared between calls, so each message checked comes from the call just made.
    err = {};
    EXPECT_EQ(lm_transform_visible_text(doc.get(), nullptr, nullptr, &err), -1);
    EXPECT_STREQ(err.message, "Invalid transform callback");
    // A missing callback is turned down before the transform counts as attempted.
    EXPECT_FALSE(debugInfo(doc.get()).transformAttempted);
    err = {};
    EXPECT_EQ(lm_transform_visible_text(doc.get(), upperCase, nullptr, &err), -1);
    EXPECT_EQ(err.code, 7);
    EXPECT_STREQ(err.message, "No preferred renderable text part found");
    EXPECT_STREQ(debugInfo(doc.get()).decisionReason, "no_preferred_part");
    EXPECT_EQ(debugInfo(doc.get()).lastErrorCode, 7);

    // Asking for the spans of this same message succeeds with none, but transforming it is an
    // error.
    Doc empty("Content-Type: text/html\n\n");
    err = {};
    EXPECT_EQ(lm_transform_visible_text(empty.get(), upperCase, nullptr, &err), -1);
    EXPECT_EQ(err.code, 3);
    EXPECT_STREQ(err.message, "Text part not decoded");
    EXPECT_STREQ(debugInfo(empty.get()).decisionReason, "decode_failed");
}

TEST(MimeTransform, SecondTransformIsRefused) {
    Doc doc(alternative);
    ASSERT_EQ(lm_transform_visible_text(doc.get(), upperCase, nullptr, nullptr), 0);
    const std::string once = serialize(doc.get());
    // A second run would splice the same part again over a range already replaced.
    lm_error err{};
    // Uses tenfold because upper-casing text that is already upper case would give the same bytes
    // and hide a second run.
    EXPECT_EQ(lm_transform_visible_text(doc.get(), tenfold, nullptr, &err), -1);
    EXPECT_EQ(err.code, 1);
    EXPECT_STREQ(debugInfo(doc.get()).decisionReason, "serialize_failed");
    EXPECT_EQ(serialize(doc.get()), once);
    // So is a transform after a replacement of the same part.
    Doc replaced(alternative);
    ASSERT_EQ(replace(replaced.get(), 1, "<p>x</p>", true, true), 0);
    EXPECT_EQ(lm_transform_visible_text(replaced.get(), upperCase, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace tolvane::mime_test

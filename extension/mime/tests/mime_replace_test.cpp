// Replacing a text part and writing the message out: only the replaced part's bytes change.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

const std::string alternativeLf =
    "From: a@example.com\n"
    "Subject: Test\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"BOUND\"\n"
    "\n"
    "preamble\n"
    "--BOUND\n"
    "Content-Type: text/plain; charset=iso-8859-1\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Caf=E9 au lait\n"
    "--BOUND\n"
    "Content-Type: text/html; charset=utf-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "PHA+Q2Fmw6kgYXUgbGFpdDwvcD4=\n"
    "--BOUND--\n"
    "epilogue\n";

// The top header and the plain part in CR LF, the HTML part and the delimiters around it in LF.
const std::string alternativeMixed =
    "From: a@example.com\r\n"
    "Subject: Test\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"BOUND\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--BOUND\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Caf=E9 au lait\r\n"
    "--BOUND\n"
    "Content-Type: text/html; charset=utf-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "PHA+Q2Fmw6kgYXUgbGFpdDwvcD4=\n"
    "--BOUND--\n"
    "epilogue\n";

struct Variant {
    const char* name;
    std::string message;
};

std::vector<Variant> variants() {
    return {{"LF", alternativeLf}, {"CRLF", crlf(alternativeLf)}, {"mixed", alternativeMixed}};
}

// Everything before `start` and after `end` (input offsets) is byte-identical in the output.
void expectOnlyRangeChanged(const std::string& input, const std::string& output, size_t start,
                            size_t end) {
    ASSERT_LE(start, end);
    ASSERT_LE(end, input.size());
    const size_t suffix = input.size() - end;
    ASSERT_GE(output.size(), start + suffix);
    EXPECT_EQ(output.substr(0, start), input.substr(0, start));
    EXPECT_EQ(output.substr(output.size() - suffix), input.substr(end));
}

// Start of the part header that follows the delimiter line before `bodyOffset`.
size_t partHeaderStart(const std::string& message, size_t bodyOffset) {
    const size_t delimiter = message.rfind("--BOUND", bodyOffset);
    return message.find('\n', delimiter) + 1;
}

TEST(MimeReplace, PreservedHeadersChangeOnlyThePartBody) {
    const std::string plainText =
        "Caf\xC3\xA9 cr\xC3\xA8me, long enough to need a soft line break in quoted-printable "
        "output when it is encoded again.\nSecond line.";
    const std::string htmlText =
        "<p>Caf\xC3\xA9 cr\xC3\xA8me</p>\n<p>" + std::string(120, 'x') + "</p>";
    for (const auto& v : variants()) {
        for (size_t index : {0u, 1u}) {
            SCOPED_TRACE(std::string(v.name) + " part " + std::to_string(index));
            Doc doc(v.message);
            ASSERT_EQ(lm_text_part_count(doc.get()), 2u);
            const std::string otherBefore = partText(doc.get(), 1 - index);
            const lm_text_part_info_t target = info(doc.get(), index);
            const std::string& text = index == 0 ? plainText : htmlText;
            lm_error err{};
            ASSERT_EQ(replace(doc.get(), index, text, true, false, &err), 0) << err.message;
            const std::string output = serialize(doc.get());
            expectOnlyRangeChanged(v.message, output, target.encodedBodyOffset,
                                   target.encodedBodyOffset + target.encodedBodyLength);
            const lm_debug_info_t d = debugInfo(doc.get());
            EXPECT_EQ(d.spliceCount, 1u);
            EXPECT_FALSE(d.headerRewritten);

            Doc reparsed(output);
            ASSERT_EQ(lm_text_part_count(reparsed.get()), 2u);
            // The quoted-printable part writes its own line breaks (CR LF in a CR LF part).
            EXPECT_EQ(withoutCr(partText(reparsed.get(), index)), text);
            EXPECT_EQ(partText(reparsed.get(), 1 - index), otherBefore);
            const lm_text_part_info_t after = info(reparsed.get(), index);
            EXPECT_EQ(after.transferEncoding, target.transferEncoding);
            EXPECT_STREQ(after.charset, target.charset);
        }
    }
}

TEST(MimeReplace, EncodersFollowThePartsLineBreaks) {
    // CR LF message: re-encoded lines break with CR LF; LF message: with LF only.
    const std::string longText(300, 'y');
    for (const auto& v : variants()) {
        SCOPED_TRACE(v.name);
        Doc doc(v.message);
        ASSERT_EQ(replace(doc.get(), 1, longText, true, false), 0);
        ASSERT_EQ(replace(doc.get(), 0, longText, true, false), 0);
        const std::string output = serialize(doc.get());
        Doc reparsed(output);
        const lm_text_part_info_t html = info(reparsed.get(), 1);
        const std::string htmlBody = output.substr(html.encodedBodyOffset, html.encodedBodyLength);
        const lm_text_part_info_t plain = info(reparsed.get(), 0);
        const std::string plainBody =
            output.substr(plain.encodedBodyOffset, plain.encodedBodyLength);
        const bool plainCrlf = v.message.find("quoted-printable\r\n\r\n") != std::string::npos;
        const bool htmlCrlf = v.message.find("base64\r\n\r\n") != std::string::npos;
        EXPECT_NE(htmlBody.find('\n'), std::string::npos);
        EXPECT_EQ(htmlBody.find("\r\n") != std::string::npos, htmlCrlf);
        EXPECT_TRUE(plainBody.find("=\n") != std::string::npos ||
                    plainBody.find("=\r\n") != std::string::npos);
        EXPECT_EQ(plainBody.find("\r\n") != std::string::npos, plainCrlf);
    }
}

TEST(MimeReplace, CharsetUpgradeRewritesOnlyThatPart) {
    const std::string text =
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9";  // "Привет café"
    for (const auto& v : variants()) {
        SCOPED_TRACE(v.name);
        Doc doc(v.message);
        const lm_text_part_info_t target = info(doc.get(), 0);
        const std::string htmlBefore = partText(doc.get(), 1);
        ASSERT_EQ(replace(doc.get(), 0, text, true, true), 0);
        const std::string output = serialize(doc.get());
        const size_t headerStart = partHeaderStart(v.message, target.encodedBodyOffset);
        expectOnlyRangeChanged(v.message, output, headerStart,
                               target.encodedBodyOffset + target.encodedBodyLength);

        const std::string nl =
            v.message.find("charset=iso-8859-1\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::string expectedHeader = "Content-Type: text/plain; charset=\"UTF-8\"" + nl +
                                           "Content-Transfer-Encoding: quoted-printable" + nl + nl;
        EXPECT_EQ(output.substr(headerStart, expectedHeader.size()), expectedHeader);

        Doc reparsed(output);
        ASSERT_EQ(lm_text_part_count(reparsed.get()), 2u);
        EXPECT_EQ(partText(reparsed.get(), 0), text);
        EXPECT_EQ(partText(reparsed.get(), 1), htmlBefore);
        const lm_text_part_info_t after = info(reparsed.get(), 0);
        EXPECT_STREQ(after.charset, "UTF-8");
        EXPECT_EQ(after.transferEncoding, LM_ENCODING_QUOTED_PRINTABLE);
        const lm_debug_info_t d = debugInfo(doc.get());
        EXPECT_TRUE(d.headerRewritten);
        EXPECT_EQ(d.spliceCount, 2u);
    }
}

TEST(MimeReplace, TextThatDoesNotFitFailsWithoutUpgrade) {
    Doc doc(alternativeLf);
    lm_error err{};
    EXPECT_EQ(replace(doc.get(), 0, "\xD0\x9F", true, false, &err), -1);
    EXPECT_EQ(err.code, 4);
    EXPECT_STREQ(err.message, "Failed to encode text part");
    EXPECT_EQ(serialize(doc.get()), alternativeLf);
    // A failed replacement records nothing, so the part can still be replaced.
    EXPECT_EQ(replace(doc.get(), 0, "fits", true, false), 0);
}

TEST(MimeReplace, PartWithoutCharsetIsUsAscii) {
    const std::string message = "Subject: s\n\nold\n";
    Doc doc(message);
    EXPECT_EQ(replace(doc.get(), 0, "new ascii", true, false), 0);
    EXPECT_EQ(serialize(doc.get()), "Subject: s\n\nnew ascii");
    Doc other(message);
    EXPECT_EQ(replace(other.get(), 0, "\xC3\xA9", true, false), -1);
    EXPECT_EQ(replace(other.get(), 0, "\xC3\xA9", true, true), 0);
}

TEST(MimeReplace, RewrittenRootGetsAnEightBitBodyAndLfHeader) {
    const std::string message =
        "Subject: Hello\n"
        "Content-Type: text/plain;\n"
        "\tcharset=iso-8859-1\n"
        "X-Folded: one\n"
        " two\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "Caf=E9\n";
    Doc doc(message);
    ASSERT_EQ(replace(doc.get(), 0, "\xE2\x82\xAC 5", false, false), 0);
    EXPECT_EQ(serialize(doc.get()),
              "Subject: Hello\n"
              "X-Folded: one\n"
              " two\n"
              "Content-Type: text/plain; charset=\"UTF-8\"\n"
              "Content-Transfer-Encoding: 8bit\n"
              "\n"
              "\xE2\x82\xAC 5");
}

TEST(MimeReplace, RebuiltHeaderDropsTheContentFieldsAsTheParserReadsThem) {
    // The names the parser reads as content fields (any letter case, blanks allowed before the
    // colon) are dropped; "Content-Type-X" stays. A kept "Content-Type :" would stand before
    // the new field and still name the old charset.
    const std::string message =
        "CONTENT-TYPE: text/plain\r\n"
        "Content-Type-X: keep\r\n"
        "Content-Type : text/plain; charset=iso-8859-1\r\n"
        "content-transfer-encoding\t: 7bit\r\n"
        "\r\n"
        "body";
    Doc doc(message);
    ASSERT_EQ(replace(doc.get(), 0, "new", false, false), 0);
    EXPECT_EQ(serialize(doc.get()),
              "Content-Type-X: keep\r\n"
              "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n"
              "new");
}

TEST(MimeReplace, RebuiltHeaderKeepsFieldsAfterAnEmptyLineInsideTheBlock) {
    // LF CR LF does not end the header block for the parser, so the fields after it belong to
    // the header and must survive the rebuild.
    const std::string message =
        "From: alice@example.com\nX-Odd: 1\n\r\nSubject: Important\r\nTo: bob@example.com\r\n"
        "\r\nHello\r\n";
    Doc doc(message);
    ASSERT_EQ(replace(doc.get(), 0, "Hall\xC3\xB6", true, true), 0);
    const std::string output = serialize(doc.get());
    EXPECT_EQ(output,
              "From: alice@example.com\r\nX-Odd: 1\r\nSubject: Important\r\n"
              "To: bob@example.com\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n"
              "Content-Transfer-Encoding: 8bit\r\n\r\nHall\xC3\xB6");
    Doc reparsed(output);
    EXPECT_EQ(partText(reparsed.get(), 0), "Hall\xC3\xB6");
}

TEST(MimeReplace, RewrittenPartChoosesItsTransferEncoding) {
    auto message = [](const std::string& type, const std::string& charset) {
        return "Content-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: " + type +
               "; charset=" + charset +
               "\nContent-Transfer-Encoding: quoted-printable\n\nold\n--B--\n";
    };
    struct Case {
        const char* name;
        std::string message;
        int32_t encoding;
        const char* declared;
    } cases[] = {
        {"html utf-8 qp stays qp", message("text/html", "UTF-8"), LM_ENCODING_QUOTED_PRINTABLE,
         "text/html"},
        {"html windows-1252 qp becomes base64", message("text/html", "windows-1252"),
         LM_ENCODING_BASE64, "text/html"},
        {"html x-utf-8y counts as utf-8", message("text/html", "x-uTf-8y"),
         LM_ENCODING_QUOTED_PRINTABLE, "text/html"},
        {"html utf8 without hyphen is not", message("text/html", "utf8"), LM_ENCODING_BASE64,
         "text/html"},
        {"plain utf-8", message("text/plain", "utf-8"), LM_ENCODING_QUOTED_PRINTABLE, "text/plain"},
        {"plain windows-1252", message("text/plain", "windows-1252"), LM_ENCODING_QUOTED_PRINTABLE,
         "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.message);
        ASSERT_EQ(replace(doc.get(), 0, "new <b>text</b>", false, false), 0);
        const std::string output = serialize(doc.get());
        Doc reparsed(output);
        ASSERT_EQ(lm_text_part_count(reparsed.get()), 1u);
        EXPECT_EQ(info(reparsed.get(), 0).transferEncoding, c.encoding);
        EXPECT_NE(output.find(std::string("Content-Type: ") + c.declared + "; charset=\"UTF-8\"\n"),
                  std::string::npos);
        EXPECT_EQ(partText(reparsed.get(), 0), "new <b>text</b>");
    }
}

TEST(MimeReplace, PartWithoutSeparatorGetsAHeaderInFront) {
    const std::string message =
        "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nno header here\r\n--B--\r\n";
    Doc doc(message);
    ASSERT_EQ(lm_text_part_count(doc.get()), 1u);
    ASSERT_EQ(replace(doc.get(), 0, "new", false, false), 0);
    EXPECT_EQ(serialize(doc.get()),
              "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n"
              "Content-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: "
              "quoted-printable\r\n\r\n"
              "new\r\n--B--\r\n");
}

TEST(MimeReplace, IndentedDelimiterLinesKeepTheirLineBreak) {
    // The body of a part ends before the line break of the next delimiter line, even when that
    // line is indented; otherwise the new body would swallow the break and the indentation, and
    // the delimiter would be glued to the text.
    const std::string message =
        "Content-Type: multipart/mixed; boundary=B\n\n"
        "--B\nContent-Type: text/plain\n\nhello\n  --B\n"
        "Content-Type: text/plain\n\nsecond\n\t--B--\n";
    Doc doc(message);
    ASSERT_EQ(lm_text_part_count(doc.get()), 2u);
    EXPECT_EQ(partText(doc.get(), 0), "hello");
    EXPECT_EQ(partText(doc.get(), 1), "second");
    ASSERT_EQ(replace(doc.get(), 0, "new text", true, true), 0);
    const std::string output = serialize(doc.get());
    EXPECT_EQ(output,
              "Content-Type: multipart/mixed; boundary=B\n\n"
              "--B\nContent-Type: text/plain\n\nnew text\n  --B\n"
              "Content-Type: text/plain\n\nsecond\n\t--B--\n");
    Doc reparsed(output);
    ASSERT_EQ(lm_text_part_count(reparsed.get()), 2u);
    EXPECT_EQ(partText(reparsed.get(), 1), "second");
}

TEST(MimeReplace, ReadingAfterReplacingGivesTheInputText) {
    Doc doc(alternativeLf);
    ASSERT_EQ(replace(doc.get(), 0, "replaced", true, false), 0);
    EXPECT_EQ(partText(doc.get(), 0), "Caf\xC3\xA9 au lait");
}

TEST(MimeReplace, ReportsOutputSize) {
    const std::string message = "\nabcdef";
    Doc doc(message);
    ASSERT_EQ(replace(doc.get(), 0, "abcdef0123456789", true, false), 0);
    const std::string output = serialize(doc.get());
    const lm_debug_info_t d = debugInfo(doc.get());
    EXPECT_EQ(output.size(), message.size() + 10);
    EXPECT_EQ(d.outputBytes, message.size() + 10);
    EXPECT_EQ(d.deltaBytes, 10);
    ASSERT_EQ(d.spliceCount, 1u);
    EXPECT_EQ(d.splices[0].offset, 1u);
    EXPECT_EQ(d.splices[0].oldLength, 6u);
    EXPECT_EQ(d.splices[0].newLength, 16u);
    // Serializing again gives the same bytes.
    EXPECT_EQ(serialize(doc.get()), output);
}

TEST(MimeReplace, SecondReplacementOfAPartIsRefused) {
    Doc doc(alternativeLf);
    ASSERT_EQ(replace(doc.get(), 1, "first", true, true), 0);
    const std::string once = serialize(doc.get());
    // With and without a header rewrite, a longer and a shorter text: all refused.
    lm_error err{};
    EXPECT_EQ(replace(doc.get(), 1, std::string(5000, 'z'), false, true, &err), -1);
    EXPECT_EQ(err.code, 1);
    EXPECT_STREQ(err.message, "Invalid input");
    EXPECT_EQ(replace(doc.get(), 1, "", true, true), -1);
    EXPECT_EQ(serialize(doc.get()), once);
    // Another part of the same document can still be replaced.
    EXPECT_EQ(replace(doc.get(), 0, "plain", true, true), 0);
    Doc reparsed(serialize(doc.get()));
    EXPECT_EQ(partText(reparsed.get(), 0), "plain");
    EXPECT_EQ(partText(reparsed.get(), 1), "first");
}

TEST(MimeReplace, ChecksItsArguments) {
    Doc doc(alternativeLf);
    lm_error err{};
    EXPECT_EQ(lm_text_part_set_utf8(nullptr, 0, bytesOf("x"), 1, nullptr, &err), -1);
    EXPECT_EQ(err.code, 1);
    err = {};
    EXPECT_EQ(lm_text_part_set_utf8(doc.get(), 0, nullptr, 1, nullptr, &err), -1);
    EXPECT_EQ(err.code, 1);
    err = {};
    EXPECT_EQ(lm_text_part_set_utf8(doc.get(), 2, bytesOf("x"), 1, nullptr, &err), -1);
    EXPECT_EQ(err.code, 1);
    EXPECT_EQ(lm_text_part_set_utf8(doc.get(), 2, bytesOf("x"), 1, nullptr, nullptr), -1);
    uint8_t* out = nullptr;
    size_t n = 0;
    EXPECT_EQ(lm_serialize(nullptr, &out, &n), -1);
    EXPECT_EQ(lm_serialize(doc.get(), nullptr, &n), -1);
    EXPECT_EQ(lm_serialize(doc.get(), &out, nullptr), -1);
    EXPECT_EQ(lm_text_part_get_utf8(doc.get(), 2, &out, &n), -1);
    EXPECT_EQ(out, nullptr);
    lm_free_bytes(nullptr);
}

TEST(MimeReplace, LengthZeroMeansNulTerminated) {
    Doc doc("\nold");
    const char text[] = "nul-terminated";
    ASSERT_EQ(lm_text_part_set_utf8(doc.get(), 0, reinterpret_cast<const uint8_t*>(text), 0,
                                    nullptr, nullptr),
              0);
    EXPECT_EQ(serialize(doc.get()), "\nnul-terminated");
}

TEST(MimeReplace, OptionsDefaultAndCountOnlyExactOnes) {
    // Null options: headers kept, no upgrade.
    Doc doc(alternativeLf);
    EXPECT_EQ(lm_text_part_set_utf8(doc.get(), 0, bytesOf("\xD0\x9F"), 2, nullptr, nullptr), -1);
    EXPECT_EQ(lm_text_part_set_utf8(doc.get(), 0, bytesOf("ok"), 2, nullptr, nullptr), 0);
    EXPECT_FALSE(debugInfo(doc.get()).headerRewritten);
    // A flag byte of 2 is not "set": preserveHeaders reads as false, so the header is rebuilt.
    Doc other(alternativeLf);
    lm_set_opts opts{};
    const unsigned char two = 2;
    std::memcpy(&opts.preserveHeaders, &two, 1);
    EXPECT_EQ(lm_text_part_set_utf8(other.get(), 0, bytesOf("ok"), 2, &opts, nullptr), 0);
    EXPECT_TRUE(debugInfo(other.get()).headerRewritten);
}

TEST(MimeReplace, EmptyTextGivesAnEmptyBody) {
    for (const auto& v : variants()) {
        SCOPED_TRACE(v.name);
        Doc doc(v.message);
        const lm_text_part_info_t target = info(doc.get(), 1);
        lm_set_opts opts{true, true};
        const char empty[] = "";
        ASSERT_EQ(lm_text_part_set_utf8(doc.get(), 1, reinterpret_cast<const uint8_t*>(empty), 0,
                                        &opts, nullptr),
                  0);
        const std::string output = serialize(doc.get());
        EXPECT_EQ(output.size(), v.message.size() - target.encodedBodyLength);
        expectOnlyRangeChanged(v.message, output, target.encodedBodyOffset,
                               target.encodedBodyOffset + target.encodedBodyLength);
    }
}

// Base64 text of a message whose quoted-printable part decodes to a line "--X" followed by an
// HTML part of the sender's making.
constexpr char injectionMessage[] =
    "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "Hi\r\n=2D-X\r\nContent-Type: text/html\r\n\r\n<b>injected</b>\r\n--X--\r\n";

TEST(MimeReplace, NewTextNeverHoldsADelimiterOfAnEnclosingMultipart) {
    auto single = [](const std::string& partHeader, const std::string& body) {
        return "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n" + partHeader +
               "\r\n\r\n" + body + "\r\n--X\r\nContent-Type: text/plain\r\n\r\nother\r\n--X--\r\n";
    };
    const std::string nested =
        "Content-Type: multipart/mixed; boundary=X\n\n--X\n"
        "Content-Type: multipart/alternative; boundary=Y\n\n--Y\n"
        "Content-Type: text/plain; charset=us-ascii\n\nold\n--Y--\n--X--\n";
    const std::string smuggled = "Content-Type: text/html\r\n\r\n<b>injected</b>";
    struct Case {
        const char* name;
        std::string message;
        size_t index;
        std::string text;
        bool preserveHeaders;
        int32_t encoding;  // of the part read back
    } cases[] = {
        {"quoted-printable part given its own text", injectionMessage, 0,
         "Hi\r\n--X\r\n" + smuggled, true, LM_ENCODING_QUOTED_PRINTABLE},
        {"closing delimiter", injectionMessage, 0, "a\n--X--\nb", true,
         LM_ENCODING_QUOTED_PRINTABLE},
        {"indented delimiter", injectionMessage, 0, "a\n \t--X\nb", true,
         LM_ENCODING_QUOTED_PRINTABLE},
        {"soft break right before the dashes", injectionMessage, 0,
         std::string(74, 'a') + "--X\n" + smuggled, true, LM_ENCODING_QUOTED_PRINTABLE},
        {"base64 part upgraded to quoted-printable",
         single("Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: base64",
                "b2xk"),
         0, "\xD0\x96\n--X\n" + smuggled, true, LM_ENCODING_QUOTED_PRINTABLE},
        {"7bit part becomes quoted-printable",
         single("Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit",
                "old"),
         0, "a\r\n--X\r\n" + smuggled, true, LM_ENCODING_QUOTED_PRINTABLE},
        {"8bit part becomes quoted-printable",
         single("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit",
                "old"),
         0, "\xC3\xA9\n--X--", true, LM_ENCODING_QUOTED_PRINTABLE},
        {"part without transfer encoding", single("Content-Type: text/plain", "old"), 0,
         "--X\n" + smuggled, true, LM_ENCODING_QUOTED_PRINTABLE},
        {"rewritten header, quoted-printable", single("Content-Type: text/plain", "old"), 0,
         "--X\n" + smuggled, false, LM_ENCODING_QUOTED_PRINTABLE},
        {"outer boundary inside a nested part", nested, 0, "a\n--X\n" + smuggled, true,
         LM_ENCODING_QUOTED_PRINTABLE},
        {"inner boundary inside a nested part", nested, 0, "a\n--Y\n" + smuggled, true,
         LM_ENCODING_QUOTED_PRINTABLE},
        {"text that only resembles a delimiter stays 7bit",
         single("Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit",
                "old"),
         0, "--Z\n- X\n-- \n", true, LM_ENCODING_7BIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        ASSERT_EQ(expectReplacementReadsBack(c.message, c.index, c.text, c.preserveHeaders, true,
                                             &output),
                  0);
        Doc reparsed(output);
        ASSERT_NE(reparsed.get(), nullptr);
        ASSERT_GT(lm_text_part_count(reparsed.get()), c.index);
        const lm_text_part_info_t part = info(reparsed.get(), c.index);
        EXPECT_EQ(part.transferEncoding, c.encoding);
    }
}

TEST(MimeReplace, PartWithoutHeaderKeepsItsNewTextAsBody) {
    // A part without a header block is all body; new text that holds a blank line, begins with a
    // line break or is empty would be read as a header of its own (or no part at all), so such a
    // part gets a header in front.
    const std::string inMultipart =
        "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\nno header\r\n--X\r\n"
        "Content-Type: text/html\r\n\r\n<p>other</p>\r\n--X--\r\n";
    const std::string loneCrSeparator =
        "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n\rbody\r\n--X--\r\n";
    // Fields that only a line break (no blank line) separates from the body.
    const std::string fieldsThenBody =
        "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n"
        "Content-Type: text/plain\r\nold text\r\n--X--\r\n";
    struct Case {
        const char* name;
        std::string message;
        std::string text;
    } cases[] = {
        {"blank line in a part", inMultipart,
         "Content-Type: multipart/mixed; boundary=Y\r\n\r\n--Y\r\nContent-Type: text/html\r\n\r\n"
         "<b>x</b>\r\n--Y--"},
        {"leading line break in a part", inMultipart, "\r\nabc"},
        {"empty text in a part", inMultipart, ""},
        {"whole message without header", "no header at all", "Content-Type: text/html\n\n<b>x</b>"},
        {"empty text for a message without header", "no header at all", ""},
        {"line feed after a lone CR separator", loneCrSeparator, "\nabc"},
        {"plain text needs no header", inMultipart, "just text\r\nmore"},
        {"first line that reads as a field", inMultipart, "Nota: el viernes\r\nmore"},
        {"first line that reads as a field, message without header", "no header at all",
         "Nota: el viernes"},
        {"fields without a blank line", fieldsThenBody, "Nota: el viernes\r\nmore"},
        {"fields without a blank line, plain text", fieldsThenBody, "new text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReplacementReadsBack(c.message, 0, c.text, true, false);
    }
    std::string output;
    ASSERT_EQ(expectReplacementReadsBack(inMultipart, 0, "just text", true, false, &output), 0);
    EXPECT_EQ(output.find("Content-Transfer-Encoding: 7bit"), std::string::npos);
}

TEST(MimeReplace, NewLinesFollowTheMessagesLineBreaks) {
    struct Case {
        const char* name;
        std::string message;
        bool preserveHeaders;
        const char* expectedPart;  // the part as written, from its first byte on
    } cases[] = {
        {"LF message, part without header block",
         "Content-Type: multipart/mixed; boundary=X\n\n--X\n\nold\n--X--\n", false,
         "Content-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: "
         "quoted-printable\n\n=E2=82=AC a\nb\n--X--\n"},
        {"CR LF message, part without header block",
         "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n\r\nold\r\n--X--\r\n", false,
         "Content-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: "
         "quoted-printable\r\n\r\n=E2=82=AC a\r\nb\r\n--X--\r\n"},
        {"LF message, part without separator",
         "Content-Type: multipart/mixed; boundary=X\n\n--X\nold\n--X--\n", false,
         "Content-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: "
         "quoted-printable\n\n=E2=82=AC a\nb\n--X--\n"},
        {"LF message, 7bit part switched to quoted-printable",
         "Content-Type: multipart/mixed; boundary=X\n\n--X\nContent-Type: text/plain\n\nold\n"
         "--X--\n",
         true,
         "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n=E2=82=AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.preserveHeaders ? "\xE2\x82\xAC" : "\xE2\x82\xAC a\r\nb";
        std::string output;
        if (c.preserveHeaders) {
            // Text that needs the upgrade is refused here; "--X" switches the encoding instead.
            ASSERT_EQ(expectReplacementReadsBack(c.message, 0, "a\n--X", true, false, &output), 0);
            EXPECT_NE(output.find("Content-Type: text/plain\nContent-Transfer-Encoding: "
                                  "quoted-printable\n\na\n=2D-X\n--X--\n"),
                      std::string::npos)
                << output;
            continue;
        }
        ASSERT_EQ(expectReplacementReadsBack(c.message, 0, text, false, false, &output), 0);
        EXPECT_NE(output.find(c.expectedPart), std::string::npos) << output;
    }
}

TEST(MimeReplace, OnlyPlainAndHtmlPartsAreReplaced) {
    const std::string message =
        "Content-Type: multipart/alternative; boundary=X\r\n\r\n--X\r\n"
        "Content-Type: text/calendar; method=REQUEST; charset=utf-8\r\n\r\n"
        "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n--X\r\nContent-Type: "
        "text/enriched\r\n\r\nx\r\n--X--\r\n";
    for (const bool preserveHeaders : {true, false}) {
        SCOPED_TRACE(preserveHeaders);
        for (size_t index = 0; index < 2; ++index) {
            Doc doc(message);
            ASSERT_EQ(lm_preferred_renderable_text_part_index(doc.get(), true), 0);
            lm_error err{};
            EXPECT_EQ(replace(doc.get(), index, "translated", preserveHeaders, true, &err), -1);
            EXPECT_EQ(err.code, 1);
            EXPECT_STREQ(err.message, "Text part is neither plain text nor HTML");
            EXPECT_EQ(serialize(doc.get()), message);
        }
    }
}

TEST(MimeReplace, OwnTextOfAPartWithoutCharsetGoesBackUnchanged) {
    // Without a charset, 8-bit bytes are read as UTF-8 when they are UTF-8, else as ISO-8859-1;
    // when the label may not change, the same text (or any that reading holds) is written back
    // that way, and 7-bit parts stay us-ascii.
    struct Case {
        const char* name;
        std::string message;
        std::string text;  // empty: the part's own text
        int result;
    } cases[] = {
        {"8bit body", "Subject: x\n\ncaf\xE9 cr\xE8me\n", "", 0},
        {"quoted-printable body", "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9\n", "", 0},
        {"base64 body", "Content-Transfer-Encoding: base64\n\nY2Fm6Q==\n", "", 0},
        {"quoted-printable ASCII body stays us-ascii",
         "Content-Transfer-Encoding: quoted-printable\n\ncafe=\n\n", "caf\xC3\xA9", -1},
        {"other Latin-1 text fits", "Subject: x\n\ncaf\xE9\n", "\xC3\xBC", 0},
        {"ASCII body stays us-ascii", "Subject: x\n\ncafe\n", "caf\xC3\xA9", -1},
        {"ASCII body under a label nobody knows",
         "Subject: x\nContent-Type: text/plain; "
         "charset=x-klingon\n\ncafe\n",
         "caf\xC3\xA9", -1},
        {"UTF-8 body", "Subject: x\n\ncaf\xC3\xA9 \xF0\x9F\x98\x80\n", "", 0},
        {"other text in a UTF-8 body", "Subject: x\n\ncaf\xC3\xA9\n", "\xD0\x96", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        if (text.empty()) {
            Doc doc(c.message);
            text = partText(doc.get(), 0);
        }
        std::string output;
        EXPECT_EQ(expectReplacementReadsBack(c.message, 0, text, true, false, &output), c.result);
        if (c.result == 0) {
            EXPECT_EQ(output.find("Content-Type"), std::string::npos);
        }
        // The same without reading the part first: the charset is decided without decoding.
        Doc unread(c.message);
        EXPECT_EQ(replace(unread.get(), 0, text, true, false), c.result);
        EXPECT_EQ(serialize(unread.get()), output);
    }
}

// A part that names no charset (or one nobody knows) is read by what its bytes are (or, in HTML,
// by its meta); when new text needs more than ASCII and the label may change, the part gets the
// UTF-8 label, so that every reader, also one that reads an unlabelled part as ASCII or an
// unknown label as Windows-1252, reads the new text.
TEST(MimeReplace, APartWithoutAKnownCharsetGetsOneWhenItsNewTextNeedsIt) {
    const std::string english = "Hello Juan, do you want to meet se\xC3\xB1or Ruiz?";
    const std::string alternative =
        "Content-Type: multipart/alternative; boundary=B\n\n--B\nContent-Type: text/plain\n\n"
        "Hola\n--B\nContent-Type: text/html\nContent-Transfer-Encoding: 8bit\n\n"
        "<meta charset=\"utf-8\"><p>Hola se\xC3\xB1or</p>\n--B--\n";
    struct Case {
        const char* name;
        std::string message;
        size_t index;
        std::string text;
        bool labelled;
    } cases[] = {
        {"UTF-8 without a charset",
         "Content-Type: text/plain\n\nHola ma\xC3\xB1"
         "ana\n",
         0, english, true},
        {"Windows-1252 without Content-Type", "Subject: x\n\nHola se\xF1or\n", 0, english, true},
        {"HTML labelled by its meta", alternative, 1, "<meta charset=\"utf-8\"><p>" + english,
         true},
        {"ASCII text needs no label",
         "Content-Type: text/plain\n\nHola ma\xC3\xB1"
         "ana\n",
         0, "Hello", false},
        // A label nobody knows names no charset to write the text in.
        {"ASCII under a label nobody knows",
         "Content-Type: text/plain; charset=x-klingon\n\nHola\n", 0, english, true},
        {"ASCII text under a label nobody knows keeps it",
         "Content-Type: text/plain; charset=unknown-8bit\n\nHola\n", 0, "Hello", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        ASSERT_EQ(expectReplacementReadsBack(c.message, c.index, c.text, true, true, &output), 0);
        EXPECT_EQ(output.find("charset=\"UTF-8\"") != std::string::npos, c.labelled) << output;
        Doc reparsed(output);
        EXPECT_EQ(partText(reparsed.get(), c.index), c.text);
        if (c.labelled) {
            EXPECT_STREQ(info(reparsed.get(), c.index).charset, "UTF-8");
        }
    }
}

TEST(MimeReplace, PartWhoseLabelDoesNotExplainItsEightBitBytesKeepsThem) {
    // Declared ASCII, or under a label nobody knows: read as UTF-8 when the bytes are UTF-8, else
    // as Windows-1252. Its own text goes back byte for byte while the label stays; when the label
    // may be corrected, the part becomes UTF-8 and says so.
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    } cases[] = {
        {"UTF-8 bytes",
         "s\xC3\xA1"
         "bado, 5 \xE2\x82\xAC",
         "s\xC3\xA1"
         "bado, 5 \xE2\x82\xAC"},
        {"Windows-1252 bytes",
         "s\xE1"
         "bado, 5 \x80",
         "s\xC3\xA1"
         "bado, 5 \xE2\x82\xAC"},
    };
    const std::string labels[] = {"us-ascii", "x-klingon", "unknown-8bit", "x-user-defined"};
    for (const std::string& label : labels) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + label);
            const std::string message =
                "Content-Type: text/plain; charset=" + label + "\n\n" + c.body;
            Doc doc(message);
            EXPECT_EQ(partText(doc.get(), 0), c.text);
            ASSERT_EQ(replace(doc.get(), 0, c.text, true, false), 0);
            EXPECT_EQ(serialize(doc.get()), message);
            Doc upgraded(message);
            ASSERT_EQ(replace(upgraded.get(), 0, c.text, true, true), 0);
            const std::string output = serialize(upgraded.get());
            EXPECT_NE(output.find("charset=\"UTF-8\""), std::string::npos) << output;
            Doc reparsed(output);
            EXPECT_EQ(partText(reparsed.get(), 0), c.text);
        }
    }
}

// A translation joins hard-wrapped lines: a body written as it is keeps every line within the
// 998 octets a message line may hold, and 8-bit text never goes out under 7bit.
TEST(MimeReplace, NewTextKeepsToWhatItsTransferEncodingAllows) {
    std::string paragraph;
    for (int i = 0; i < 20; ++i)
        paragraph += "Hola Juan, queria saber si estas disponible manana. ";
    const std::string accented = "Hola, se\xC3\xB1or.";
    struct Case {
        const char* name;
        std::string header;
        std::string text;
        int32_t encoding;
    } cases[] = {
        {"7bit, a line over 998 octets",
         "Content-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit", paragraph,
         LM_ENCODING_QUOTED_PRINTABLE},
        {"8bit, a line over 998 octets",
         "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit",
         paragraph + accented, LM_ENCODING_QUOTED_PRINTABLE},
        {"7bit, 8-bit text",
         "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 7bit", accented,
         LM_ENCODING_QUOTED_PRINTABLE},
        {"7bit, short ASCII lines stay", "Content-Type: text/plain; charset=us-ascii",
         "Hola Juan.\nGracias.", LM_ENCODING_7BIT},
        {"8bit, short lines stay",
         "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit", accented,
         LM_ENCODING_8BIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = c.header + "\n\nold text\n";
        std::string output;
        ASSERT_EQ(expectReplacementReadsBack(message, 0, c.text, true, false, &output), 0);
        Doc reparsed(output);
        EXPECT_EQ(info(reparsed.get(), 0).transferEncoding, c.encoding) << output;
        size_t longest = 0;
        size_t start = 0;
        for (size_t end = output.find('\n');; end = output.find('\n', start)) {
            const size_t stop = end == std::string::npos ? output.size() : end;
            longest = std::max(longest, stop - start);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        EXPECT_LE(longest, 998u);
    }
}

// UTF-16 that says its byte order with a byte-order mark goes back in that order behind it.
TEST(MimeReplace, Utf16KeepsItsByteOrder) {
    const std::string big = std::string(
        "\xFE\xFF\x00H\x00o\x00l\x00"
        "a",
        10);
    const std::string little = std::string(
        "\xFF\xFEH\x00o\x00l\x00"
        "a\x00",
        10);
    for (const std::string& body : {big, little}) {
        const std::string message =
            "Content-Type: text/plain; charset=utf-16\nContent-Transfer-Encoding: binary\n\n" +
            body;
        Doc doc(message);
        EXPECT_EQ(partText(doc.get(), 0), "Hola");
        ASSERT_EQ(replace(doc.get(), 0, "Hi", true, false), 0);
        const std::string output = serialize(doc.get());
        const std::string written = output.substr(output.size() - 6);
        EXPECT_EQ(written, body == big ? std::string("\xFE\xFF\x00H\x00i", 6)
                                       : std::string("\xFF\xFEH\x00i\x00", 6));
        Doc reparsed(output);
        EXPECT_EQ(partText(reparsed.get(), 0), "Hi");
    }
}

// New text cut inside a UTF-8 sequence goes out well-formed: one ill-formed byte would make
// readers take the whole part for Windows-1252.
TEST(MimeReplace, NeverWritesIllFormedUtf8) {
    const std::string message = "Content-Type: text/plain; charset=iso-8859-1\n\nold\n";
    for (const bool preserveHeaders : {true, false}) {
        SCOPED_TRACE(preserveHeaders);
        Doc doc(message);
        ASSERT_EQ(replace(doc.get(), 0, "se\xC3\xB1or \xD0\x96 \xE2\x82", preserveHeaders, true),
                  0);
        Doc reparsed(serialize(doc.get()));
        EXPECT_EQ(partText(reparsed.get(), 0), "se\xC3\xB1or \xD0\x96 \xEF\xBF\xBD");
    }
}

// What a reader sees of a tree from outside: the root, its children and each text part's text.
struct OutlineOfTree {
    int32_t rootContentType = 0;
    size_t rootChildren = 0;
    std::vector<std::string> texts;
    bool operator==(const OutlineOfTree&) const = default;
};

void PrintTo(const OutlineOfTree& outline, std::ostream* out) {
    *out << "root type " << outline.rootContentType << ", " << outline.rootChildren
         << " children, texts";
    for (const std::string& text : outline.texts) *out << " [" << text << "]";
}

OutlineOfTree outlineOfTree(lm_doc* doc) {
    OutlineOfTree outline;
    const lm_debug_info_t d = debugInfo(doc);
    outline.rootContentType = d.rootContentType;
    outline.rootChildren = d.rootChildrenCount;
    for (size_t i = 0; i < lm_text_part_count(doc); ++i) outline.texts.push_back(partText(doc, i));
    return outline;
}

// A header block that only a line break closes ends at its first line that is no field; a blank
// line further on would end it there instead. So new text or a new header block with a blank
// line must not reach a part whose header no blank line closes: the header block of an
// enclosing part (or of the part itself) would swallow delimiter lines and fields, and the tree
// would change. Nor may a blank line lose its last CR to the line feed before the next delimiter.
TEST(MimeReplace, HeaderBlockWithoutBlankLineKeepsItsEnd) {
    struct Case {
        const char* name;
        std::string message;
        std::vector<size_t> parts;
        std::string text;
        bool preserveHeaders;
    } cases[] = {
        {"root header, part without header, rewritten",
         "Content-Type:multipart;boundary=X\n--X\n>\n--X",
         {0},
         "\n--X\n>\n--X",
         false},
        {"lone CR line breaks", "Content-Type:multipart;boundary=X\r--X\r-\r--X", {0}, "-", false},
        {"blank line in new text, headers kept",
         "From: a@example.com\nContent-Type: multipart/mixed; boundary=X\n--X\nhello\n--X--\n",
         {0},
         "Hallo\n\nWelt",
         true},
        {"inner multipart",
         "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n"
         "Content-Type: multipart/alternative; boundary=Y\r\n--Y\r\n"
         "Content-Type: text/plain\r\nhello\r\n--Y--\r\n--X--\r\n",
         {0},
         "Hallo",
         true},
        {"two parts under one header",
         "Content-Type: multipart/mixed; boundary=X\n--X\none\n--X\ntwo\n--X--\n",
         {0, 1},
         "eins\n\nzwei",
         false},
        {"empty line of a lone CR after the fields",
         "Content-Type: text/plain\n\rHello",
         {0},
         "a\n\nb",
         true},
        {"blank line of two CRs before an emptied body",
         "Content-Type: multipart/mixed; boundary=X\n\n--X\nContent-Type: text/plain\nno "
         "field\r\rHallo\n"
         "--X--\n",
         {0},
         "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.message);
        ASSERT_NE(doc.get(), nullptr);
        OutlineOfTree expected = outlineOfTree(doc.get());
        for (size_t index : c.parts) {
            ASSERT_EQ(replace(doc.get(), index, c.text, c.preserveHeaders, true), 0);
            expected.texts[index] = c.text;
        }
        const std::string output = serialize(doc.get());
        Doc reparsed(output);
        ASSERT_NE(reparsed.get(), nullptr);
        OutlineOfTree read = outlineOfTree(reparsed.get());
        for (std::string& text : read.texts) text = asLines(text);
        for (std::string& text : expected.texts) text = asLines(text);
        EXPECT_EQ(read, expected) << "output:\n" << output;
    }
}

// A line that begins with the delimiter and goes on is passed over when the multipart's body
// declares that longer boundary, wherever it does. New text that takes away or brings the only
// such declaration would move delimiter lines outside the part, so it is refused and the message
// stays as it arrived; a declaration that stays elsewhere lets it through.
TEST(MimeReplace, TextThatWouldMoveDelimiterLinesElsewhereIsRefused) {
    const std::string declaredInText =
        "Content-Type: multipart/mixed; boundary=X\n\n"
        "--X\nContent-Type: text/plain\n\nThe header said boundary=X1 and then\n"
        "--X\nContent-Type: text/plain\n\nsecond\n--X1\nstill second\n--X--\n";
    const std::string lineAtTheEnd =
        "Content-Type: multipart/mixed; boundary=X\n\n"
        "--X\nContent-Type: text/plain\n\nfirst\n--X\nContent-Type: text/plain\n\nsecond\n--X1\n";
    const std::string declaredInAHeaderToo =
        "Content-Type: multipart/mixed; boundary=X\n\n"
        "--X\nContent-Type: text/plain\n\nboundary=X1\n"
        "--X\nContent-Type: multipart/alternative; boundary=X1\n\n"
        "--X1\nContent-Type: text/plain\n\ninner\n--X1--\n--X--\n";
    struct Case {
        const char* name;
        std::string message;
        std::string text;
        bool preserveHeaders;
        bool refused;
    } cases[] = {
        {"declaration taken away", declaredInText, "Der Kopf", true, true},
        {"declaration encoded away", declaredInText, "boundary=X1 \xE2\x82\xAC", false, true},
        {"declaration brought", lineAtTheEnd, "boundary=X1", true, true},
        {"declaration kept in the new text", declaredInText, "boundary=X1 und dann", true, false},
        {"declaration stays in a header", declaredInAHeaderToo, "nichts", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.message);
        ASSERT_NE(doc.get(), nullptr);
        const OutlineOfTree before = outlineOfTree(doc.get());
        lm_error err{};
        const int result = replace(doc.get(), 0, c.text, c.preserveHeaders, true, &err);
        const std::string output = serialize(doc.get());
        Doc reparsed(output);
        ASSERT_NE(reparsed.get(), nullptr);
        OutlineOfTree read = outlineOfTree(reparsed.get());
        if (c.refused) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(err.code, LM_ERR_ENCODE_FAILED);
            EXPECT_EQ(output, c.message);
        } else {
            EXPECT_EQ(result, 0) << err.message;
            read.texts[0] = before.texts[0];
        }
        EXPECT_EQ(read, before) << "output:\n" << output;
    }
}

}  // namespace
}  // namespace tolvane::mime_test

// The part tree, the text-part list and the questions asked of a parsed message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

// A null pointer with a length and a valid pointer with length 0 are refused alike, with a null
// result and code 1. A caller that needs to know which of the two happened has to look at its own
// arguments.
TEST(MimeParser, RejectsMissingOrEmptyInput) {
    lm_error err{};
    EXPECT_EQ(lm_parse(nullptr, 10, &err), nullptr);
    EXPECT_EQ(err.code, 1);
    EXPECT_STREQ(err.message, "Invalid input");
    const uint8_t byte = 'a';
    // Cleared so that the code checked after the second call cannot be left over from the first.
    err = {};
    EXPECT_EQ(lm_parse(&byte, 0, &err), nullptr);
    EXPECT_EQ(err.code, 1);
    EXPECT_EQ(lm_parse(nullptr, 0, nullptr), nullptr);  // a null error record is allowed
    // Freeing a null document has to be harmless, since a failed parse returns null. There is no
    // result to check, so the test passes by not crashing.
    lm_free(nullptr);
}

// One message that forms a single text part. bodyOffset counts bytes from the start of the
// message, line breaks and the empty line included; the body's length is not listed because the
// body must run to the last byte.
struct SeparationCase {
    const char* name;
    std::string message;
    size_t bodyOffset;
    int32_t contentType;
};

// The offsets follow from the 23 bytes of "Content-Type: text/html": two CR LF pairs put the body
// at 27, two single breaks at 25, and one break followed by a line that is no field at 24. A first
// line that is no field gives offset 0, so the whole message is body and the Content-Type line
// below it has no effect.
TEST(MimeParser, SeparatesHeaderFromBody) {
    const std::vector<SeparationCase> cases = {
        {"leading LF means no header", "\nHello", 1, LM_CONTENT_TEXT_PLAIN},
        {"leading CR LF means no header", "\r\nHello", 2, LM_CONTENT_TEXT_PLAIN},
        {"CR LF CR LF", "Content-Type: text/html\r\n\r\n<p>x</p>", 27, LM_CONTENT_TEXT_HTML},
        {"LF LF", "Content-Type: text/html\n\n<p>x</p>", 25, LM_CONTENT_TEXT_HTML},
        {"CR CR", "Content-Type: text/html\r\r<p>x</p>", 25, LM_CONTENT_TEXT_HTML},
        // Without a blank line the leading lines that read as fields are still the header
        // block; the body starts at the first line that is no field.
        {"no blank line", "Content-Type: text/html\nstill header", 24, LM_CONTENT_TEXT_HTML},
        {"fields only", "Content-Type: text/html\nContent-ID: <x@y>", 41, LM_CONTENT_TEXT_HTML},
        {"fields only, last line broken", "Content-Type: text/html\r\n", 25, LM_CONTENT_TEXT_HTML},
        {"folded field without blank line", "Content-Type: text/html;\n\tcharset=utf-8\nbody", 40,
         LM_CONTENT_TEXT_HTML},
        {"first line is no field", "Hola, buenos dias\nContent-Type: text/html", 0,
         LM_CONTENT_TEXT_PLAIN},
        {"blank before the colon is no field", "Note : text/html\nx", 0, LM_CONTENT_TEXT_PLAIN},
        // A CR LF followed by a lone LF is an empty line that ends the block.
        {"CR LF then LF", "Content-Type: text/html\r\n\nx", 26, LM_CONTENT_TEXT_HTML},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.message);
        ASSERT_NE(doc.get(), nullptr);
        // A message of fields alone still has one text part, with an empty body, so part 0 can be
        // read in every row. A failure here ends the whole test, while the EXPECT checks below let
        // the remaining rows run.
        ASSERT_EQ(lm_text_part_count(doc.get()), 1u);
        const lm_text_part_info_t i = info(doc.get(), 0);
        EXPECT_EQ(i.encodedBodyOffset, c.bodyOffset);
        // The root body keeps its trailing line break, unlike a multipart child's. For "fields
        // only" the sum is 41 - 41 = 0.
        EXPECT_EQ(i.encodedBodyLength, c.message.size() - c.bodyOffset);
        EXPECT_EQ(i.contentType, c.contentType);
    }
}

// What one header block must yield for the part. Many rows give bare digits instead of constants:
// 0 where the type is plain text or the encoding falls back to 7bit, 1 for HTML. Renumbering those
// constants would break the rows.
struct FieldCase {
    const char* name;
    std::string header;
    int32_t contentType;  // -1: no text part
    int32_t transferEncoding;
    const char* charset;  // null: none
};

// Duplicates resolve in opposite ways: the first of two Content-Type fields wins, but the last of
// two charset parameters within one field does. A missing Content-Type means plain text, while one
// with an empty value gives no text part. In the encoded pieces only the first carries the
// "utf-8''" prefix; "ut" and "f%2D8" join, with %2D decoded to "-", into "utf-8".
TEST(MimeParser, ReadsContentFields) {
    const std::vector<FieldCase> cases = {
        {"no content type", "Subject: x\n", LM_CONTENT_TEXT_PLAIN, LM_ENCODING_7BIT, nullptr},
        // The older form with blanks before the colon is still the field, as mail readers take it.
        {"space before colon", "Content-Type : text/html\n", LM_CONTENT_TEXT_HTML, 0, nullptr},
        {"tab before colon", "Content-Type\t: text/html\n", LM_CONTENT_TEXT_HTML, 0, nullptr},
        {"letter before colon is another field", "Content-Typex: text/html\n",
         LM_CONTENT_TEXT_PLAIN, 0, nullptr},
        {"lower-case name", "content-type: TEXT/HTML\n", LM_CONTENT_TEXT_HTML, 0, nullptr},
        {"quoted charset keeps case", "Content-Type: text/plain; charset=\"ISO-8859-1\"\n", 0, 0,
         "ISO-8859-1"},
        {"comment after charset", "Content-Type: text/plain; charset=Windows-1252 (west)\n", 0, 0,
         "Windows-1252"},
        {"comments around type", "Content-Type: (a (nested) one) text / (x) html ; charset=utf-8\n",
         1, 0, "utf-8"},
        {"escaped quote in value", "Content-Type: text/plain; charset=\"a\\\"b\"\n", 0, 0, "a\"b"},
        {"later parameter wins", "Content-Type: text/plain; charset=a; charset=b\n", 0, 0, "b"},
        {"folded value", "Content-Type: text/plain;\n\tcharset=utf-8\n", 0, 0, "utf-8"},
        // RFC 2231: an extended value, and a value continued over numbered pieces.
        {"extended charset", "Content-Type: text/plain; charset*=utf-8''utf-8\n", 0, 0, "utf-8"},
        {"charset in encoded pieces",
         "Content-Type: text/plain;\n charset*0*=utf-8''ut;\n charset*1*=f%2D8\n", 0, 0, "utf-8"},
        {"charset in quoted pieces",
         "Content-Type: text/plain; charset*0=\"ISO\"; charset*1=-8859-2\n", 0, 0, "ISO-8859-2"},
        {"plain charset before extended wins",
         "Content-Type: text/plain; charset=koi8-r; charset*=''utf-8\n", 0, 0, "koi8-r"},
        {"other text subtype", "Content-Type: text/enriched\n", LM_CONTENT_TEXT_OTHER, 0, nullptr},
        {"text without subtype", "Content-Type: text\n", LM_CONTENT_TEXT_OTHER, 0, nullptr},
        {"empty value", "Content-Type:\n", -1, 0, nullptr},
        {"image", "Content-Type: image/png\n", -1, 0, nullptr},
        {"base64", "Content-Transfer-Encoding: BASE64\n", 0, LM_ENCODING_BASE64, nullptr},
        {"quoted-printable", "Content-Transfer-Encoding: Quoted-Printable\n", 0,
         LM_ENCODING_QUOTED_PRINTABLE, nullptr},
        {"qp", "Content-Transfer-Encoding: x-qp\n", 0, LM_ENCODING_QUOTED_PRINTABLE, nullptr},
        {"8bit", "Content-Transfer-Encoding: 8bit\n", 0, LM_ENCODING_8BIT, nullptr},
        {"binary", "Content-Transfer-Encoding: binary\n", 0, LM_ENCODING_BINARY, nullptr},
        {"unknown", "Content-Transfer-Encoding: x-uuencode\n", 0, LM_ENCODING_7BIT, nullptr},
        {"first field wins", "Content-Type: text/html\nContent-Type: text/plain\n", 1, 0, nullptr},
        {"continuation never matches", "X-A: 1\n Content-Type: text/html\n", 0, 0, nullptr},
        {"attachment is no text part", "Content-Disposition: attachment; filename=a.txt\n", -1, 0,
         nullptr},
        {"attachment with comment", "Content-Disposition: (c) ATTACHMENT(x)\n", -1, 0, nullptr},
        {"attachmentx is no attachment", "Content-Disposition: attachmentx\n", 0, 0, nullptr},
        {"inline", "Content-Disposition: inline\n", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each header in the table ends with its own LF, so the LF added here makes the empty
        // line. A row without that ending would have "body" directly after its last field.
        Doc doc(c.header + "\nbody\n");
        ASSERT_NE(doc.get(), nullptr);
        // A row with -1 checks only that no text part is listed; its encoding and charset are
        // ignored, because there is no part 0 to ask.
        if (c.contentType < 0) {
            EXPECT_EQ(lm_text_part_count(doc.get()), 0u);
            continue;
        }
        ASSERT_EQ(lm_text_part_count(doc.get()), 1u);
        const lm_text_part_info_t i = info(doc.get(), 0);
        EXPECT_EQ(i.contentType, c.contentType);
        EXPECT_EQ(i.transferEncoding, c.transferEncoding);
        // No default is filled in: a part without a charset parameter reports null, so callers can
        // tell an undeclared charset from a declared us-ascii.
        if (c.charset == nullptr) {
            EXPECT_EQ(i.charset, nullptr);
        } else {
            ASSERT_NE(i.charset, nullptr);
            EXPECT_STREQ(i.charset, c.charset);
        }
    }
}

// The type is read from the debug record because such a message has no text part to ask. Without
// the field the same body would be plain text.
TEST(MimeParser, EmptyContentTypeIsRootTypeOther) {
    Doc doc("Content-Type:\n\nbody");
    EXPECT_EQ(debugInfo(doc.get()).rootContentType, LM_CONTENT_OTHER);
}

// Two children between three delimiter lines, with text before the first and after the last. The
// counts in the next test depend on this layout, so a line added here may have to be matched
// there.
const char* const alternative =
    "Content-Type: multipart/alternative; boundary=\"XX\"\n"
    "\n"
    "preamble\n"
    "--XX\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "\n"
    "plain\n"
    "--XX\n"
    "Content-Type: text/html; charset=utf-8\n"
    "\n"
    "<p>html</p>\n"
    "--XX--\n"
    "epilogue\n";

TEST(MimeParser, SplitsMultipartAlternative) {
    Doc doc(alternative);
    ASSERT_EQ(lm_text_part_count(doc.get()), 2u);
    const std::string& m = doc.message();
    const lm_text_part_info_t plain = info(doc.get(), 0);
    const lm_text_part_info_t html = info(doc.get(), 1);
    EXPECT_EQ(plain.contentType, LM_CONTENT_TEXT_PLAIN);
    EXPECT_EQ(html.contentType, LM_CONTENT_TEXT_HTML);
    // A child's body ends before the line break that precedes the next delimiter line.
    EXPECT_EQ(m.substr(plain.encodedBodyOffset, plain.encodedBodyLength), "plain");
    EXPECT_EQ(m.substr(html.encodedBodyOffset, html.encodedBodyLength), "<p>html</p>");
    // The flag asks for HTML when true and for plain text when false, so one message gives index 1
    // or 0.
    EXPECT_EQ(lm_preferred_renderable_text_part_index(doc.get(), true), 1);
    EXPECT_EQ(lm_preferred_renderable_text_part_index(doc.get(), false), 0);
    const lm_debug_info_t d = debugInfo(doc.get());
    EXPECT_EQ(d.rootContentType, LM_CONTENT_MULTIPART);
    EXPECT_STREQ(d.rootContentSubtype, "alternative");
    EXPECT_STREQ(d.rootBoundary, "XX");
    EXPECT_EQ(d.rootChildrenCount, 2u);
    // The closing line is counted too. Each child lies between two neighbouring delimiter lines,
    // so three lines make two children.
    EXPECT_EQ(d.rootBoundaryLineMatchCount, 3u);
    EXPECT_EQ(d.textPartCount, 2u);
    EXPECT_EQ(d.plainCount, 1u);
    EXPECT_EQ(d.htmlCount, 1u);
}

// textParts is the number of text parts listed, not of children. The children here have no
// Content-Type, so each one that is kept counts as plain text.
struct MultipartCase {
    const char* name;
    std::string message;
    size_t textParts;
};

// A child needs a delimiter line on both sides. With one line there is none, and with three lines
// and no close "a" and "b" are parts but "c" is dropped. A closing line ends the search, so
// nothing after it counts even if it comes first. Blanks before the line and text set off by
// blanks after it are accepted, but "--X" and "--XY" do not match "XX" and stay in the body.
TEST(MimeParser, FindsDelimiterLines) {
    const std::vector<MultipartCase> cases = {
        {"no boundary parameter", "Content-Type: multipart/mixed\n\n--XX\n\na\n--XX--\n", 0},
        {"only one delimiter line", "Content-Type: multipart/mixed; boundary=XX\n\n--XX\n\na\n", 0},
        {"closing line first",
         "Content-Type: multipart/mixed; boundary=XX\n\n--XX--\n\na\n--XX\n\nb\n", 0},
        {"indented delimiter and trailing text",
         "Content-Type: multipart/mixed; boundary=XX\n\n  --XX\n\na\n\t--XX  "
         "padding\n\nb\n--XX--\n",
         2},
        {"three lines without close",
         "Content-Type: multipart/mixed; boundary=XX\n\n--XX\n\na\n--XX\n\nb\n--XX\n\nc\n", 2},
        {"empty child is left out",
         "Content-Type: multipart/mixed; boundary=XX\n\n--XX\n--XX\n\nb\n--XX--\n", 1},
        {"CR-only lines",
         "Content-Type: multipart/mixed; boundary=XX\r\r--XX\r\ra\r--XX\r\rb\r--XX--\r", 2},
        {"similar boundary is not a delimiter",
         "Content-Type: multipart/mixed; boundary=XX\n\n--XX\n\na\n--X\n--XY\n--XX--\n", 1},
        {"empty multipart body", "Content-Type: multipart/mixed; boundary=XX\n\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.message);
        ASSERT_NE(doc.get(), nullptr);
        EXPECT_EQ(lm_text_part_count(doc.get()), c.textParts);
    }
}

// A strict reader compares a whole delimiter line: "--=_715==_.ALT" is the inner multipart's line,
// not a lenient one of the outer "=_715==_".
TEST(MimeParser, InnerBoundaryThatExtendsTheOuterOneBelongsToTheInnerMultipart) {
    // Both inner boundaries start with the whole outer one and go on with "." or "_", so a plain
    // prefix comparison would take every inner line for an outer one.
    for (const char* inner : {"=_715==_.ALT", "=_715==__alt"}) {
        SCOPED_TRACE(inner);
        const std::string o = "=_715==_";
        const std::string i = inner;
        const std::string message = "Content-Type: multipart/mixed; boundary=\"" + o + "\"\n\n--" +
                                    o + "\nContent-Type: multipart/alternative; boundary=\"" + i +
                                    "\"\n\n--" + i + "\nContent-Type: text/plain\n\nhola\n--" + i +
                                    "\nContent-Type: text/html\n\n<p>hola</p>\n--" + i + "--\n--" +
                                    o + "\nContent-Type: text/plain\n\nadjunto\n--" + o + "--\n";
        Doc doc(message);
        ASSERT_NE(doc.get(), nullptr);
        // The outer multipart's own three lines give two children: the alternative and the last
        // text. If inner lines also split the outer body, this count would be wrong.
        EXPECT_EQ(debugInfo(doc.get()).rootChildrenCount, 2u);
        // The alternative's two texts and the outer one form a single list in message order,
        // whatever their depth.
        ASSERT_EQ(lm_text_part_count(doc.get()), 3u);
        EXPECT_EQ(partText(doc.get(), 0), "hola");
        EXPECT_EQ(partText(doc.get(), 1), "<p>hola</p>");
        EXPECT_EQ(partText(doc.get(), 2), "adjunto");
    }
}

TEST(MimeParser, FieldsWithoutBlankLineAreTheHeaderOfAnEmptyPart) {
    // An attachment written without a blank line before the next delimiter has an empty body;
    // its fields are its header, so it is no text part and the text part after it is the one
    // offered.
    const std::string message =
        "Content-Type: multipart/mixed; boundary=\"sep\"\n\n"
        "--sep\n"
        "Content-Type: application/pdf; name=\"bill.pdf\"\n"
        "Content-Disposition: attachment; filename=\"bill.pdf\"\n"
        "Content-Description: Factura de diciembre\n"
        "--sep\n"
        "Content-Type: text/plain; charset=utf-8\n\n"
        "Hola Tom, te envio la factura.\n"
        "--sep--\n";
    Doc doc(message);
    ASSERT_EQ(lm_text_part_count(doc.get()), 1u);
    EXPECT_EQ(partText(doc.get(), 0), "Hola Tom, te envio la factura.");
    // The index counts text parts, not children: the PDF is the first child but takes no index, so
    // the text after it is 0.
    EXPECT_EQ(lm_preferred_renderable_text_part_index(doc.get(), true), 0);
}

// Quoted-printable writes "=" as "=3D", so the line "--=3D_a" stands for "--=_a" and matches the
// boundary only once decoded. The multipart's own transfer encoding decides whether lines are
// compared that way.
TEST(MimeParser, QuotedPrintableMultipartRecognisesEncodedDelimiter) {
    const std::string message =
        "Content-Type: multipart/alternative; boundary=\"=_a\"\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "--=3D_a\n"
        "\n"
        "one\n"
        "--=3D_a\n"
        "\n"
        "two\n"
        "--=3D_a--\n";
    Doc doc(message);
    ASSERT_EQ(lm_text_part_count(doc.get()), 2u);
    EXPECT_EQ(partText(doc.get(), 1), "two");
    // The same body without the quoted-printable declaration has no delimiter lines.
    Doc plain(
        "Content-Type: multipart/alternative; "
        "boundary=\"=_a\"\n\n--=3D_a\n\none\n--=3D_a\n\ntwo\n");
    // With no delimiter line there are no children, and the multipart does not become a text part
    // itself, so the list is empty.
    EXPECT_EQ(lm_text_part_count(plain.get()), 0u);
}

// Only one child of a multipart/related is listed, even when its siblings are text too. It is the
// child whose Content-ID equals the start parameter with angle brackets disregarded and case
// respected; if none matches or there is no start, it is the first child.
TEST(MimeParser, RelatedCollectsTheStartPart) {
    // The start text is put directly after "boundary=R", so it must bring its own "; ". The first
    // child's ID is fixed, and only the second one's varies.
    auto related = [](const std::string& start, const std::string& secondId) {
        return "Content-Type: multipart/related; boundary=R" + start +
               "\n\n--R\nContent-Type: text/html\nContent-ID: "
               "<first@x>\n\nfirst\n--R\nContent-Type: text/plain\n"
               "Content-ID: " +
               secondId + "\n\nsecond\n--R--\n";
    };
    struct Case {
        const char* name;
        std::string message;
        const char* text;
    } cases[] = {
        {"start with brackets names the second", related("; start=\"<second@x>\"", "<second@x>"),
         "second"},
        {"brackets on one side only", related("; start=second@x", "<second@x>"), "second"},
        {"start naming no child", related("; start=\"<none@x>\"", "<second@x>"), "first"},
        {"no start", related("", "<second@x>"), "first"},
        {"IDs compare case-sensitively", related("; start=\"<SECOND@x>\"", "<second@x>"), "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.message);
        ASSERT_EQ(lm_text_part_count(doc.get()), 1u);
        // The count is 1 whichever child was taken, so only the text shows which one it was.
        EXPECT_EQ(partText(doc.get(), 0), c.text);
    }
}

// An enclosed message is not searched for text parts or for signatures. The inner multipart/signed
// would set the signed flag if the search went into it, so "inner" stays unlisted and the outer
// message counts as unsigned.
TEST(MimeParser, EnclosedMessagesAreLeaves) {
    const std::string message =
        "Content-Type: multipart/mixed; boundary=M\n\n"
        "--M\nContent-Type: text/plain\n\nouter\n"
        "--M\nContent-Type: message/rfc822\n\n"
        "Content-Type: multipart/signed; boundary=S\n\n--S\nContent-Type: "
        "text/plain\n\ninner\n--S--\n"
        "--M--\n";
    Doc doc(message);
    ASSERT_EQ(lm_text_part_count(doc.get()), 1u);
    EXPECT_EQ(partText(doc.get(), 0), "outer");
    EXPECT_FALSE(lm_is_signed_or_encrypted(doc.get()));
}

TEST(MimeParser, DetectsSignedOrEncryptedStructure) {
    struct Case {
        const char* contentType;
        bool expected;
    } cases[] = {
        {"multipart/signed; boundary=S", true},
        {"multipart/encrypted; boundary=S", true},
        {"application/pkcs7-mime", true},
        {"application/x-pkcs7-signature", true},
        {"application/pgp-encrypted", true},
        {"application/pgp-keys", false},
        {"text/plain", false},
        {"multipart/mixed; boundary=S", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        // The body has no delimiter line, so the multipart rows have no children and their answer
        // comes from the declared type alone.
        Doc doc(std::string("Content-Type: ") + c.contentType + "\n\nbody\n");
        EXPECT_EQ(lm_is_signed_or_encrypted(doc.get()), c.expected);
    }
    // A signature attachment deep inside counts too.
    Doc nested(
        "Content-Type: multipart/mixed; boundary=A\n\n--A\n\ntext\n--A\n"
        "Content-Type: application/pgp-signature\nContent-Disposition: attachment\n\nsig\n--A--\n");
    EXPECT_TRUE(lm_is_signed_or_encrypted(nested.get()));
    // A null document gives the same answer as an unsigned message, so false does not show that a
    // message was examined.
    EXPECT_FALSE(lm_is_signed_or_encrypted(nullptr));
}

// A part of the wanted type inside a multipart/alternative goes before an earlier one outside it.
// In the first row the list is HTML, alternative HTML, plain, alternative plain, which gives 1 and
// 3. Next comes the first part of the wanted type anywhere. When HTML is wanted but absent plain
// text is taken, and when there is neither, the first text part of another kind. With no text part
// the answer is -1.
TEST(MimeParser, ChoosesThePreferredPart) {
    auto multipart = [](const std::vector<std::string>& types) {
        std::string m = "Content-Type: multipart/mixed; boundary=B\n\n";
        for (const auto& t : types) {
            // A search that may start only at position 0 is a prefix test. "alt:text/html" then
            // loses its four-byte mark and is wrapped in an alternative of its own with a single
            // child. These wrappers are siblings, so they can all use boundary C.
            if (t.rfind("alt:", 0) == 0) {
                m += "--B\nContent-Type: multipart/alternative; boundary=C\n\n--C\nContent-Type: " +
                     t.substr(4) + "\n\nx\n--C--\n";
            } else {
                m += "--B\nContent-Type: " + t + "\n\nx\n";
            }
        }
        return m + "--B--\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> types;
        // The expected index when HTML is wanted; the next field is the one when it is not. Both
        // count text parts, so an image would take no number.
        ssize_t html;
        ssize_t plain;
    } cases[] = {
        {"alternative html first",
         {"text/html", "alt:text/html", "text/plain", "alt:text/plain"},
         1,
         3},
        {"first html, else first plain", {"text/calendar", "text/plain", "text/html"}, 2, 1},
        {"no html", {"text/calendar", "text/plain"}, 1, 1},
        {"only other text", {"text/calendar"}, 0, 0},
        {"no text", {"image/png"}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(multipart(c.types));
        EXPECT_EQ(lm_preferred_renderable_text_part_index(doc.get(), true), c.html);
        EXPECT_EQ(lm_preferred_renderable_text_part_index(doc.get(), false), c.plain);
    }
    EXPECT_EQ(lm_preferred_renderable_text_part_index(nullptr, true), -1);
}

// LM_EOL_MIXED is also the answer for "abc", which has no line break at all, so it does not prove
// that both kinds occur in the body.
TEST(MimeParser, ClassifiesBodyLineEndings) {
    struct Case {
        const char* body;
        int32_t style;
    } cases[] = {
        {"a\r\nb\r\nc\n", LM_EOL_CRLF},  // the final LF is the last byte and is not counted
        {"a\nb\r\n", LM_EOL_MIXED},     {"abc", LM_EOL_MIXED},
        {"a\nb\nc\n", LM_EOL_LF},       {"a\r\nb\r\nc\r\n", LM_EOL_CRLF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The leading LF ends an empty header block, so the body is exactly the row's text and no
        // header line break can affect the result.
        Doc doc(std::string("\n") + c.body);
        EXPECT_EQ(info(doc.get(), 0).lineEndingStyle, c.style);
    }
}

// Readers join the lines of a flowed part, and under delsp=yes drop the space before each soft
// break: the part tells both.
TEST(MimeParser, ReadsTheFlowedFormatAndItsDelSpParameter) {
    // The two flags are read independently: with format=fixed and delsp=yes, delSp is still true.
    // A caller must check formatFlowed before acting on delSp. Names and values match without
    // regard to case and with quotes removed, but a value must match whole, so "flowedx" is not
    // flowed.
    struct Case {
        const char* contentType;
        bool flowed;
        bool delSp;
    } cases[] = {
        {"text/plain; charset=utf-8; format=flowed; delsp=yes", true, true},
        {"text/plain; format=\"Flowed\"; DelSp=\"YES\"", true, true},
        {"text/plain; format=flowed", true, false},
        {"text/plain; format=flowed; delsp=no", true, false},
        {"text/plain; format=fixed; delsp=yes", false, true},
        {"text/plain; format=flowedx", false, false},
        {"text/plain; charset=utf-8", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        Doc doc(std::string("Content-Type: ") + c.contentType + "\n\nbody");
        EXPECT_EQ(info(doc.get(), 0).formatFlowed, c.flowed);
        EXPECT_EQ(info(doc.get(), 0).delSp, c.delSp);
    }
}

// The document has one part, so index 1 is the first one past the end. A bad index, a null output
// and a null document all return -1 with nothing to tell them apart.
TEST(MimeParser, TextPartInfoChecksItsArguments) {
    Doc doc("\nbody");
    lm_text_part_info_t out{};
    EXPECT_EQ(lm_text_part_info(doc.get(), 1, &out), -1);
    EXPECT_EQ(lm_text_part_info(doc.get(), 0, nullptr), -1);
    EXPECT_EQ(lm_text_part_info(nullptr, 0, &out), -1);
    // Zero for a null document means that a loop up to the count does not run, so it needs no null
    // check of its own.
    EXPECT_EQ(lm_text_part_count(nullptr), 0u);
}

}  // namespace
}  // namespace tolvane::mime_test

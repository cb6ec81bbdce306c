// Base64 and quoted-printable codecs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

// Decoded output is never longer than the input, so the input size is room enough, and the extra
// byte keeps the vector from being empty for "". A failed EXPECT does not stop the helper: it
// still returns the first n bytes.
std::string base64Decode(const std::string& in) {
    std::vector<uint8_t> out(in.size() + 1);
    // Starts at a value no case expects, so a decoder that left the length unset for input without
    // output could not pass as having returned 0.
    size_t n = 99;
    EXPECT_EQ(lm_base64_decode(bytesOf(in), in.size(), out.data(), &n), 0);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string base64Encode(const std::string& in, bool wrap, bool crlf) {
    // Rounds up to whole groups of three bytes, each of which becomes four characters.
    const size_t groups = (in.size() + 2) / 3;
    // Allows a two-byte line break after every group, far more than wrapping at 76 needs: 58 bytes
    // make 20 groups and get 128 bytes of room, while the wrapped CR LF output takes 82.
    std::vector<uint8_t> out(4 * groups + 2 * groups + 8);
    size_t n = 0;
    EXPECT_EQ(lm_base64_encode(bytesOf(in), in.size(), out.data(), &n, wrap, crlf), 0);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string qpDecode(const std::string& in) {
    std::vector<uint8_t> out(in.size() + 1);
    size_t n = 0;
    EXPECT_EQ(lm_qp_decode(bytesOf(in), in.size(), out.data(), &n), 0);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string qpEncode(const std::string& in, bool softBreaks, bool crlf) {
    // An escape turns one byte into three characters. The fourth per byte and the fixed 1024 leave
    // room for line breaks, so the cases here never meet the full-buffer failure, which has its
    // own test below.
    std::vector<uint8_t> out(4 * in.size() + 1024);
    size_t n = 0;
    EXPECT_EQ(lm_qp_encode(bytesOf(in), in.size(), out.data(), out.size(), &n, softBreaks, crlf),
              0);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(MimeBase64, DecodesLeniently) {
    const std::string text =
        "The quick brown fox jumps over the lazy dog, again and again and again and again!";
    // The 81 bytes of text give 108 characters without padding, so the wrapped form has two lines,
    // of 76 and 32, and no "=" interferes with the stray-character case.
    const std::string clean = base64Encode(text, false, false);
    std::string wrapped;
    for (size_t i = 0; i < clean.size(); i += 76) wrapped += clean.substr(i, 76) + "\r\n";
    // The position of "=" decides what it does. Inside a group it ends just that group, so
    // "QQ==Qg==" goes on to "B"; where a group would start it ends the decoding, so the second
    // "QUJD" is not read. Two leftover letters such as "RA" yield nothing, although they hold a
    // whole byte.
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"clean", clean, text},
        {"wrapped with CR LF", wrapped, text},
        {"stray characters", "  *" + clean.substr(0, 8) + "!?\t" + clean.substr(8), text},
        {"stops at = starting a group", "QUJD=QUJD", "ABC"},
        {"two padded groups in a row", "QQ==Qg==", "AB"},
        {"padded groups with a third letter", "QUI=QkM=", "ABBC"},
        {"incomplete final group is dropped", "QUJDRA", "ABC"},
        {"empty", "", ""},
        {"only white space", " \r\n\t", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64Decode(c.input), c.expected);
    }
}

TEST(MimeBase64, EncodesWithRequestedLineBreaks) {
    EXPECT_EQ(base64Encode("", true, true), "");
    EXPECT_EQ(base64Encode("A", false, false), "QQ==");
    EXPECT_EQ(base64Encode("AB", false, false), "QUI=");
    EXPECT_EQ(base64Encode("ABC", false, false), "QUJD");
    // 57 bytes are 19 groups, exactly one full line of 76 characters. A break is written only
    // between lines, so none follows this one.
    const std::string fiftySeven(57, 'x');
    const std::string one = base64Encode(fiftySeven, true, true);
    EXPECT_EQ(one.size(), 76u);
    EXPECT_EQ(one.find('\n'), std::string::npos);
    const std::string two = base64Encode(fiftySeven + "y", true, true);
    // Fatal on a mismatch, because substr(76, 2) throws when the string is shorter than 76.
    ASSERT_EQ(two.size(), 76u + 2 + 4);
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    EXPECT_EQ(base64Encode(fiftySeven + "y", true, false).substr(76, 1), "\n");
    // Without wrapping the CR LF flag has no effect: 20 groups give 80 characters and no break.
    EXPECT_EQ(base64Encode(fiftySeven + "y", false, true).size(), 80u);
    // Round trip of every byte value through wrapped output.
    std::string all;
    // 256 bytes leave one over after 85 groups, so the round trip covers "==" padding as well as
    // line breaks.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(base64Decode(base64Encode(all, true, true)), all);
}

// The length counts from the "=" through the line break, blanks between them included: "= \t\r\n"
// is 5. The end of the data also closes a soft break, so a final "=" gives 1. The result is 0 when
// other text follows, when the position is not on a "=", or when it lies past the end.
TEST(MimeQuotedPrintable, FindsSoftLineBreaks) {
    struct Case {
        std::string data;
        size_t position;
        size_t expected;
    } cases[] = {
        {"a=\r\nb", 1, 3}, {"a=\nb", 1, 2}, {"a=\rb", 1, 2}, {"a= \t\r\nb", 1, 5}, {"a=", 1, 1},
        {"a=  ", 1, 3},    {"a= b", 1, 0},  {"a=41", 1, 0},  {"a=\r\n", 0, 0},     {"=", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(lm_qp_soft_break_length(bytesOf(c.data), c.data.size(), c.position), c.expected);
    }
}

// A "=" that starts neither a valid escape nor a soft break is kept as text, together with what
// follows it, so malformed input loses no characters.
TEST(MimeQuotedPrintable, DecodesLeniently) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"hex escapes in either case", "caf=C3=a9", "caf\xC3\xA9"},
        {"soft breaks", "one=\r\ntwo=\nthree=\rfour=  \r\nfive=", "onetwothreefourfive"},
        {"hard breaks and trailing space kept", "a  \r\nb\n", "a  \r\nb\n"},
        {"= before space and letter", "a= b", "a= b"},
        {"= and one hex digit at the end", "a=4", "a=4"},
        {"= non-hex letter and digit", "=G1x", "=G1x"},
        {"lone = at the end is a soft break", "end=", "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qpDecode(c.input), c.expected);
    }
}

TEST(MimeQuotedPrintable, Encodes) {
    // The crlf field picks the break that is written, whichever kind the input has. Before a break
    // or the end of the text only the last blank needs its escape, since that alone stops the line
    // from ending in white space.
    struct Case {
        const char* name;
        std::string input;
        bool crlf;
        std::string expected;
    } cases[] = {
        {"empty", "", true, ""},
        {"escapes = and controls and high bytes", "a=b\x01\x7F\xC3\xA9", false,
         "a=3Db=01=7F=C3=A9"},
        {"trailing space before a break", "end \nnext", false, "end=20\nnext"},
        {"trailing tab at the end", "end\t", false, "end=09"},
        {"inner spaces stay", "a b\tc\n", false, "a b\tc\n"},
        {"LF input with CR LF output", "a\nb\n", true, "a\r\nb\r\n"},
        {"CR LF input with LF output", "a\r\nb", false, "a\nb"},
        {"lone CR inside a line is kept, escaped", "a\rb\n", false, "a=0Db\n"},
        {"last line ending with a lone CR gets a break", "a\r", true, "a\r\n"},
        {"space before a CR LF", "x \r\n", true, "x=20\r\n"},
        // Only the CR of a CR LF is the line break; one among the trailing blanks or just before
        // the break is text, as one inside the line is (in UTF-7 it ends a base64 run).
        {"CR among the trailing blanks", "+AGE-\r \n", false, "+AGE-=0D=20\n"},
        {"CR right before a CR LF", "x\r\r\n", true, "x=0D\r\n"},
        {"CR and blank before a CR LF", "}\r \r\n</style>", true, "}=0D=20\r\n</style>"},
        {"CR before a last lone CR", "a\r\r", true, "a=0D\r\n"},
        // A "-" that begins a line (after blanks only) is escaped, so that no line of a
        // quoted-printable body can be a multipart delimiter.
        {"dash at the start of a line", "--X\n-a - b\n", false, "=2D-X\n=2Da - b\n"},
        {"dash after leading blanks", " \t--X", false, " \t=2D-X"},
        {"dash after other text stays", "a--X", false, "a--X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Soft breaks are on, but every row is too short to need one, so each break in the
        // expected text comes from the input or closes its last line.
        EXPECT_EQ(qpEncode(c.input, true, c.crlf), c.expected);
    }
}

TEST(MimeQuotedPrintable, SoftBreaksKeepLinesUnder76) {
    const std::string letters(76, 'a');
    // A line takes 75 characters of text, which leaves the 76th for the "=". The 76 letters are
    // therefore split, although they would just fit on one line.
    EXPECT_EQ(qpEncode(letters, true, true), std::string(75, 'a').append("=\r\na"));
    EXPECT_EQ(qpEncode(letters, false, true), letters);
    // Escapes are never split; every output line stays within 76 characters with its "=".
    std::string high;
    // Each byte becomes "=E9", 600 characters in all; 25 escapes fill the 75 characters before a
    // soft break.
    for (int i = 0; i < 200; ++i) high += static_cast<char>(0xE9);
    const std::string encoded = qpEncode(high, true, false);
    size_t start = 0;
    while (start < encoded.size()) {
        size_t end = encoded.find('\n', start);
        // The last line has no break after it; its end is the end of the text, and the next start
        // then lies past it and ends the loop.
        if (end == std::string::npos) end = encoded.size();
        EXPECT_LE(end - start, 76u);
        start = end + 1;
    }
    // Also shows that no escape was split: the decoder would keep the halves as text.
    EXPECT_EQ(qpDecode(encoded), high);
}

TEST(MimeQuotedPrintable, DashAfterASoftBreakIsEscaped) {
    // The 75 letters fill the first line, so the soft break lands before the first dash and puts
    // it at the start of a line. The second dash follows other text and stays as it is.
    const std::string text = std::string(75, 'a').append("--X");
    EXPECT_EQ(qpEncode(text, true, false), std::string(75, 'a').append("=\n=2D-X"));
    EXPECT_EQ(qpDecode(qpEncode(text, true, false)), text);
}

TEST(MimeQuotedPrintable, ReportsAFullBuffer) {
    const std::string text = "\xFF\xFF\xFF";
    // Three bytes of three characters each need exactly 9. That size succeeds, so no terminator is
    // written, and 8 is one too few.
    uint8_t out[9];
    size_t n = 12345;
    EXPECT_EQ(lm_qp_encode(bytesOf(text), text.size(), out, 8, &n, true, true), -1);
    EXPECT_EQ(n, 12345u);  // not set on failure
    EXPECT_EQ(lm_qp_encode(bytesOf(text), text.size(), out, 9, &n, true, true), 0);
    EXPECT_EQ(n, 9u);
}

}  // namespace
}  // namespace tolvane::mime_test

/*
 * Pins down the label lookup and the reading of bytes whose label is wrong or absent. Tables of
 * cases feed the functions raw bytes and compare the UTF-8 text, and for the fallback also the
 * charset reported for new text. Expected strings are spelled as hexadecimal escapes, so the
 * source file's own encoding plays no part.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/charsets/charset_labels.h"

namespace tolvane::charsets {
namespace {

// The pointer borrows the string's storage, so the string must outlive its use.
const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Expected values are the standard's names, not the labels: "latin1" and "us-ascii" both give
// "windows-1252". Space and case are forgiven, but nothing else is, so the converter suffix in
// "utf-8//IGNORE" makes the label unknown.
TEST(CharsetLabels, FindsTheStandardsEncodingForALabel) {
    struct Case {
        const char* label;
        const char* encoding;  // null: not a label of the list
    } cases[] = {
        {"utf-8", "UTF-8"},
        {"UTF8", "UTF-8"},
        {"unicode-1-1-utf-8", "UTF-8"},
        {" utf-8 ", "UTF-8"},
        {"\tx-unicode20utf8\n", "UTF-8"},
        {"latin1", "windows-1252"},
        {"ISO-8859-1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"iso-8859-9", "windows-1254"},
        {"ks_c_5601-1987", "EUC-KR"},
        {"gb2312", "GBK"},
        {"x-sjis", "Shift_JIS"},
        {"csiso2022kr", "replacement"},
        {"utf-16", "UTF-16LE"},
        {"unicodefffe", "UTF-16BE"},
        {"x-mac-ukrainian", "x-mac-cyrillic"},
        {"x-utf8", nullptr},
        {"utf-8//IGNORE", nullptr},
        {"", nullptr},
        {"a-label-longer-than-any-the-standard-lists", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<Encoding> encoding = encodingForLabel(c.label);
        if (c.encoding == nullptr) {
            EXPECT_FALSE(encoding);
        } else {
            // ASSERT rather than EXPECT, since the next line dereferences the optional; a failure
            // here ends the whole test.
            ASSERT_TRUE(encoding);
            EXPECT_EQ(encoding->name, c.encoding);
        }
    }
}

TEST(CharsetLabels, TellsAsciiLabels) {
    EXPECT_TRUE(isAsciiLabel("US-ASCII"));
    EXPECT_TRUE(isAsciiLabel(" ansi_x3.4-1968"));
    EXPECT_FALSE(isAsciiLabel("utf-8"));
    EXPECT_FALSE(isAsciiLabel(""));
}

TEST(CharsetLabels, ReadsWindows1252WithoutLosingAByte) {
    // 0x80 is the euro sign, U+20AC, three bytes in UTF-8; 0x81 has no character of its own and
    // becomes U+0081, written C2 81; 0xE9 is U+00E9, written C3 A9.
    const std::string bytes = "\x80\x81\x93\xE9\x9D";
    EXPECT_EQ(windows1252ToUtf8(bytesOf(bytes), bytes.size()),
              "\xE2\x82\xAC\xC2\x81\xE2\x80\x9C\xC3\xA9\xC2\x9D");
}

// Sequence by sequence: a stray byte in UTF-8 text costs only itself, and Windows-1252 text
// mislabelled UTF-8 still reads as Windows-1252.
TEST(CharsetLabels, FallbackReadsEachUtf8SequenceAsUtf8AndEveryOtherByteAsWindows1252) {
    // The literal is broken before each "a" that follows an escape, because a hexadecimal escape
    // takes in every hex digit after it: "\xADa" would be one number too large for a char.
    const std::string spanish =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1"
        "s disponible ma\xC3\xB1"
        "ana.";
    // One sequence read as UTF-8 is enough for the charset "utf-8", as the Cyrillic case shows
    // with its lone 0xD1. In the cut sequence no byte belongs to a whole one, so E2 and 82 become
    // U+00E2 and U+201A. Plain ASCII, with no eight-bit byte at all, counts as "utf-8".
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        std::string_view charset;
    } cases[] = {
        {"UTF-8 with an emoji and one stray byte", spanish + " \xF0\x9F\x98\x80 \xFF",
         spanish + " \xF0\x9F\x98\x80 \xC3\xBF", "utf-8"},
        {"Cyrillic with one invalid sequence", "\xD0\x9F\xD1\x80\xD0\xBE \xD1\x66",
         "\xD0\x9F\xD1\x80\xD0\xBE \xC3\x91\x66", "utf-8"},
        {"Windows-1252 only", "se\xF1or \x93hola\x94", "se\xC3\xB1or \xE2\x80\x9Chola\xE2\x80\x9D",
         "windows-1252"},
        {"a cut sequence, each of its bytes", "\xE2\x82z", "\xC3\xA2\xE2\x80\x9Az", "windows-1252"},
        {"a surrogate is no sequence", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC",
         "windows-1252"},
        {"ASCII", "plain", "plain", "utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FallbackReading reading = readUtf8OrWindows1252(bytesOf(c.bytes), c.bytes.size());
        EXPECT_EQ(reading.utf8, c.text);
        EXPECT_EQ(reading.charset, c.charset);
        // The result must be valid UTF-8 whatever the input was.
        EXPECT_TRUE(isWellFormedUtf8(bytesOf(reading.utf8), reading.utf8.size()));
    }
}

TEST(CharsetLabels, FallbackReadsUtf8WhenWellFormedElseWindows1252) {
    const std::string utf8 = "se\xC3\xB1or";
    const FallbackReading wellFormed = readUtf8OrWindows1252(bytesOf(utf8), utf8.size());
    EXPECT_EQ(wellFormed.utf8, utf8);
    EXPECT_EQ(wellFormed.charset, "utf-8");
    const std::string cp1252 = "se\xF1or";
    const FallbackReading legacy = readUtf8OrWindows1252(bytesOf(cp1252), cp1252.size());
    EXPECT_EQ(legacy.utf8, utf8);
    EXPECT_EQ(legacy.charset, "windows-1252");
    // Overlong forms, surrogates and cut sequences are not well-formed.
    for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80"}) {
        // C0 AF is an overlong "/", and F4 90 80 80 would be U+110000, one past the last code
        // point.
        EXPECT_FALSE(isWellFormedUtf8(bytesOf(bad), bad.size()));
    }
    EXPECT_TRUE(isWellFormedUtf8(bytesOf(std::string("\xF0\x9F\x98\x80")), 4));
}

}  // namespace
}  // namespace tolvane::charsets

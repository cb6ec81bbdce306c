// Charset conversion to and from UTF-8, and the default charset of a part that names none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "extension/mime/mime_growing_buffer.h"
#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

// Converts and returns the text, or "<fail>" when the call returns -1.
std::string toUtf8(const std::string& in, const char* charset) {
    uint8_t* out = nullptr;
    size_t n = 0;
    if (lm_charset_to_utf8(bytesOf(in), in.size(), charset, &out, &n) != 0) return "<fail>";
    return takeBytes(out, n);
}

std::string fromUtf8(const std::string& in, const char* charset) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t n = 0;
    if (lm_utf8_to_charset(bytesOf(in), in.size(), charset, &out, &n) != 0) {
        EXPECT_EQ(out, nullptr);
        return "<fail>";
    }
    return takeBytes(out, n);
}

TEST(MimeCharset, ConvertsToUtf8) {
    struct Case {
        const char* name;
        std::string input;
        const char* charset;
        std::string expected;
    } cases[] = {
        {"null charset reads Latin-1", "caf\xE9", nullptr, "caf\xC3\xA9"},
        {"empty charset reads Latin-1", "\xFC", "", "\xC3\xBC"},
        {"windows-1252", "\x80", "windows-1252", "\xE2\x82\xAC"},
        {"utf-8 that is not well-formed reads as Windows-1252", "se\xF1or \x93", "UTF-8",
         "se\xC3\xB1or \xE2\x80\x9C"},
        {"utf-8 with one stray byte keeps its sequences", "\xD0\x96 \xF0\x9F\x98\x80 \xFF", "utf-8",
         "\xD0\x96 \xF0\x9F\x98\x80 \xC3\xBF"},
        {"utf8 spelling", "\xC3\xA9", "Utf8", "\xC3\xA9"},
        // The labels of the WHATWG list, and a label nobody lists read as UTF-8 when it is.
        {"old name of UTF-8", "\xC2\xA1s\xC3\xAD!", "unicode-1-1-utf-8", "\xC2\xA1s\xC3\xAD!"},
        {"UTF-8 label in blanks", "\xC3\xA1", " utf-8 ", "\xC3\xA1"},
        {"unknown label with UTF-8 bytes", "\xC3\xA1", "x-utf8", "\xC3\xA1"},
        {"latin1 is Windows-1252",
         "\x93"
         "caf\xE9",
         "latin1",
         "\xE2\x80\x9C"
         "caf\xC3\xA9"},
        {"ks_c_5601-1987 is EUC-KR", "\xC7\xD1", "ks_c_5601-1987", "\xED\x95\x9C"},
        {"x-mac-cyrillic", "\x80", "x-mac-cyrillic", "\xD0\x90"},
        {"utf-16 with a big-endian mark", std::string("\xFE\xFF\x00\x61", 4), "utf-16", "a"},
        {"utf-16 without a mark is little-endian", std::string("\x61\x00", 2), "utf-16", "a"},
        {"unknown name reads Latin-1", "\xE9", "x-no-such-charset", "\xC3\xA9"},
        {"us-ascii with a UTF-8 letter reads it as UTF-8",
         "s\xC3\xA1"
         "bado",
         "us-ascii",
         "s\xC3\xA1"
         "bado"},
        {"us-ascii with a UTF-8 euro sign", "5 \xE2\x82\xAC", "US-ASCII", "5 \xE2\x82\xAC"},
        {"us-ascii with a Latin-1 letter", "a\xE9z", "us-ascii", "a\xC3\xA9z"},
        {"us-ascii with a Windows-1252 euro sign", "5 \x80", "us-ascii", "5 \xE2\x82\xAC"},
        {"us-ascii byte that Windows-1252 leaves unnamed", "a\x81z", "ascii", "a\xC2\x81z"},
        {"us-ascii with broken UTF-8 is read sequence by sequence", "\xC3\xA1 \xE9",
         "ANSI_X3.4-1968", "\xC3\xA1 \xC3\xA9"},
        {"us-ascii without eight-bit bytes", "plain", "us-ascii", "plain"},
        {"shift_jis", "\x93\xFA\x96\x7B", "shift_jis", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"iso-2022-jp", "\x1B$BF|K\\\x1B(B", "iso-2022-jp", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"incomplete sequence at the end is dropped", "ab\xE6\x97\x41", "utf-16le",
         "\xE6\x89\xA1\xE9\x9F\xA6"},
        {"empty input", "", "iso-8859-2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toUtf8(c.input, c.charset), c.expected);
    }
}

TEST(MimeCharset, CharsetThatExpandsMoreThanFourfoldIsConvertedWhole) {
    // One TSCII byte can stand for several Tamil characters of three UTF-8 bytes each, more than
    // the first buffer of four bytes per input byte holds.
    const std::string input = std::string(200, '\x82').append("END");
    const std::string text = toUtf8(input, "TSCII");
    ASSERT_GT(text.size(), 4 * input.size() + 1);
    EXPECT_EQ(text.substr(text.size() - 3), "END");
}

TEST(MimeCharset, ConvertsFromUtf8Strictly) {
    const std::string word = "Gr\xC3\xBC\xC3\x9F";  // "Grüß"
    EXPECT_EQ(fromUtf8(word, "us-ascii"), "<fail>");
    EXPECT_EQ(fromUtf8(word, nullptr), "<fail>");  // null means us-ascii
    EXPECT_EQ(fromUtf8(word, "iso-8859-1"), "Gr\xFC\xDF");
    EXPECT_EQ(fromUtf8(word, "UTF-8"), word);
    EXPECT_EQ(fromUtf8(word, "unicode-1-1-utf-8"), word);
    EXPECT_EQ(fromUtf8("a\xFF", "utf-8"), "a\xEF\xBF\xBD");  // never ill-formed UTF-8
    EXPECT_EQ(fromUtf8("\xE2\x80\x9C", "latin1"), "\x93");   // written as it is read
    EXPECT_EQ(fromUtf8("a\xFF", "iso-8859-1"), "<fail>");    // invalid UTF-8
    // An unknown label is read as UTF-8 when its bytes are, so new text goes out as UTF-8.
    EXPECT_EQ(fromUtf8(word, "x-unknown"), word);
    EXPECT_EQ(fromUtf8("", "iso-8859-1"), "");
    // Output far longer than the first buffer (length + 16) grows and resumes.
    std::string kanji;
    for (int i = 0; i < 1000; ++i) kanji += "\xE6\x97\xA5";
    const std::string sjis = fromUtf8(kanji, "shift_jis");
    EXPECT_EQ(sjis.size(), 2000u);
    EXPECT_EQ(toUtf8(sjis, "shift_jis"), kanji);
}

// Output that outgrows the first buffer in either direction keeps every byte, also the closing
// escape of a stateful charset written after the buffer grew.
TEST(MimeCharset, ConversionsThatOutgrowTheFirstBufferKeepEverything) {
    const std::string ascii(1000, 'a');
    const std::string utf16 = fromUtf8(ascii, "utf-16le");  // two bytes a character: 2000 > 1016
    ASSERT_EQ(utf16.size(), 2000u);
    EXPECT_EQ(utf16.substr(0, 4), std::string("a\0a\0", 4));
    EXPECT_EQ(toUtf8(utf16, "utf-16le"), ascii);

    std::string kanji;
    for (int i = 0; i < 600; ++i) kanji += "\xE6\x97\xA5";  // 1,800 bytes in, 1,206 out
    const std::string jis = fromUtf8("a" + kanji, "iso-2022-jp");
    EXPECT_EQ(jis.substr(jis.size() - 3), "\x1B(B");
    EXPECT_EQ(toUtf8(jis, "iso-2022-jp"), "a" + kanji);
}

TEST(MimeGrowingBuffer, GrowDoublesAndKeepsTheBytes) {
    mime::GrowingBuffer buffer;
    ASSERT_TRUE(buffer.reserve(4));
    ASSERT_TRUE(buffer.append("abcd", 4));
    ASSERT_TRUE(buffer.grow());
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.length), "abcd");
    buffer.capacity = SIZE_MAX / 2 + 1;  // a doubling that would overflow is refused
    EXPECT_FALSE(buffer.grow());
    buffer.capacity = 8;
    std::free(buffer.data);
}

TEST(MimeCharset, StatefulCharsetsEndInTheirInitialState) {
    // Without the closing escape the text would leave the reader in the Japanese shift state.
    const std::string out = fromUtf8("a\xE6\x97\xA5", "iso-2022-jp");
    EXPECT_EQ(out, "a\x1B$BF|\x1B(B");
    EXPECT_EQ(toUtf8(out, "iso-2022-jp"), "a\xE6\x97\xA5");
}

TEST(MimeCharset, NamesWithConverterOptionsNeverReachTheConverter) {
    // "//TRANSLIT" would turn ü into "u" or "?" and report success; the name is treated as
    // unknown instead, so the text is written as UTF-8, as an unknown label is read.
    EXPECT_EQ(fromUtf8("\xC3\xBC", "us-ascii//TRANSLIT"), "\xC3\xBC");
    EXPECT_EQ(fromUtf8("\xC3\xBC", "us-ascii//IGNORE"), "\xC3\xBC");
    // Reading: "utf-8//IGNORE" would drop bytes; it reads like any unknown name.
    EXPECT_EQ(toUtf8("\xE9", "utf-8//IGNORE"), "\xC3\xA9");
    // A blank name would mean the process locale's charset to the converter.
    EXPECT_EQ(toUtf8("\xE9", " "), "\xC3\xA9");
}

TEST(MimeCharset, LongNamesAreCut) {
    const std::string name = "utf-8" + std::string(100, 'x');
    EXPECT_EQ(toUtf8("\xE9", name.c_str()), "\xC3\xA9");
}

TEST(MimeCharset, RejectsMissingOutputPointers) {
    size_t n = 0;
    uint8_t* out = nullptr;
    EXPECT_EQ(lm_charset_to_utf8(bytesOf(std::string("a")), 1, "utf-8", nullptr, &n), -1);
    EXPECT_EQ(lm_utf8_to_charset(bytesOf(std::string("a")), 1, "utf-8", &out, nullptr), -1);
    EXPECT_EQ(lm_charset_to_utf8(nullptr, 3, "utf-8", &out, &n), -1);
}

// Eight-bit text that names no charset is read as UTF-8 when it is UTF-8, as mail readers do,
// and sequence by sequence: the name given for it reads it as the engine reads such a part.
TEST(MimeCharset, DefaultsToAsciiUtf8OrLatin1AsTheEngineReadsThePart) {
    EXPECT_STREQ(lm_get_default_charset(bytesOf(std::string("plain")), 0), "us-ascii");
    EXPECT_STREQ(lm_get_default_charset(nullptr, 0), "us-ascii");
    struct Case {
        const char* name;
        std::string bytes;
        const char* charset;
    } cases[] = {
        {"ASCII", "plain text", "us-ascii"},
        {"Latin-1", "caf\xE9", "iso-8859-1"},
        {"Windows-1252",
         "\x93"
         "caf\xE9\x94 5 \x80",
         "iso-8859-1"},
        {"UTF-8", "caf\xC3\xA9 \xF0\x9F\x98\x80", "utf-8"},
        {"UTF-8 with a stray byte at the end", "caf\xC3\xA9 \xF0\x9F\x98\x80\xFF", "utf-8"},
        {"UTF-8 with a stray byte first", "\xE9 se\xC3\xB1or", "utf-8"},
        {"UTF-8 cut inside a sequence", "se\xC3\xB1or \xE2\x82", "utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* charset = lm_get_default_charset(bytesOf(c.bytes), c.bytes.size());
        EXPECT_STREQ(charset, c.charset);
        Doc unlabelled("Subject: x\n\n" + c.bytes);
        EXPECT_EQ(toUtf8(c.bytes, charset), partText(unlabelled.get(), 0));
    }
}

}  // namespace
}  // namespace tolvane::mime_test

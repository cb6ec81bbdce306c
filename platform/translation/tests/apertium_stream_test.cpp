#include "platform/translation/apertium_stream.h"

#include <gtest/gtest.h>

#include "platform/translation/testing/stream_characters.h"

namespace tolvane {
namespace {

std::string chunk(const std::string& body, uint64_t sequence = 7) {
    std::string out = "[" + std::to_string(sequence) + "]" + body + "[][\n]";
    out.push_back('\0');
    return out;
}

TEST(ApertiumStreamTest, EncodesReservedCharactersMarkersAndTilde) {
    struct Case {
        std::string text;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"Hola mundo", "Hola mundo"},
        {"", ""},
        {"[a] ^b$ c@d e\\f g/h {j} *k", "\\[a\\] [\\u005E]b\\$ c\\@d e\\\\f g\\/h \\{j\\} \\*k"},
        // the sender's angle brackets travel as format blocks: a bracket outside one can only
        // be the engine's (an analysis tag it could not generate)
        {"<i> <<Importante>> #<casa>",
         "[\\<]i[\\>] [\\<][\\<]Importante[\\>][\\>] #[\\<]casa[\\>]"},
        {"<x1>Hola</x1> <x12>y</x12>", "[<x1>]Hola[</x1>] [<x12>]y[</x12>]"},
        // only exact markers become format blocks
        {"<x>a</y1> <x1 > <X1> <x1",
         "[\\<]x[\\>]a[\\<]\\/y1[\\>] [\\<]x1 [\\>] [\\<]X1[\\>] [\\<]x1"},
        {"a~b", "a[~]b"},
        {"línea uno\nlínea dos", "línea uno\nlínea dos"},
        {"bad \xC3 byte \xFF\xFE end \xED\xA0\x80",
         "bad \xEF\xBF\xBD byte \xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // a cut-off sequence is one bad stretch, not one per byte
        {"cut \xE2\x82 off \xF0\x9F\x98", "cut \xEF\xBF\xBD off \xEF\xBF\xBD"},
        {"emoji 😀 and ñ", "emoji 😀 and ñ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumStream::encode(c.text, 7), chunk(c.body)) << c.text;
    }
}

// Addresses, links and paths go as format blocks, as the markers do, so that no stage
// translates a word of them; their reserved characters are escaped inside the block.
TEST(ApertiumStreamTest, AddressesLinksAndPathsTravelAsFormatBlocks) {
    struct Case {
        std::string text;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"piši na prodaja@kuca.hr ili posjeti https://www.kuca.hr/kuca/velika/vrata.html",
         "piši na [prodaja\\@kuca.hr] ili posjeti "
         "[https:\\/\\/www.kuca.hr\\/kuca\\/velika\\/vrata.html]"},
        {"Está en /home/juan/casa/informe.pdf.", "Está en [\\/home\\/juan\\/casa\\/informe.pdf]."},
        {"C:\\tmp\\a~b y www.x.es/a[1]", "[C:\\\\tmp\\\\a~b] y [www.x.es\\/a\\[1\\]]"},
        {"<x1>juan@x.es</x1> y/o km/h", "[<x1>][juan\\@x.es][</x1>] y\\/o km\\/h"},
        // a soft hyphen or a zero-width space inside a link is part of it, as a reader sees it
        {"Mira https://www.casa.es/\xC2\xADpuerta/\xE2\x80\x8Bgrande.html hoy",
         "Mira [https:\\/\\/www.casa.es\\/\xC2\xADpuerta\\/\xE2\x80\x8Bgrande.html] hoy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumStream::encode(c.text, 7), chunk(c.body)) << c.text;
        auto decoded = ApertiumStream::decode(chunk(c.body).substr(0, chunk(c.body).size() - 1), 7);
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(*decoded, c.text);
    }
}

// The engine's dictionaries hold composed letters: every text is sent in NFC. Markers and
// addresses are kept apart from it, so a combining mark after a marker cannot fuse with its ">"
// and an address keeps its own bytes.
TEST(ApertiumStreamTest, TextIsSentComposedAroundMarkersAndAddresses) {
    struct Case {
        std::string text;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"queri\xCC\x81"
         "a man\xCC\x83"
         "ana",
         "quer\xC3\xAD"
         "a ma\xC3\xB1"
         "ana"},
        {"cafe\xCC\x81 y \xC3\xA9", "caf\xC3\xA9 y \xC3\xA9"},
        {"<x1>\xCC\xB8"
         "a</x1>",
         "[<x1>]\xCC\xB8"
         "a[</x1>]"},
        {"a>\xCC\xB8", "a\xE2\x89\xAF"},
        {"https://x.es/cafe\xCC\x81 cafe\xCC\x81", "[https:\\/\\/x.es\\/cafe\xCC\x81] caf\xC3\xA9"},
        {"bad \xC3 e\xCC\x81", "bad \xEF\xBF\xBD \xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumStream::encode(c.text, 7), chunk(c.body)) << c.text;
    }
}

TEST(ApertiumStreamTest, NulPartsTheWordsOnEitherSideInsteadOfGluingThem) {
    EXPECT_EQ(ApertiumStream::encode(std::string("Hola\0mundo", 10), 7), chunk("Hola mundo"));
    EXPECT_EQ(ApertiumStream::encode(std::string("\0a\0\0b\0", 6), 7), chunk(" a  b "));
}

TEST(ApertiumStreamTest, UFFFFIsSentAsTheReplacementCharacterAndOtherNoncharactersAsTheyAre) {
    // The engine's readers take U+FFFF for the end of their input.
    EXPECT_EQ(ApertiumStream::encode("a\xEF\xBF\xBF b \xEF\xBF\xBF\xEF\xBF\xBF", 7),
              chunk("a\xEF\xBF\xBD b \xEF\xBF\xBD\xEF\xBF\xBD"));
    for (const char* carried : {"\xEF\xBF\xBE", "\xEF\xB7\x90", "\xEF\xB7\xAF", "\xF0\x9F\xBF\xBF",
                                "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD"}) {
        EXPECT_EQ(ApertiumStream::encode(std::string("a") + carried + "b", 7),
                  chunk(std::string("a") + carried + "b"));
    }
}

// A stage of the engine takes an escaped "^" for the start of a word and reads on over the end
// of its chunk, so no chunk ever holds the byte: "^" goes as a block of its own, and inside an
// address's block as "\u005E", which no text is written with. Every character of the format, in
// every place of a line and inside an address, comes back from its chunk as it was.
TEST(ApertiumStreamTest, NoChunkHoldsACaretAndEveryStreamCharacterComesBack) {
    std::vector<std::string> texts;
    for (const auto& placed :
         tolvane::testing::placedStreamCharacters("PD: te llamo", "el lunes 12")) {
        texts.push_back(placed.text);
    }
    for (const char c : tolvane::testing::kStreamCharacters) {
        const std::string one(1, c);
        texts.push_back("https://x.es/a" + one + "b/c" + one + " y ana" + one + "b@x.es" + one);
        texts.push_back("<x1>" + one + "</x1> /home/ana/" + one + one + "/x " + one + "\\u005E");
    }
    for (const std::string& text : texts) {
        std::string chunk = ApertiumStream::encode(text, 5);
        EXPECT_EQ(chunk.find('^'), std::string::npos) << text << " -> " << chunk;
        chunk.pop_back();
        EXPECT_EQ(ApertiumStream::decode(chunk, 5), text) << chunk;
    }
    EXPECT_EQ(ApertiumStream::encode("lunes 12 ^", 7), chunk("lunes 12 [\\u005E]"));
    EXPECT_EQ(ApertiumStream::encode("^^", 7), chunk("[\\u005E][\\u005E]"));
    EXPECT_EQ(ApertiumStream::encode("https://x.es/a^b", 7),
              chunk("[https:\\/\\/x.es\\/a\\u005Eb]"));
    // a sender's own "\u005E" is a backslash and five characters
    EXPECT_EQ(ApertiumStream::encode("\\u005E", 7), chunk("\\\\u005E"));
}

TEST(ApertiumStreamTest, UnescapeUndoesEveryEscapeOfAPiece) {
    EXPECT_EQ(ApertiumStream::unescape("Mar\\/a \\\\ \\@ \\u005E \\\\u005E x\\"),
              "Mar/a \\ @ ^ \\u005E x");
    EXPECT_EQ(ApertiumStream::unescape(""), "");
    EXPECT_EQ(ApertiumStream::sequenceBlock(17), "[17]");
}

TEST(ApertiumStreamTest, DecodeUndoesEscapesAndFormatBlocks) {
    struct Case {
        std::string answer;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"[3]Hello world[][\n]", "Hello world"},
        {"[3]Hello world", "Hello world"},  // the closing blank may be missing
        {"[3][<x1>]Good[</x1>] days.[][\n]", "<x1>Good</x1> days."},
        {"[3]a \\[b\\] \\\\ \\/ \\@ \\* \\<c\\>[][\n]", "a [b] \\ / @ * <c>"},
        {"[3]to[~]b[][\n]", "to~b"},
        {"[3]line[\n]next[][\n]", "line\nnext"},
        {"[3][][\n]", ""},
        {"[3]trailing backslash \\", "trailing backslash "},
        {"[3]12 [\\u005E] a[\\u005E\\u005E]b \\u005E[][\n]", "12 ^ a^^b ^"},
    };
    for (const auto& c : cases) {
        auto decoded = ApertiumStream::decode(c.answer, 3);
        ASSERT_TRUE(decoded) << c.answer;
        EXPECT_EQ(*decoded, c.text) << c.answer;
    }
}

TEST(ApertiumStreamTest, AnAnswerOfAnotherChunkIsRefused) {
    EXPECT_FALSE(ApertiumStream::decode("[4]Hello[][\n]", 3));
    EXPECT_FALSE(ApertiumStream::decode("[31]Hello[][\n]", 3));
    EXPECT_FALSE(ApertiumStream::decode("Hello[][\n]", 3));
    EXPECT_FALSE(ApertiumStream::decode("", 3));
}

TEST(ApertiumStreamTest, RoundTripKeepsAnyTextThatPassesUnchanged) {
    const std::vector<std::string> texts = {
        "Hola [nota] ^x$ a@b.com C:\\dir /usr <x1>negrita</x1> {} * ~ # | + \" ' %",
        "  leading and trailing  ",
        "ünïcödé ✓ 中文",
    };
    for (const auto& text : texts) {
        std::string encoded = ApertiumStream::encode(text, 42);
        encoded.pop_back();  // the NUL is the frame, not the answer
        auto decoded = ApertiumStream::decode(encoded, 42);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, text);
    }
}

}  // namespace
}  // namespace tolvane

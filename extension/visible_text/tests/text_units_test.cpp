/*
 * Pins down how text is stepped through and classified: first the walk over user-perceived
 * characters by byte offset, then the character classes, trimming sets and lowercasing built on
 * single scalars. The cases concentrate on places where bytes, scalars and characters disagree,
 * such as CR LF, combining marks, joined emoji and ill-formed UTF-8. Expected values are written
 * as escaped bytes, so they do not depend on the encoding of the source.
 */
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/character_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

// Collects the pieces by jumping from one boundary to the next, copying each so that the result
// does not depend on the lifetime of the text.
std::vector<std::string> characters(std::string_view text) {
    const CharacterView chars(text);
    std::vector<std::string> out;
    for (std::size_t p = 0; p < text.size(); p = chars.next(p)) out.emplace_back(chars.at(p));
    return out;
}

TEST(CharacterViewTest, StepsByExtendedGraphemeClusters) {
    EXPECT_EQ(characters("a\r\nb"), (std::vector<std::string>{"a", "\r\n", "b"}));
    EXPECT_EQ(characters("<\xCC\x81x"), (std::vector<std::string>{"<\xCC\x81", "x"}));
    // Flag (two regional indicators), family emoji with joiners, Hangul syllable from jamo.
    EXPECT_EQ(characters("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7!"),
              (std::vector<std::string>{"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "!"}));
    // Woman, joiner and girl form one character, and the "x" is the second.
    EXPECT_EQ(characters("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7x").size(), 2u);
    EXPECT_EQ(characters("\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8").size(), 1u);
    EXPECT_TRUE(characters("").empty());
}

TEST(CharacterViewTest, WholeCharacterComparisonAndBoundaries) {
    // Byte offsets: "<" with its accent takes 0 to 2, the plain "<" is at 3, "b" at 4, and CR LF
    // takes 5 and 6, so the size is 7.
    const CharacterView chars("<\xCC\x81<b\r\n");
    EXPECT_FALSE(chars.is(0, '<'));  // "<" with a combining acute is another character
    EXPECT_TRUE(chars.is(3, '<'));
    EXPECT_FALSE(chars.is(5, '\r'));  // CR LF is one character
    EXPECT_FALSE(chars.isBoundary(1));
    EXPECT_TRUE(chars.isBoundary(3));
    EXPECT_FALSE(chars.isBoundary(6));
    // Three characters from 0 are the accented "<", the plain "<" and "b", which end at byte 5;
    // asking for more than there are stops at the size.
    EXPECT_EQ(chars.advance(0, 3), 5u);
    EXPECT_EQ(chars.advance(0, 100), chars.size());
}

TEST(CharacterViewTest, IllFormedUtf8DoesNotStopTheWalk) {
    const std::string text = "a\xFF\xC3<\x80z";
    const CharacterView chars(text);
    std::size_t p = 0;
    std::size_t steps = 0;
    while (p < text.size()) {
        const std::size_t after = chars.next(p);
        // A step that does not move forward would make this loop endless, so the test has to stop
        // here and not merely record a failure.
        ASSERT_GT(after, p);
        p = after;
        ++steps;
    }
    EXPECT_EQ(p, text.size());
    // Only a lower bound: how the malformed bytes are grouped into characters is left open.
    EXPECT_GE(steps, 4u);
}

TEST(TextUnitsTest, HasNonWhitespaceScalar) {
    struct Case {
        std::string character;
        bool expected;
    } cases[] = {
        {"a", true},
        {" ", false},
        {"\t", false},
        {"\r\n", false},
        {"\xC2\x85", false},      // NEL
        {"\xE2\x80\xA8", false},  // line separator
        {"\xE2\x80\xA9", false},  // paragraph separator
        {"\xC2\xA0", false},      // no-break space (Zs)
        {"\xE3\x80\x80", false},  // ideographic space (Zs)
        {" \xCC\x81", true},      // space carrying a combining mark
        {"\xE2\x80\x8B", true},   // zero width space is not a space separator
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasNonWhitespaceScalar(c.character), c.expected) << c.character;
    }
}

TEST(TextUnitsTest, CharacterClassesFollowTheFirstScalar) {
    EXPECT_TRUE(TextUnits::isLetter("\xC3\xA9"));      // é
    EXPECT_TRUE(TextUnits::isLetter("\xE6\x97\xA5"));  // 日
    // The first scalar decides, so a letter with an accent is a letter, while the accent alone,
    // two lines below, is not.
    EXPECT_TRUE(TextUnits::isLetter("e\xCC\x81"));
    EXPECT_FALSE(TextUnits::isLetter("1"));
    EXPECT_FALSE(TextUnits::isLetter("\xCC\x81"));
    EXPECT_TRUE(TextUnits::isNumber("7"));
    EXPECT_TRUE(TextUnits::isNumber("\xC2\xBD"));  // ½
    EXPECT_TRUE(TextUnits::isNumber("\xD9\xA3"));  // Arabic-Indic three
    EXPECT_FALSE(TextUnits::isNumber("x"));
    EXPECT_TRUE(TextUnits::isWhiteSpace("\xC2\xA0"));
    EXPECT_TRUE(TextUnits::isWhiteSpace("\r\n"));
    EXPECT_FALSE(TextUnits::isWhiteSpace("\xE2\x80\x8B"));
    EXPECT_TRUE(TextUnits::isLineBreak("\r\n"));
    EXPECT_TRUE(TextUnits::isLineBreak("\x0B"));
    EXPECT_TRUE(TextUnits::isLineBreak("\xE2\x80\xA9"));
    EXPECT_FALSE(TextUnits::isLineBreak("\t"));
}

TEST(TextUnitsTest, TrimmingSets) {
    EXPECT_EQ(TextUnits::trimSpaces("\t\xC2\xA0 a b \t"), "a b");
    // Line feeds are outside the narrower set, so nothing is trimmed; the wider set in the next
    // line removes them.
    EXPECT_EQ(TextUnits::trimSpaces("\na\n"), "\na\n");
    EXPECT_EQ(TextUnits::trimWhitespaceAndLineBreaks("\r\n\xE2\x80\xA8 a\xC2\x85\x0C"), "a");
    // U+200B is no white space in either set.
    EXPECT_EQ(TextUnits::trimWhitespaceAndLineBreaks("\xE2\x80\x8B"
                                                     "a"),
              "\xE2\x80\x8B"
              "a");
    EXPECT_EQ(TextUnits::trimWhitespaceAndLineBreaks("   "), "");
    // The stray byte reads as U+FFFD, which is in neither set, so trimming takes the space and
    // stops there.
    EXPECT_EQ(TextUnits::trimSpaces("a\xFF "), "a\xFF");
}

TEST(TextUnitsTest, LowercaseIsLocaleIndependentFullMapping) {
    EXPECT_EQ(TextUnits::lowercased("FROM: Ann"), "from: ann");
    EXPECT_EQ(TextUnits::lowercased("\xD0\x9E\xD1\x82:"), "\xD0\xBE\xD1\x82:");  // От:
    EXPECT_EQ(TextUnits::lowercased("EXP\xC3\x89"
                                    "DITEUR"),
              "exp\xC3\xA9"
              "diteur");
    EXPECT_EQ(TextUnits::lowercased("I"), "i");                 // no Turkish rule
    // Lowercasing can lengthen a text: these two bytes become three. Offsets in the lowercased
    // text therefore need not fit the original.
    EXPECT_EQ(TextUnits::lowercased("\xC4\xB0"), "i\xCC\x87");  // İ -> i + dot
    EXPECT_EQ(TextUnits::lowercasedPrefix("ABCDEF", 3), "abc");
}

TEST(TextUnitsTest, TellsWhetherATextHoldsALetterOrANumber) {
    struct Case {
        const char* text;
        bool letter, number;
    };
    // Letter and number are independent answers: "3\xC2\xBA" gives both, each from a different
    // character, and punctuation gives neither.
    const Case cases[] = {
        {"", false, false},         {"--, .", false, false},   {"Mar", true, false},
        {"12", false, true},        {"3\xC2\xBA", true, true},  // 3º: the ordinal is a letter
        {"\xD9\xA3", false, true},                              // Arabic-Indic three
        {"e\xCC\x81", true, false},  // e and a combining accent, one character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextUnits::containsLetter(c.text), c.letter) << c.text;
        EXPECT_EQ(TextUnits::containsNumber(c.text), c.number) << c.text;
    }
}

}  // namespace
}  // namespace tolvane

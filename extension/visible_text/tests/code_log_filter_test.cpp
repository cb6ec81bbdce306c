/*
 * Pins down when the content of a pre element counts as prose and when it counts as code, a
 * listing or log output. A small helper wraps each sample in a pre element and asks
 * preBlockIsProse about the byte after the opening tag. Many cases start from two sentences that
 * pass by themselves and add one line or character, so a changed answer points to the rule under
 * test. The rest sit on either side of a limit, such as four and five words or 159 and 160 words.
 */
#include "extension/visible_text/code_log_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

// Position 5 is the length of "<pre>", so the block starts at the content itself. The paragraph
// after it must stay outside the count: if its word were read too, the four words of "one two
// three four" would become five, which is enough to pass.
bool isProse(const std::string& content) {
    const std::string html = "<pre>" + content + "</pre><p>after</p>";
    return HtmlTextTransformer::preBlockIsProse(html, 5);
}

// Nine words here and eight in kOther. Placed around a probe line they keep most of the block's
// words in good lines, so a rejection comes from the probe line and not from the word counts.
const std::string kSentence = "We met at the harbour and talked for hours.";
const std::string kOther = "Then everyone went home before the rain came.";

TEST(PreBlockIsProseTest, PlainProseIsProse) {
    EXPECT_TRUE(isProse(kSentence));
    EXPECT_TRUE(isProse(kSentence + "\n" + kOther + "\n\n  " + kSentence));
    EXPECT_TRUE(isProse("one two three four five"));
    EXPECT_TRUE(isProse("Dear Ann,<br>\n<b>the meeting</b> moved to Friday at noon."));
}

// Four words fail here while five pass in the test above, which puts the lower limit at five. Tags
// and white space add no words.
TEST(PreBlockIsProseTest, WordAndLetterGates) {
    EXPECT_FALSE(isProse("one two three"));
    EXPECT_FALSE(isProse("one two three four"));
    EXPECT_FALSE(isProse(""));
    EXPECT_FALSE(isProse(" \n\t\n  "));
    EXPECT_FALSE(isProse("<b></b><i> </i><br>"));
    // Five words but mostly digits and punctuation: below the block's letter share.
    EXPECT_FALSE(isProse("10.20.30 / 40.50.60 / 70.80.90 / a b"));
}

TEST(PreBlockIsProseTest, OneUnbrokenJapaneseSentencePassesTheWordGates) {
    // One word of 19 kana and kanji: the CJK count opens both word gates.
    const std::string japanese =
        "\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE8\x89\xAF\xE3\x81\x84\xE5\xA4\xA9\xE6\xB0\x97"
        "\xE3\x81\xA7\xE3\x81\x99\xE3\x81\xAD\xE6\x95\xA3\xE6\xAD\xA9\xE3\x81\xAB\xE8\xA1\x8C"
        "\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x97\xE3\x82\x87\xE3\x81\x86";
    // With the next case this brackets the CJK minimum: 19 characters open the word gates and
    // seven do not.
    EXPECT_TRUE(isProse(japanese));
    // Seven CJK scalars and one word: closed.
    EXPECT_FALSE(
        isProse("\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE8\x89\xAF\xE3\x81\x84\xE5\xA4\xA9"
                "\xE6\xB0\x97"));
    // Two prose-line symbols on the only line keep it from counting.
    EXPECT_FALSE(isProse(japanese + "{}"));
}

TEST(PreBlockIsProseTest, BlockEndsAtTheFirstClosingPreInAnyCase) {
    // The end tag is matched on "</pre" in any case, without checking that the name stops there,
    // so "</PREfix>" leaves only three words. Reading on to the real "</pre>" would give seven and
    // pass.
    const std::string html = "<pre>one two three</PREfix>four five six seven</pre>";
    EXPECT_FALSE(HtmlTextTransformer::preBlockIsProse(html, 5));
    // Without an end tag the block runs to the end of the text. A position at the very end leaves
    // an empty block, which is not prose.
    const std::string unterminated = "<pre>" + kSentence;
    EXPECT_TRUE(HtmlTextTransformer::preBlockIsProse(unterminated, 5));
    EXPECT_FALSE(HtmlTextTransformer::preBlockIsProse(unterminated, unterminated.size()));
}

TEST(PreBlockIsProseTest, CodeElementIsNeverProse) {
    EXPECT_FALSE(isProse("<code>" + kSentence + "</code>"));
    // The start tag alone is enough, in capitals and with an attribute, even after a full
    // sentence. The name is compared whole, so "codex" below does not match.
    EXPECT_FALSE(isProse(kSentence + "<CODE class=x>"));
    EXPECT_TRUE(isProse(kSentence + "<codex>"));
}

TEST(PreBlockIsProseTest, EscapeOrReplacementCharacterIsNeverProse) {
    // ESC introduces terminal control sequences, and the bytes EF BF BD in the next case are
    // U+FFFD. One of either rejects the whole block, while the same two sentences joined by a
    // space pass.
    EXPECT_FALSE(isProse(kSentence + "\x1b" + kOther));
    EXPECT_FALSE(isProse(kSentence + "\xEF\xBF\xBD" + kOther));
    EXPECT_TRUE(isProse(kSentence + " " + kOther));
}

TEST(PreBlockIsProseTest, EachCodeLineRuleDecidesAlone) {
    // The let, var and const lines each carry one of ";", "{" or "=", which "let them eat cake
    // every day" below lacks. The keyword alone is therefore not enough.
    const std::string codeLines[] = {
        "# heading of the notes",
        "// a comment that explains things",
        "~ listing of the home folder",
        "+ an added line in the diff",
        "import the whole module now",
        "#include the standard headers",
        "func main of the program",
        "function doEverything for us",
        "print(hello world and more",
        "console.log hello world and more",
        "{ open the block here now",
        "} close the block here now",
        "[ open the list here now",
        "let total be counted; then",
        "var counter holds { many",
        "const answer = forty two",
        "SELECT name FROM users WHERE active",
        "value => next value here",
        "pointer -> next node here",
        "callSomething(); and then more",
        "take items [one] and two",
    };
    // A single such line between two good sentences rejects the block, unlike log and symbol
    // lines, which need two.
    for (const std::string& line : codeLines) {
        EXPECT_FALSE(isProse(kSentence + "\n" + line + "\n" + kOther)) << line;
    }
    // Near misses that the rules let through.
    EXPECT_TRUE(isProse(kSentence + "\nlet them eat cake every day\n" + kOther));
    // Neither this line nor the next has "from" after "select", the order that the SELECT line in
    // the table has.
    EXPECT_TRUE(isProse(kSentence + "\nselect the best one for me\n" + kOther));
    EXPECT_TRUE(isProse(kSentence + "\nfrom here we select the best\n" + kOther));
}

TEST(PreBlockIsProseTest, LogLines) {
    // One log line is tolerated and a second tips the block. The second sample has "(main)"
    // between time and level, so the level need not follow the time directly.
    const std::string log1 = "2024-01-05 10:00:01 ERROR disk full on volume";
    const std::string log2 = "2024-01-05 10:00:02 (main) WARN retrying the write";
    EXPECT_TRUE(isProse(kSentence + "\n" + log1 + "\n" + kOther));
    EXPECT_FALSE(isProse(kSentence + "\n" + log1 + "\n" + log2 + "\n" + kOther));
    // Case-sensitive level, whole words, within 30 characters of the date.
    const std::string notLog1 = "2024-01-05 10:00:01 error disk full on volume";
    const std::string notLog2 = "2024-01-05 10:00:01 ERRORS disk full on volume";
    // 36 characters lie between the date and INFO, past the limit of 30.
    const std::string notLog3 = "2024-01-05 and after a long while of nothing: INFO here";
    for (const std::string& line : {notLog1, notLog2, notLog3}) {
        // Each line appears twice because a single log line would pass anyway and prove nothing.
        EXPECT_TRUE(isProse(kSentence + "\n" + line + "\n" + line + "\n" + kOther)) << line;
    }
}

TEST(PreBlockIsProseTest, SymbolLines) {
    // As with log lines, one line with a spaced "=" is tolerated and two are not. Lines with a
    // pair of backticks count the same way.
    const std::string eq1 = "the total equals price = cost plus tax";
    const std::string eq2 = "and the rest equals share = half of it";
    EXPECT_TRUE(isProse(kSentence + "\n" + eq1 + "\n" + kOther));
    EXPECT_FALSE(isProse(kSentence + "\n" + eq1 + "\n" + eq2 + "\n" + kOther));
    EXPECT_FALSE(isProse(kSentence + "\nsee `this` here\nand `that` there\n" + kOther));
    // Links with query strings are not symbol lines.
    const std::string link1 = "https://example.com/page?id=1";
    const std::string link2 = "http://example.com/page?id=2";
    EXPECT_TRUE(isProse(kSentence + "\n" + link1 + "\n" + link2 + "\n" + kOther));
    // The link test is case-sensitive.
    EXPECT_FALSE(
        isProse(kSentence + "\nHTTPS://example.com/page?id=1\nHTTP://example.com/?a=2\n" + kOther));
    // Characters are compared whole: "=" with a combining long solidus (not equal) is no "=".
    const std::string notEq1 = "the total is price =\xCC\xB8 cost plus tax";
    const std::string notEq2 = "and the rest is share =\xCC\xB8 half of it";
    // CC B8 is U+0338, so the byte "=" is still present in both lines. A search by bytes would
    // find two symbol lines and reject the block.
    EXPECT_TRUE(isProse(kSentence + "\n" + notEq1 + "\n" + notEq2 + "\n" + kOther));
}

TEST(PreBlockIsProseTest, NulCharactersAreNoProseLineSymbols) {
    // Two NUL characters on the only line must not count as two of "{}[]=<>".
    EXPECT_TRUE(isProse(kSentence + std::string(2, '\0')));
    EXPECT_FALSE(isProse(kSentence + "{}"));
}

TEST(PreBlockIsProseTest, LongBlocksNeedEightWordsPerLine) {
    std::string lines;
    // The average of exactly eight still passes: 160 / 20 = 8, against 159 / 20 = 7.95 below. The
    // closing line break must not count as a 21st line, since 160 / 21 is under eight.
    for (int i = 0; i < 20; ++i) lines += "one two three four five six seven eight\n";
    EXPECT_TRUE(isProse(lines));  // 20 lines, 160 words
    std::string fewer = "one two three four five six seven\n";
    for (int i = 0; i < 19; ++i) fewer += "one two three four five six seven eight\n";
    EXPECT_FALSE(isProse(fewer));  // 20 lines, 159 words
}

TEST(PreBlockIsProseTest, ShortBlockNeedsOneQualifyingLineLongerBlockHalfTheWords) {
    const std::string shortLine = "\nYes indeed my friend";  // four words: never qualifies
    // Seven of 23 words is less than half, so this block passes only because up to five lines need
    // just one qualifying line. One more line brings in the half rule, and 7 of 27 fails.
    std::string five = "This line here is a proper sentence.";
    for (int i = 0; i < 4; ++i) five += shortLine;
    EXPECT_TRUE(isProse(five));               // 5 lines, 7 of 23 words qualify
    EXPECT_FALSE(isProse(five + shortLine));  // 6 lines, 7 of 27 words
    // Exactly half is enough: 7 + 9 = 16 qualifying words and 4 * 4 = 16 others. Dropping "here"
    // below leaves 15 of 31, just under half.
    std::string half =
        "This line here is a proper sentence.\nAnd this one too is a fine sentence here.";
    for (int i = 0; i < 4; ++i) half += shortLine;
    EXPECT_TRUE(isProse(half));  // 6 lines, 16 of 32 words
    std::string belowHalf =
        "This line here is a proper sentence.\nAnd this one too is a fine sentence.";
    for (int i = 0; i < 4; ++i) belowHalf += shortLine;
    EXPECT_FALSE(isProse(belowHalf));  // 6 lines, 15 of 31 words
}

}  // namespace
}  // namespace tolvane

/*
 * Checks how HTML with placeholders for text runs is cut into run, tag and other tokens. Each
 * table row goes through tokenize with the shared prefix and suffix and its own run count, and
 * describe flattens the tokens into one string to compare. The rows cover the HTML rules for where
 * a tag, comment or raw-text element ends, and the conditions under which a placeholder counts as
 * a run. One test joins the tokens again to show that no byte of the input is lost or repeated.
 */
#include "extension/language/translators/html_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace HtmlTranslator;

// A placeholder shape like the translator's, shorter.
const std::string kPrefix =
    "\xEE\x80\x80"
    "ABC:";                                  // U+E000 "ABC:"
const std::string kSuffix = "\xEE\x80\x81";  // U+E001

// Takes the index as a string so that tests can also build malformed placeholders, such as an
// empty index or "1a".
std::string placeholder(const std::string& index) {
    return kPrefix + index + kSuffix;
}

// Tokens written compactly: run(i), tag[raw|name|c|s], other{text}.
std::string describe(const std::vector<Token>& tokens) {
    // A run shows its index alone. A tag shows its source, its name and two flags, so </b> is
    // written tag[</b>|b|c-]. Adjacent tokens of the same kind are not merged, which lets a row
    // tell one piece of text from two.
    std::string out;
    for (const Token& token : tokens) {
        if (!out.empty()) out += ' ';
        switch (token.kind) {
            case Token::Kind::run:
                out += "run(" + std::to_string(token.index) + ")";
                break;
            case Token::Kind::tag:
                out += "tag[" + token.raw + "|" + token.name + "|" + (token.closing ? "c" : "-") +
                       (token.selfClosing ? "s" : "-") + "]";
                break;
            case Token::Kind::other:
                out += "other{" + token.raw + "}";
                break;
        }
    }
    return out;
}

struct TokenizerCase {
    const char* label;
    std::string html;
    // The number of runs that exist: an index is accepted from 0 up to runCount - 1. With 0 no
    // placeholder can be a run.
    std::size_t runCount;
    std::string expected;
};

TEST(HtmlTokenizer, CutsMarkedHtmlIntoTokens) {
    // A tag's name is its leading letters and digits in lower case, while raw keeps the source:
    // "<xmp-a>" is named xmp, yet it does not start raw text as <xmp> does. A script or style
    // element is one other token from its opening tag to its end tag. For xmp and textarea the two
    // tags are tokens of their own with the content between them. Where the ">" or the end tag
    // never comes, the token runs to the end of the input.
    const std::vector<TokenizerCase> cases = {
        {"empty", "", 3, ""},
        {"text, tag, text, closing tag", "Hi <b>you</b>", 0,
         "other{Hi } tag[<b>|b|--] other{you} tag[</b>|b|c-]"},
        {"capitals, self-closing", "<BR/>", 0, "tag[<BR/>|br|-s]"},
        // "</" before anything but a letter, "<!" and "<?" end at the first ">", as in browsers.
        {"closing tag with a space after the slash", "</ b>", 0, "other{</ b>}"},
        {"end tag open then >", "a</>b", 0, "other{a} other{</>} other{b}"},
        {"quotation marks in such a piece open nothing", "</ b x=\">\" c>d", 0,
         "other{</ b x=\">} other{\" c>d}"},
        {"processing instruction", "<?x a=\"> b\">", 0, "other{<?x a=\">} other{ b\">}"},
        {"document type", "<!DOCTYPE html>x", 0, "other{<!DOCTYPE html>} other{x}"},
        // A quotation mark right after a bare "=" is part of a name and quotes nothing.
        {"tag name holding =\"", "<c=\"><!--\">o", 0, "tag[<c=\">|c|--] other{<!--\">o}"},
        {"attribute name starting with =", "<a =\"x>y\">", 0, "tag[<a =\"x>|a|--] other{y\">}"},
        {"quoted > in an attribute", "<a title=\"1 > 0\" href='x'>go</a>", 0,
         "tag[<a title=\"1 > 0\" href='x'>|a|--] other{go} tag[</a>|a|c-]"},
        {"name of letters and digits", "<h2 class=t>", 0, "tag[<h2 class=t>|h2|--]"},
        {"several slashes before the name", "<//p>", 0, "other{<//p>}"},
        {"comment holding >", "a<!-- x > y -->b", 0, "other{a} other{<!-- x > y -->} other{b}"},
        {"unterminated comment", "a<!-- open <b>", 0, "other{a} other{<!-- open <b>}"},
        {"<!--> is a whole comment", "<!-->after", 0, "other{<!-->} other{after}"},
        {"script with < and a capital end tag", "<script>if (a<b) x();</SCRIPT >tail", 0,
         "other{<script>if (a<b) x();</SCRIPT >} other{tail}"},
        // "/>" does not close a script: its content still runs to its end tag.
        {"self-closing script", "<script src=x />t</script>u", 0,
         "other{<script src=x />t</script>} other{u}"},
        {"style without end tag swallows the rest", "<style>p{}</p>hello", 0,
         "other{<style>p{}</p>hello}"},
        {"end tag without >", "<style>a</style", 0, "other{<style>a</style}"},
        {"lone < at the end", "x<", 0, "other{x<}"},
        {"tag without >", "x<b class=", 0, "other{x} tag[<b class=|b|--]"},
        // A comment ends at "--!>" as well as at "-->".
        {"comment ended by --!>", "a<!-- x --!>b", 0, "other{a} other{<!-- x --!>} other{b}"},
        // The end tag of a raw-text element may be followed by "/", and its ">" is read as any
        // tag's.
        {"style end tag then /", "<style>p{}</style/>b", 0, "other{<style>p{}</style/>} other{b}"},
        {"script end tag then /", "<script>x()</script/ a='>'>b", 0,
         "other{<script>x()</script/ a='>'>} other{b}"},
        // xmp, textarea and plaintext hold text up to their end tag (plaintext to the end).
        {"comment opener in xmp", "<xmp>a <!-- b</xmp>c", 0,
         "tag[<xmp>|xmp|--] other{a <!-- b} tag[</xmp>|xmp|c-] other{c}"},
        {"comment opener in textarea", "<TEXTAREA rows=2>a <!-- <b></textarea >c", 0,
         "tag[<TEXTAREA rows=2>|textarea|--] other{a <!-- <b>} tag[</textarea >|textarea|c-] "
         "other{c}"},
        {"comment opener in plaintext", "<plaintext>a <!-- <b>c</plaintext>", 0,
         "tag[<plaintext>|plaintext|--] other{a <!-- <b>c</plaintext>}"},
        {"xmp-a is another element", "<xmp-a><!-- b</xmp-a>-->c", 0,
         "tag[<xmp-a>|xmp|--] other{<!-- b</xmp-a>-->} other{c}"},
        // A tag begins only at an ASCII letter.
        {"< before a non-ASCII letter", "a <\xC3\x9Anico b", 0, "other{a <\xC3\x9Anico b}"},
        {"</ before a non-ASCII letter", "</\xC3\xA9 b>c", 0, "other{</\xC3\xA9 b>} other{c}"},
        // A combining mark after ">" is text after the tag.
        {"combining mark after >", "<b>x</b>\xCC\x81 y</p>", 0,
         "tag[<b>|b|--] other{x} tag[</b>|b|c-] other{\xCC\x81 y} tag[</p>|p|c-]"},
    };
    for (const TokenizerCase& c : cases) {
        EXPECT_EQ(describe(tokenize(c.html, kPrefix, kSuffix, c.runCount)), c.expected) << c.label;
    }
}

// Shows which indexes are accepted and what happens to the text around one that is not.
TEST(HtmlTokenizer, SplitsPlaceholdersOutOfText) {
    // With runCount 2, "+1" is read as 1, while 2, -1, an empty index, "1a" and " 1" are refused.
    // A refused placeholder becomes text together with what follows it: in the row with index 2,
    // the well-formed placeholder 0 right after it is not read as a run but stays in the same
    // other token.
    const std::vector<TokenizerCase> cases = {
        {"runs around a tag", placeholder("0") + "<b>" + placeholder("1") + "</b>", 2,
         "run(0) tag[<b>|b|--] run(1) tag[</b>|b|c-]"},
        {"text around placeholders", "a" + placeholder("0") + "&zz;" + placeholder("1") + "b", 2,
         "other{a} run(0) other{&zz;} run(1) other{b}"},
        {"plus sign", placeholder("+1"), 2, "run(1)"},
        {"index at runCount", "x" + placeholder("2") + placeholder("0"), 2,
         "other{x} other{" + placeholder("2") + placeholder("0") + "}"},
        {"negative", placeholder("-1") + "y", 2, "other{" + placeholder("-1") + "y}"},
        {"empty index", placeholder(""), 2, "other{" + placeholder("") + "}"},
        {"not decimal", placeholder("1a"), 2, "other{" + placeholder("1a") + "}"},
        {"space in index", placeholder(" 1"), 2, "other{" + placeholder(" 1") + "}"},
        {"too large for any integer", placeholder("99999999999999999999999"), 2,
         "other{" + placeholder("99999999999999999999999") + "}"},
        {"no suffix", "a" + placeholder("0") + "b" + kPrefix + "1 c", 2,
         "other{a} run(0) other{b} other{" + kPrefix + "1 c}"},
    };
    for (const TokenizerCase& c : cases) {
        EXPECT_EQ(describe(tokenize(c.html, kPrefix, kSuffix, c.runCount)), c.expected) << c.label;
    }
}

TEST(HtmlTokenizer, RunsInsideTextareaAndXmpAreRuns) {
    // In the second row "<!--" is plain text inside xmp. Read as a comment it would have no end,
    // and would swallow </xmp>, <p> and run 1, whose text would then never be found.
    const std::vector<TokenizerCase> cases = {
        {"textarea", "<textarea>" + placeholder("0") + "</textarea><p>" + placeholder("1"), 2,
         "tag[<textarea>|textarea|--] run(0) tag[</textarea>|textarea|c-] tag[<p>|p|--] run(1)"},
        {"a comment opener in xmp hides no later run",
         "<xmp>" + placeholder("0") + "<!--</xmp><p>" + placeholder("1"), 2,
         "tag[<xmp>|xmp|--] run(0) other{<!--} tag[</xmp>|xmp|c-] tag[<p>|p|--] run(1)"},
    };
    for (const TokenizerCase& c : cases) {
        EXPECT_EQ(describe(tokenize(c.html, kPrefix, kSuffix, c.runCount)), c.expected) << c.label;
    }
}

TEST(HtmlTokenizer, TokensCoverTheInputExactly) {
    // Mixes the token kinds with the awkward cases: a "<" inside a script, a placeholder whose
    // index 7 is beyond the run count of 2, and a lone "<" as the last byte.
    const std::string html = "<!DOCTYPE html><html><head><style>b{}</style></head><body>" +
                             placeholder("0") + "<b>" + placeholder("1") +
                             "</b><!-- c -->"
                             "<script>x<y</script>\xC3\xA9<p>" +
                             placeholder("7") + "<";
    std::string joined;
    // Joining in order proves both that the tokens leave no gap and that they do not overlap.
    for (const Token& token : tokenize(html, kPrefix, kSuffix, 2)) {
        // A run is rebuilt from its index, which gives the same bytes because the input writes its
        // indexes in plain decimal. An index written "+0" would not survive this round trip.
        joined +=
            token.kind == Token::Kind::run ? placeholder(std::to_string(token.index)) : token.raw;
    }
    EXPECT_EQ(joined, html);
}

// A "<" opens a tag only when it stands as a character of its own. If a combining mark follows it,
// or a prepended character comes before it, the two form one user-visible character and the "<"
// stays text.
TEST(HtmlTokenizer, LessThanJoinedToAMarkIsText) {
    struct Joined {
        std::string html;
        std::string expected;
    };
    // In the first row the rest of the would-be tag, "b>", stays in the same text token. The last
    // row is the counterpart: an é on either side does not join, so <b> is still a tag.
    const std::vector<Joined> cases = {
        // "<" followed by U+0301 is one character, and not a "<".
        {"a<\xCC\x81"
         "b>",
         "other{a<\xCC\x81"
         "b>}"},
        // U+0600 is prepended to the character after it.
        {"\xD8\x80<b>x", "other{\xD8\x80<b>x}"},
        // Other non-ASCII neighbours leave "<" alone.
        {"\xC3\xA9<b>\xC3\xA9", "other{\xC3\xA9} tag[<b>|b|--] other{\xC3\xA9}"},
    };
    for (const Joined& c : cases) {
        // The run count is 0 because these inputs have no placeholders.
        EXPECT_EQ(describe(tokenize(c.html, kPrefix, kSuffix, 0)), c.expected) << c.html;
    }
}

}  // namespace
}  // namespace tolvane

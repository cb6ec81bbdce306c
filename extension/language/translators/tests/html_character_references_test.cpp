/*
 * Checks the tables and text functions that turn HTML character references into UTF-8 text and
 * back. The table tests come first, since the decoding cases rest on them: names with a semicolon,
 * names that also work without one, and replacements for numbers 128 to 159. Decoding, white-space
 * collapsing and escaping then run over lists of input and expected output, compared byte for
 * byte.
 */
#include "extension/language/translators/html_character_references.h"

#include "extension/language/translators/html_named_references_table.h"
#include "extension/visible_text/utf8_regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace HtmlTranslator;

struct Case {
    std::string input;
    // UTF-8 bytes are written as hex escapes. A literal is split where the next character is
    // itself a hex digit, because the escape would swallow it: "\xA0" followed by "5" needs two
    // literals.
    std::string expected;
};

TEST(HtmlCharacterReferences, NamedTableHoldsTheSemicolonForms) {
    const auto& table = namedReferences();
    EXPECT_EQ(table.size(), 2125u);
    std::size_t twoCodePoints = 0;
    std::string_view longest;
    for (const auto& [name, text] : table) {
        // Count code points: bytes that do not continue a UTF-8 sequence.
        const auto scalars = std::count_if(text.begin(), text.end(), [](char c) {
            // U+00A0 is the bytes C2 A0: C2 counts and A0 does not, which makes one code point.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        if (scalars == 2) ++twoCodePoints;
        // The strict comparison keeps the first of several names of equal length.
        if (name.size() > longest.size()) longest = name;
    }
    EXPECT_EQ(twoCodePoints, 93u);
    EXPECT_EQ(longest, "CounterClockwiseContourIntegral");
    EXPECT_EQ(table.at("amp"), "&");
    EXPECT_EQ(table.at("AMP"), "&");
    EXPECT_EQ(table.at("nbsp"), "\xC2\xA0");
    EXPECT_EQ(table.count("Amp"), 0u);  // exact case only
    // Equal neighbours would pass this check too, as it only rejects a name that sorts before the
    // one ahead of it.
    EXPECT_TRUE(std::is_sorted(namedReferenceEntries().begin(), namedReferenceEntries().end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
}

TEST(HtmlCharacterReferences, LegacyNamesAreTheStandardsHundredAndSix) {
    EXPECT_EQ(legacyNamedReferenceNames().size(), 106u);
    for (const std::string_view name : legacyNamedReferenceNames()) {
        EXPECT_EQ(namedReferences().count(name), 1u) << name;
    }
    // The result is the length of the longest legacy name the text begins with, or 0. "notin"
    // gives 3 for "not", which is why "&notit;" decodes to the not sign followed by "it;".
    EXPECT_EQ(legacyReferenceLength("nbsp5"), 4u);
    EXPECT_EQ(legacyReferenceLength("notin"), 3u);
    EXPECT_EQ(legacyReferenceLength("frac12x"), 6u);
    EXPECT_EQ(legacyReferenceLength("nbs"), 0u);
    EXPECT_EQ(legacyReferenceLength("hellip"), 0u);  // only with its ";"
}

TEST(HtmlCharacterReferences, C1TableFollowsWindows1252) {
    const auto& c1 = c1Replacements();
    EXPECT_EQ(c1.size(), 27u);
    EXPECT_EQ(c1.at(128), U'\u20AC');
    EXPECT_EQ(c1.at(159), U'\u0178');
    // The range 128 to 159 has 32 numbers; without these five, 27 remain. A number with no entry
    // keeps its own code point, so "&#129;" decodes to U+0081.
    for (std::uint32_t missing : {129u, 141u, 143u, 144u, 157u}) EXPECT_EQ(c1.count(missing), 0u);
}

TEST(HtmlCharacterReferences, NamedReferencePatternFindsNames) {
    Utf8Regex::Matcher matcher(namedReferencePattern());
    // "zzq" is found although it is no known name, since the pattern judges only the form. "1x"
    // fails by starting with a digit, and 33 letters are too many; the longest name in the table
    // has 31.
    const std::string text = "a &amp; b &zzq; &1x; &" + std::string(33, 'a') + "; &b2;";
    matcher.reset(text);
    std::vector<std::string> names;
    while (matcher.find()) {
        names.push_back(
            text.substr(matcher.groupStart(1), matcher.groupEnd(1) - matcher.groupStart(1)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"amp", "zzq", "b2"}));
}

// Zero, surrogates and numbers above 0x10FFFF, even those too big for an integer, become U+FFFD.
// Decoded output is not read again, so "&#38;amp;" stops at "&amp;". In "&#65" plus a combining
// accent the 5 belongs to the accent, which leaves the number 6 and yields U+0006.
TEST(HtmlCharacterReferences, DecodesNumericAndKnownNamedReferences) {
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"&#65;&#x41;&#X41;&#65 &#x41 &#X41", "AAAA A A"},
        {"&#0;|&#xD800;|&#xDFFF;|&#x110000;|&#4294967296;|&#99999999999999999999;",
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        {"&#128;&#129;&#x9F;", "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
        {"&amp;lt;", "&lt;"},  // decoded once only
        {"&#;&#x;", "&#;&#x;"},
        {"&madeup; & ; &; &", "&madeup; & ; &; &"},
        // legacy names without ";", as browsers read them in text: the longest that fits
        {"&amp &copy", "& \xC2\xA9"},
        {"Precio&nbsp5 &copy 2024 caf&eacute",
         "Precio\xC2\xA0"
         "5 \xC2\xA9 2024 caf\xC3\xA9"},
        {"&notit; &notin; &nbspx; &copyright", "\xC2\xACit; \xE2\x88\x89 \xC2\xA0x; \xC2\xA9right"},
        {"&nbs &Copy &eacutes", "&nbs &Copy \xC3\xA9s"},  // no legacy name; case counts
        {"&copy\xCC\x81", "&copy\xCC\x81"},  // its last letter joined to a mark is no letter
        {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},  // two code points
        {"caf&eacute; &nbsp;&lt;b&gt;", "caf\xC3\xA9 \xC2\xA0<b>"},
        {"&&amp;", "&&"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#38;amp;", "&amp;"},
        {"&#65\xCC\x81",
         "\x06"
         "5\xCC\x81"},  // a digit joined to a mark is no digit
        {"&" + std::string(33, 'a') + ";", "&" + std::string(33, 'a') + ";"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeEntities(c.input), c.expected) << c.input;
}

// A no-break space is kept and splits a run, so the plain spaces on both sides of it survive.
TEST(HtmlCharacterReferences, CollapsesWhiteSpaceWithoutTrimming) {
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\n word \r\n\t", " word "},
        {"a \xC2\xA0 b", "a \xC2\xA0 b"},
        {"a\xE2\x80\x83\xE2\x80\xA8z", "a z"},  // em space and line separator
        {"one  two", "one two"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeWhitespace(c.input), c.expected) << c.input;
}

// Input is taken as decoded text, so an "&amp;" already in it is escaped again. Quotes stay as
// they are.
TEST(HtmlCharacterReferences, EscapesTextForHtml) {
    const std::vector<Case> cases = {
        {"a & b < c > d\xC2\xA0"
         "e",
         "a &amp; b &lt; c &gt; d&nbsp;e"},
        {"&amp;", "&amp;amp;"},
        {"\"quoted\" 'x'", "\"quoted\" 'x'"},
        {"<\xCC\x81", "&lt;\xCC\x81"},  // escaped even when a mark joins it
    };
    for (const Case& c : cases) EXPECT_EQ(escapeText(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace tolvane

#include "extension/language/translators/html_markers.h"

#include "extension/language/translators/tests/html_marked_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace HtmlTranslator;

using testing::markText;

Segment onlySegment(const char* notation) {
    auto segments = markText(notation).segments();
    EXPECT_EQ(segments.size(), 1u) << notation;
    return segments.empty() ? Segment{} : segments[0];
}

TEST(HtmlMarkers, MarkerTextCollapsesAndTrims) {
    EXPECT_EQ(markerText(onlySegment(
                  "[ Un  texto\n con ]<b>[negrita]</b>[\ty ]<a href=\"x\">[enlace]</a>[.\n]")),
              "Un texto con <x1>negrita</x1> y <x2>enlace</x2>.");
    // A bold word costs nine characters more than the plain sentence: "<x1>" and "</x1>".
    EXPECT_EQ(markerText(onlySegment("[Hola ]<b>[mundo]</b>[ feliz]")).size(),
              std::string("Hola mundo feliz").size() + 9);
    // U+00A0 is kept inside and trimmed at the ends.
    EXPECT_EQ(markerText(onlySegment("[a&nbsp;b]<i>[c]</i>[&nbsp;]")),
              "a\xC2\xA0"
              "b<x1>c</x1>");
}

TEST(HtmlMarkers, RunTextsAreCollapsedButNotTrimmed) {
    EXPECT_EQ(runTexts(onlySegment("[ Un  texto ]<b>[ negrita ]</b>[\n.]")),
              (std::vector<std::string>{"Un texto ", " negrita ", " ."}));
}

TEST(HtmlMarkers, RestoreMarkersPutsTagsWhereTheirMarkersStand) {
    const Segment segment = onlySegment("\n[ El ]<b class=\"x\">[coche]</b>[ y ]<i>[rojo]</i>[ ]");
    ASSERT_EQ(segment.leading, " ");
    ASSERT_EQ(segment.trailing, " ");
    struct Case {
        const char* translated;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"The <x1>car</x1> and <x2>red</x2>", " The <b class=\"x\">car</b> and <i>red</i> "},
        {"The <x2>red</x2> <x1>car</x1>", " The <i>red</i> <b class=\"x\">car</b> "},  // swapped
        {"<x1><x2>red</x2> car</x1>", " <b class=\"x\"><i>red</i> car</b> "},          // nested
        {"A & B < C > D\xC2\xA0<x1>x</x1><x2>y</x2>",
         " A &amp; B &lt; C &gt; D&nbsp;<b class=\"x\">x</b><i>y</i> "},
        {"<x01>a</x01><x2>b</x2>", " <b class=\"x\">a</b><i>b</i> "},  // the number is read as such
    };
    for (const Case& c : cases) {
        EXPECT_EQ(restoreMarkers(c.translated, segment), std::optional<std::string>(c.expected))
            << c.translated;
    }
}

TEST(HtmlMarkers, RestoreMarkersFailsWhenMarkersDidNotSurvive) {
    const Segment segment = onlySegment("[El ]<b>[coche]</b>[ y ]<i>[rojo]</i>[.]");
    const std::vector<const char*> garbled = {
        "The car and <x2>red</x2>",                          // pair dropped
        "The <x1>car and <x2>red</x2>",                      // closing marker dropped
        "The car</x1> and <x2>red</x2>",                     // opening marker dropped
        "The <x1>car</x1> <x1>car</x1> <x2>red</x2>",        // duplicated
        "The <x1>car</x1></x1> <x2>red</x2>",                // duplicated closing
        "The <x1>car</x1> <x3>red</x3> <x2>x</x2>",          // unknown id
        "The <x1>car <x2>red</x1></x2>",                     // crossing
        "The </x1>car<x1> <x2>red</x2>",                     // closed before opened
        "The <x\xD9\xA1>car</x\xD9\xA1> <x2>red</x2>",       // Arabic-Indic digit one
        "The <x99999999999999999999999>car</x1><x2>r</x2>",  // number out of range
        "<x0>The</x0> <x1>car</x1> <x2>red</x2>",            // id 0 does not exist
        "The car <x1></x1> and <x2>red</x2>",                // a pair that held a word emptied
        "The car and <x1> </x1><x2>red</x2>",                // emptied but for a space
    };
    for (const char* translated : garbled) {
        EXPECT_EQ(restoreMarkers(translated, segment), std::nullopt) << translated;
    }
}

TEST(HtmlMarkers, AnEmptyPairIsBrokenOnlyWhenItHeldWords) {
    // The link's words moved out of it: the pair is broken, as a lost marker is.
    const Segment link = onlySegment("[Il y a ]<a href=\"x\">[un probl&egrave;me]</a>[.]");
    EXPECT_EQ(restoreMarkers("There is a problem <x1></x1>.", link), std::nullopt);
    // An outer pair whose words sit in an inner one holds words; both emptied is broken.
    const Segment nested = onlySegment("[Es ]<b><i>[muy]</i></b>[ bueno]");
    EXPECT_EQ(restoreMarkers("It is <x1><x2>very</x2></x1> good", nested),
              std::optional<std::string>("It is <b><i>very</i></b> good"));
    EXPECT_EQ(restoreMarkers("It is <x1><x2></x2></x1> very good", nested), std::nullopt);
    // A pair that held only white space may come back empty.
    const Segment blank = onlySegment("[Hola]<span>[ ]</span>[mundo]");
    EXPECT_EQ(restoreMarkers("Hello<x1></x1>world", blank),
              std::optional<std::string>("Hello<span></span>world"));
}

TEST(HtmlMarkers, AssembleFallbackNeverEmptiesALink) {
    const Segment segment =
        onlySegment("[Merci de ]<a href=\"x\">[me]</a>[ ]<a href=\"y\">[le]</a>[.]");
    EXPECT_EQ(assembleFallback({"Thank you for ", "", " ", " ", "."}, segment),
              "Thank you for <a href=\"x\">me</a> <a href=\"y\">le</a>.");
}

TEST(HtmlMarkers, AssembleFallbackKeepsTheCaseARunBeganWith) {
    const Segment segment = onlySegment(
        "[Si tu es ]<b>[disponible]</b>[ demain, \xC3\xA9"
        "cris.]");
    EXPECT_EQ(assembleFallback({"If you are", "Available",
                                " Tomorrow, \xC3\x89"
                                "crit."},
                               segment),
              "If you are <b>available</b> tomorrow, \xC3\x89"
              "crit.");
}

TEST(HtmlMarkers, RestoreMarkersWithoutTagsEscapesText) {
    const Segment segment = onlySegment("[Tom &amp; Jerry]");
    EXPECT_EQ(restoreMarkers("Tom & Jerry <3 \xC2\xA0>", segment),
              std::optional<std::string>("Tom &amp; Jerry &lt;3 &nbsp;&gt;"));
    EXPECT_EQ(restoreMarkers("stray <x1> marker", segment), std::nullopt);
}

// A verbatim part travels as an empty pair of markers and comes back as the HTML it stood for,
// wherever the service put the pair; the fallback never sends it.
TEST(HtmlMarkers, VerbatimPartsGoBackAsWritten) {
    const Segment segment = onlySegment(
        "[Mira https://www.casa.es/]<wbr>[puerta hoy y escribe a juan@]<b>[casa]</b>[.es]");
    EXPECT_EQ(markerText(segment), "Mira <x1></x1> hoy y escribe a <x2></x2>");
    EXPECT_EQ(restoreMarkers("Look <x1></x1> today and write to <x2></x2>", segment),
              std::optional<std::string>("Look https://www.casa.es/<wbr>puerta today and write "
                                         "to juan@<b>casa</b>.es"));
    EXPECT_EQ(restoreMarkers("Look <x1></x1> today and write to", segment), std::nullopt);
    EXPECT_EQ(runTexts(segment), (std::vector<std::string>{"Mira ", " hoy y escribe a ", ""}));
    EXPECT_EQ(assembleFallback({"Look ", " today and write to ", ""}, segment),
              "Look https://www.casa.es/<wbr>puerta today and write to juan@<b>casa</b>.es");
}

// No-break spaces that set a run in or apart are the sender's layout: the fallback keeps them.
TEST(HtmlMarkers, AssembleFallbackKeepsTheNoBreakSpacesAroundEachRun) {
    const Segment segment =
        onlySegment("[Saludos ]<b>[de]</b>[&nbsp;&nbsp;&nbsp;Juan&nbsp;&nbsp;]<i>[y Ana]</i>[.]");
    EXPECT_EQ(assembleFallback({"Regards ", "from", "   Juan  ", "and Ana", "."}, segment),
              "Regards <b>from</b>&nbsp;&nbsp;&nbsp;Juan&nbsp;&nbsp;<i>and Ana</i>.");
}

TEST(HtmlMarkers, AssembleFallbackKeepsTagsInTheirOrder) {
    const Segment segment = onlySegment("[\n El ]<b>[coche]</b>[ rojo ]<i>[&lt;va&gt;]</i>[.]");
    EXPECT_EQ(assembleFallback({"The ", " car", "red", "<goes>", "."}, segment),
              "\n The <b>car</b> red <i>&lt;goes&gt;</i>.");
    // Fewer translations: the remaining parts keep their own (decoded) text, escaped again.
    EXPECT_EQ(assembleFallback({"The", "car"}, segment),
              "\n The <b>car</b> rojo <i>&lt;va&gt;</i>.");
    // The result is trimmed of spaces before leading and trailing are added.
    const Segment spaced = onlySegment("[ a ]<b>[ b ]</b>[ c ]");
    EXPECT_EQ(assembleFallback({"  A  ", "B", "C"}, spaced), " A <b> B </b> C ");
}

}  // namespace
}  // namespace tolvane

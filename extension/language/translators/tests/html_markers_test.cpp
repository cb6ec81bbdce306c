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
    };
    for (const char* translated : garbled) {
        EXPECT_EQ(restoreMarkers(translated, segment), std::nullopt) << translated;
    }
}

TEST(HtmlMarkers, RestoreMarkersWithoutTagsEscapesText) {
    const Segment segment = onlySegment("[Tom &amp; Jerry]");
    EXPECT_EQ(restoreMarkers("Tom & Jerry <3 \xC2\xA0>", segment),
              std::optional<std::string>("Tom &amp; Jerry &lt;3 &nbsp;&gt;"));
    EXPECT_EQ(restoreMarkers("stray <x1> marker", segment), std::nullopt);
}

TEST(HtmlMarkers, AssembleFallbackKeepsTagsInTheirOrder) {
    const Segment segment = onlySegment("[\n El ]<b>[coche]</b>[ rojo ]<i>[&lt;va&gt;]</i>[.]");
    EXPECT_EQ(assembleFallback({"The ", " car", "red", "<goes>", "."}, segment),
              "\nThe <b>car</b> red <i>&lt;goes&gt;</i>.");
    // Fewer translations: the remaining parts keep their own (decoded) text, escaped again.
    EXPECT_EQ(assembleFallback({"The", "car"}, segment),
              "\nThe <b>car</b> rojo <i>&lt;va&gt;</i>.");
    // The result is trimmed of spaces before leading and trailing are added.
    const Segment spaced = onlySegment("[ a ]<b>[ b ]</b>[ c ]");
    EXPECT_EQ(assembleFallback({"  A  ", "B", "C"}, spaced), " A <b> B </b> C ");
}

}  // namespace
}  // namespace tolvane

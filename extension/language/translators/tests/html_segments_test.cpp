/*
 * Checks how marked HTML is cut into segments for translation: which runs of text are joined,
 * which inline tags become numbered pairs and which stretches are carried verbatim. The tables
 * write their input in a small notation, a run of text in square brackets and markup bare, and
 * describeSegments gives back one string per segment. In those strings a quoted piece is text, <1>
 * and </1> are a pair, and 1{...} is HTML kept as written. The other tests call markText and read
 * the fields of the segments directly.
 */
#include "extension/language/translators/html_segments.h"

#include "extension/language/translators/tests/html_marked_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace HtmlTranslator;

using testing::describeSegments;
using testing::markText;
using Strings = std::vector<std::string>;

// Lookup is exact and the names are lower case, so "B" is not found and a caller must fold the
// name first. The size check catches an added or removed name that is not among those listed here.
TEST(HtmlSegments, InlineTagsTableHas26Names) {
    EXPECT_EQ(inlineTags().size(), 26u);
    for (const char* name : {"a", "b", "span", "strong", "font", "var", "tt"}) {
        EXPECT_EQ(inlineTags().count(name), 1u) << name;
    }
    for (const char* name : {"p", "br", "img", "div", "B"})
        EXPECT_EQ(inlineTags().count(name), 0u) << name;
}

TEST(HtmlSegments, GroupsRunsWithTheInlineTagsBetweenThem) {
    const auto marked = markText("<p>[Hola ]<b>[mundo]</b>[ feliz]</p>");
    const auto segments = marked.segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(testing::describeParts(segments[0]), "'Hola ' <1> 'mundo' </1> ' feliz'");
    // Tokens count from 0: <p> is 0, "Hola " 1, <b> 2, "mundo" 3, </b> 4 and " feliz" 5. The range
    // includes both ends and leaves out the paragraph's own tags.
    EXPECT_EQ(segments[0].firstToken, 1u);
    EXPECT_EQ(segments[0].lastToken, 5u);
    EXPECT_EQ(segments[0].originalHtml, "Hola <b>mundo</b> feliz");
    // The marker carries the pair's id and not the tag's name, so <b> with id 1 is written <x1>.
    EXPECT_EQ(markerText(segments[0]), "Hola <x1>mundo</x1> feliz");
}

struct GroupingCase {
    const char* label;
    const char* notation;
    // One string per segment in document order; an empty list means that the input yields no
    // segment.
    Strings expected;
};

TEST(HtmlSegments, GroupingTable) {
    // A group reaches from its first run to its last, and tags beyond those ends do not belong to
    // it. In "[x]<i>[y]</i></p>" the </i> follows the last run and is dropped, <i> is left without
    // a partner, and an unpaired tag splits the group into 'x' and 'y'. Where <b> closes while the
    // <i> inside it is still open, neither pairs, so five runs give five segments.
    const std::vector<GroupingCase> cases = {
        {"inline tag right after a block tag stays outside",
         "<p><b>[Bold]</b>[ rest]</p>",
         {"'Bold'", "'rest'"}},
        {"inline tag at the start of the part",
         "<a href=x>[Link]</a>[ text]",
         {"'Link'", "'text'"}},
        {"self-closing inline tag ends a segment", "[one]<b/>[two]", {"'one'", "'two'"}},
        {"line break ends a segment", "[one]<br>[two]", {"'one'", "'two'"}},
        {"image ends a segment", "[one]<img src=x>[two]", {"'one'", "'two'"}},
        {"paragraph ends a segment", "[one]</p><p>[two]", {"'one'", "'two'"}},
        {"unknown reference (other text) ends a segment", "[one ]&zzq;[ two]", {"'one'", "'two'"}},
        {"comment ends a segment", "[one]<!-- c -->[two]", {"'one'", "'two'"}},
        {"ids in order of opening",
         "[a ]<b>[b ]<i>[c]</i>[ d]</b>[ e]",
         {"'a ' <1> 'b ' <2> 'c' </2> ' d' </1> ' e'"}},
        {"crossing tags leave every run alone",
         "[r0]<b>[r1]<i>[r2]</b>[r3]</i>[r4]",
         {"'r0'", "'r1'", "'r2'", "'r3'", "'r4'"}},
        {"unclosed tag splits", "[a]<span>[b]", {"'a'", "'b'"}},
        {"trailing tags are dropped", "[a]<b></div>", {"'a'"}},
        {"a closing tag that ends the group is dropped, unpairing its opening tag",
         "[x]<i>[y]</i></p>",
         {"'x'", "'y'"}},
        {"tags without runs between", "[a]<b><i>[b]</i></b>[c]", {"'a' <1> <2> 'b' </2> </1> 'c'"}},
        {"no runs at all", "<p><b></b></p>", {}},
        {"references decoded in texts",
         "[caf&eacute;&nbsp;y ]<em>[t&amp;e]</em>[.]",
         {"'caf\xC3\xA9\xC2\xA0y ' <1> 't&e' </1> '.'"}},
    };
    for (const GroupingCase& c : cases)
        EXPECT_EQ(describeSegments(c.notation), c.expected) << c.label;
}

// An address, a link or a path is read as a reader sees it, across inline markup, word-break tags
// and references, and where the service could not give it back as written (markup or a reference
// stands inside it) it becomes a verbatim part: the HTML exactly as written, never translated.
TEST(HtmlSegments, AddressesSplitByMarkupAreKeptAsWritten) {
    // Pairs and verbatim parts draw their ids from one sequence, in order of appearance: <b> takes
    // 1, "juan@" inside it 2, "casa.es" after it 3, and the link 4. An address at the edge of a
    // segment still has a text part beside it, printed as '' when it is empty. The full stop that
    // ends a sentence is not part of a path, so "/a.txt." leaves '.' as text.
    const std::vector<GroupingCase> cases = {
        {"a link broken by word-break tags and an address with a bold word",
         "<p>[Mira https://www.casa.es/]<wbr>[puerta/]<wbr>[grande.html o escribe a juan@]<b>[casa]"
         "</b>[.es]</p>",
         {"'Mira ' 1{https://www.casa.es/<wbr>puerta/<wbr>grande.html} ' o escribe a ' "
          "2{juan@<b>casa</b>.es} ''"}},
        {"a path split by a span, at the start of the segment",
         "[~/documentos/]<span>[informe]</span>[.pdf y /home/]<SPAN class=x>[juan]</SPAN>[/a.txt.]",
         {"'' 1{~/documentos/<span>informe</span>.pdf} ' y ' "
          "2{/home/<SPAN class=x>juan</SPAN>/a.txt} '.'"}},
        {"tags that pair outside the address stay tags; its texts are verbatim",
         "[Escribe a ]<b>[juan@]</b>[casa.es o ]<a href='x'>[https://www.casa.es/]</a>[puerta hoy]",
         {"'Escribe a ' <1> 2{juan@} </1> 3{casa.es} ' o ' <4> 5{https://www.casa.es/} </4> "
          "6{puerta} ' hoy'"}},
        {"a reference inside a link",
         "[Mira https://www.casa.es/&shy;puerta/&#8203;a hoy]",
         {"'Mira ' 1{https://www.casa.es/&shy;puerta/&#8203;a} ' hoy'"}},
        {"a link the service keeps whole itself stays text",
         "[Mira https://www.casa.es/puerta?a=1&amp;b=2 o juan@casa.es]",
         {"'Mira https://www.casa.es/puerta?a=1&b=2 o juan@casa.es'"}},
        {"markup between words of prose stays as it was",
         "[Hola ]<b>[mundo]</b>[/casa]",
         {"'Hola ' <1> 'mundo' </1> '/casa'"}},
        {"a word-break tag in prose stays in the segment",
         "[una palabra]<wbr>[larga]<wbr/>[.]",
         {"'una palabra' 1{<wbr>} 'larga' 2{<wbr/>} '.'"}},
        {"a word-break tag never starts a segment",
         "<p><wbr>[texto]</wbr>[otro]",
         {"'texto'", "'otro'"}},
        {"white space around the segment stays outside the address",
         "[\n  juan@]<i>[casa]</i>[.es  ]",
         {"'' 1{juan@<i>casa</i>.es} ''"}},
    };
    for (const GroupingCase& c : cases)
        EXPECT_EQ(describeSegments(c.notation), c.expected) << c.label;
}

TEST(HtmlSegments, LeadingAndTrailingWhiteSpace) {
    // The text is compared decoded, but the white space around it as HTML source, so "&nbsp;" and
    // the byte pair for a no-break space are different expectations.
    struct Case {
        const char* notation;
        const char* text;
        const char* leading;
        const char* trailing;
    };
    // The white space goes back as the sender wrote it: an indent of no-break spaces stays one.
    const std::vector<Case> cases = {
        {"[\n   Hola]", "Hola", "\n   ", ""},
        {"[   Hola  ]", "Hola", "   ", "  "},
        {"[\xC2\xA0Hola\r\n]", "Hola", "\xC2\xA0", "\r\n"},
        {"[&nbsp;Hola&#10;]", "Hola", "&nbsp;", "&#10;"},
        {"[&nbsp;&nbsp;&#160;&nbsp Juan Garc&iacute;a&nbsp;&nbsp;]",
         "Juan Garc\xC3\xAD"
         "a",
         "&nbsp;&nbsp;&#160;&nbsp ", "&nbsp;&nbsp;"},
        {"[Hola]", "Hola", "", ""},
        {"[ \n ]", "", " \n ", ""},  // white space only: all of it is leading
    };
    for (const Case& c : cases) {
        const auto segments = markText(c.notation).segments();
        ASSERT_EQ(segments.size(), 1u) << c.notation;
        EXPECT_EQ(testing::describeParts(segments[0]), std::string("'") + c.text + "'")
            << c.notation;
        EXPECT_EQ(segments[0].leading, c.leading) << c.notation;
        EXPECT_EQ(segments[0].trailing, c.trailing) << c.notation;
    }
}

TEST(HtmlSegments, OriginalHtmlAndTokenRangeOfEachSegment) {
    // The numbering runs on across blocks: <div>, its run and </div> are 0 to 2 and <p> is 3, so
    // the second segment begins at 4 and ends at "z", token 8.
    const auto marked = markText("<div>[a &amp; b]</div><p>[x]<i>[y]</i>[z]</p>");
    const auto segments = marked.segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].originalHtml, "a &amp; b");
    EXPECT_EQ(segments[0].firstToken, 1u);
    EXPECT_EQ(segments[0].lastToken, 1u);
    EXPECT_EQ(segments[1].originalHtml, "x<i>y</i>z");
    EXPECT_EQ(segments[1].firstToken, 4u);
    EXPECT_EQ(segments[1].lastToken, 8u);
}

TEST(HtmlSegments, HasLettersOnlyForText) {
    // The run of two spaces still makes a segment, so the indexes below match the four bracketed
    // runs.
    const auto segments =
        markText("[12:30 - 45%]<br>[  ]<br>[Precio 3\xE2\x82\xAC]<br>[\xD0\x94]").segments();
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_FALSE(hasLetters(segments[0]));
    EXPECT_FALSE(hasLetters(segments[1]));
    EXPECT_TRUE(hasLetters(segments[2]));
    EXPECT_TRUE(hasLetters(segments[3]));  // Cyrillic
}

// Outside input may nest inline tags without limit; grouping must not use the call stack for it.
TEST(HtmlSegments, DeepNestingDoesNotOverflowTheStack) {
    // Large enough that one stack frame per level would be likely to exhaust a usual call stack.
    constexpr std::size_t depth = 100000;
    std::string notation;
    for (std::size_t i = 0; i < depth; ++i) notation += "[w]<b>";
    notation += "[core]";
    for (std::size_t i = 0; i < depth; ++i) notation += "</b>";
    notation += "[end]";
    const auto nested = markText(notation).segments();
    ASSERT_EQ(nested.size(), 1u);
    // Each level adds a run, an opening tag and a closing tag, and "core" and "end" add two more:
    // 300002 parts.
    EXPECT_EQ(nested[0].parts.size(), 3 * depth + 2);
    // Runs sit at even indexes and opening tags at odd ones up to here, so the tag of level n is
    // at 2n - 1 and has id n.
    EXPECT_EQ(nested[0].parts[2 * depth - 1].id, depth);  // the innermost opening tag

    // The same depth never closed: every run becomes a segment of its own.
    std::string open;
    // The last <span> has no run after it and is dropped; the others have no partner and split.
    for (std::size_t i = 0; i < depth; ++i) open += "[w]<span>";
    EXPECT_EQ(markText(open).segments().size(), depth);

    // Crossing closes at depth: the unmatched tags split the group into single runs.
    std::string crossing;
    // The closing tags come in the same order as the opening ones, not reversed. The depth is
    // even, so the innermost open tag is <i> while the first to close is </b>, and the pairs
    // cross.
    for (std::size_t i = 0; i < depth; ++i) crossing += (i % 2 ? "<i>[w]" : "<b>[w]");
    for (std::size_t i = 0; i < depth; ++i) crossing += (i % 2 ? "</i>[w]" : "</b>[w]");
    std::size_t texts = 0;
    // The run "[s]" in front puts the first <b> inside the group; without it that tag would stand
    // before the first run and stay outside.
    for (const Segment& segment : markText("[s]" + crossing).segments()) {
        for (const auto& part : segment.parts) texts += part.kind == Segment::Part::Kind::text;
    }
    EXPECT_EQ(texts, 1 + 2 * depth);  // no run is lost
}

}  // namespace
}  // namespace tolvane

#include "platform/translation/verbatim_spans_as_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

std::vector<std::string> spansAsRead(std::string_view text) {
    std::vector<std::string> out;
    for (const VerbatimSpans::Span& span : VerbatimSpans::findAsRead(text)) {
        out.emplace_back(text.substr(span.start, span.length));
    }
    return out;
}

// Mail programs break long links with soft hyphens and zero-width characters, which no reader
// sees: the link is found as it reads, and comes back with them.
TEST(VerbatimSpansAsReadTest, InvisibleCharactersInsideAnAddressKeepItWhole) {
    const std::string shy = "\xC2\xAD";            // U+00AD
    const std::string zwsp = "\xE2\x80\x8B";       // U+200B
    const std::string joiner = "\xE2\x81\xA0";     // U+2060
    const std::string noBreak = "\xEF\xBB\xBF";    // U+FEFF
    const std::string nonJoiner = "\xE2\x80\x8C";  // U+200C
    struct Case {
        std::string text;
        std::vector<std::string> spans;
    };
    const std::vector<Case> cases = {
        {"Mira https://www.casa.es/" + shy + "puerta/" + shy + "grande.html hoy.",
         {"https://www.casa.es/" + shy + "puerta/" + shy + "grande.html"}},
        {"Mira https://www.casa.es/puerta/" + zwsp + "grande.html o juan@casa" + zwsp + ".es.",
         {"https://www.casa.es/puerta/" + zwsp + "grande.html", "juan@casa" + zwsp + ".es"}},
        {"en /home/" + joiner + "juan/" + nonJoiner + "informe.pdf" + noBreak + ", ya",
         {"/home/" + joiner + "juan/" + nonJoiner + "informe.pdf"}},
        // a stretch never begins or ends with one
        {"ver " + zwsp + "www.casa.es" + shy + ". Fin", {"www.casa.es"}},
        // as a reader sees it: a word glued to a link by a zero-width space reads as its scheme,
        // and is kept with it rather than breaking the link
        {"Mira" + zwsp + "https://www.casa.es/a", {"Mira" + zwsp + "https://www.casa.es/a"}},
        {"Mira" + zwsp + "juan@casa.es", {"Mira" + zwsp + "juan@casa.es"}},
        // a marker is exact; one spelt with an invisible character is text
        {"<x1>hola</x1> <x" + shy + "2>", {"<x1>", "</x1>"}},
        // nothing invisible: the same as find
        {"y/o km/h /etc", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(spansAsRead(c.text), c.spans) << c.text;
}

TEST(VerbatimSpansAsReadTest, InvisibleCharacterLength) {
    EXPECT_EQ(VerbatimSpans::invisibleCharacterLength("a\xC2\xAD", 1), 2u);
    EXPECT_EQ(VerbatimSpans::invisibleCharacterLength("\xE2\x80\x8D", 0), 3u);
    EXPECT_EQ(VerbatimSpans::invisibleCharacterLength("\xE2\x80\x8E", 0), 0u);  // a direction mark
    EXPECT_EQ(VerbatimSpans::invisibleCharacterLength("\xC2\xA0", 0), 0u);      // no-break space
    EXPECT_EQ(VerbatimSpans::invisibleCharacterLength("\xE2\x80", 0), 0u);
}

}  // namespace
}  // namespace tolvane

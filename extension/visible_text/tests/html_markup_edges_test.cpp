// Markup that a browser reads differently from a plain "<name ...>" tag: end tags that do not
// start with a letter, processing instructions and declarations (all read up to the first ">"),
// and attribute names that begin with "=" or a quotation mark. Every reader of visible text must
// agree with the browser on them.
#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/language_sample.h"
#include "extension/visible_text/tests/run_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace std::string_literals;
using HtmlTextTransformer::htmlLanguageSample;
using HtmlTextTransformer::visibleHtmlRuns;
using HtmlTextTransformer::visibleText;
using Slices = std::vector<std::string>;

struct Case {
    const char* label;
    std::string html;
    std::string visible;  // visibleText
    Slices runs;          // what visibleHtmlRuns hands over
    std::string sample;   // htmlLanguageSample
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // "</>" is dropped.
        {"end tag open then >", "\0</>o"s, "\0o"s, {"\0"s, "o"}, "o"},
        // "</" before anything but a letter opens a comment up to the next ">".
        {"end tag open then space",
         "\0Hola </ b> mundo"s,
         "\0Hola mundo"s,
         {"\0Hola "s, " mundo"},
         "\0Hola mundo"s},
        {"without the leading NUL",
         "Hola </ b> mundo",
         "Hola mundo",
         {"Hola ", " mundo"},
         "Hola mundo"},
        {"end tag open then digit",
         "Hola </1 x> mundo",
         "Hola mundo",
         {"Hola ", " mundo"},
         "Hola mundo"},
        {"end tag open then @",
         "Hola </@x> mundo",
         "Hola mundo",
         {"Hola ", " mundo"},
         "Hola mundo"},
        {"a quote in the comment opens nothing",
         "<p>a</ b x=\">\" c>d</p>",
         "a\" c>d",
         {"a", "\" c>d"},
         "a c>d"},
        {"a second slash", "<//p>Hola", "Hola", {"Hola"}, "Hola"},
        {"the comment hides an end tag", "<b>x</ </b> y>z</b>", "x y>z", {"x", " y>z"}, "x y>z"},
        {"\"</\" at the end is text", "Hola </", "Hola </", {"Hola </"}, "Hola"},
        // Processing instructions and declarations end at the first ">" too.
        {"processing instruction", "<?x a=\"> Hola\">", "Hola\">", {" Hola\">"}, "Hola\">"},
        {"declaration", "<!x a=\"> Hola\">", "Hola\">", {" Hola\">"}, "Hola\">"},
        // A quotation mark right after a bare "=" belongs to a name, so it quotes nothing.
        {"tag name holding =\"", "\0<c=\"><!--\">o\r"s, "\0"s, {"\0"s}, ""},
        {"tag name holding =\" after text", "z<O=\"><!--\">T", "z", {"z"}, "z"},
        {"visible text after such a tag",
         "<f=\"> Adios amigo \">",
         "Adios amigo \">",
         {" Adios amigo \">"},
         "Adios amigo"},
        {"attribute name starting with =", "<a =\"x>y\">z", "y\">z", {"y\">z"}, "y\">z"},
        {"attribute name starting with a quote", "<a \"x=\"y>z\">w", "w", {"w"}, "w"},
        {"self-closing slash then =", "<a/=\"x>y\">z", "y\">z", {"y\">z"}, "y\">z"},
        {"end tag name holding =\"", "</b=\"x>y\">", "y\">", {"y\">"}, "y\">"},
        // What stays as it was: quoted values, also in end tags, and unquoted ones.
        {"quoted value in an end tag", "</b x=\"a>b\">c", "c", {"c"}, "c"},
        {"quote inside an unquoted value",
         "<p class=a'b>x</p><img alt='y>z'>w",
         "xw",
         {"x", "w"},
         "x w"},
        // A comment ends at "--!>" as well as at "-->".
        {"comment ended by --!>",
         "<p>Hola</p><!-- aviso --!><p>Adios</p>",
         "HolaAdios",
         {"Hola", "Adios"},
         "Hola Adios"},
        {"--!- goes on to the next --!>", "<!-- a --!- b --!>Adios", "Adios", {"Adios"}, "Adios"},
        // The end tag of a raw-text element may be followed by "/".
        {"style end tag then /",
         "<style>p { color: #333 }</style/><p>Hola</p>",
         "Hola",
         {"Hola"},
         "Hola"},
        {"script end tag then /", "<script>a = 1;</script/>Hola", "Hola", {"Hola"}, "Hola"},
        // The content of xmp, textarea and plaintext is text up to its end tag (to the end of
        // the text for plaintext): a comment opener in it opens nothing.
        {"comment opener in xmp",
         "<xmp>Ejemplo: <!-- nota</xmp><p>Adios</p>",
         "Ejemplo: <!-- notaAdios",
         {"Ejemplo: <!-- nota", "Adios"},
         "Ejemplo: nota Adios"},
        {"comment opener in textarea",
         "<textarea>Escriba <!-- nombre</TEXTAREA><p>Adios</p>",
         "Escriba <!-- nombreAdios",
         {"Escriba <!-- nombre", "Adios"},
         "Escriba nombre Adios"},
        {"comment opener in plaintext",
         "<plaintext>Nota: <!-- <p>Adios</plaintext>",
         "Nota: <!-- <p>Adios</plaintext>",
         {"Nota: <!-- <p>Adios</plaintext>"},
         "Nota: <p>Adios</plaintext>"},
        // A tag begins only at an ASCII letter.
        {"< before a non-ASCII letter",
         "<p>Precio <\xC3\x9Anico</p><p>Adios</p>",
         "Precio <\xC3\x9AnicoAdios",
         {"Precio <\xC3\x9Anico", "Adios"},
         "Precio <\xC3\x9Anico Adios"},
        {"</ before a non-ASCII letter",
         "<p>a</\xC3\xA9 b>Adios",
         "aAdios",
         {"a", "Adios"},
         "a Adios"},
        // A combining mark after ">" is text after the tag, not part of it.
        {"combining mark after >",
         "<p><b>Nota</b>\xCC\x81 Adios</p>",
         "Nota\xCC\x81 Adios",
         {"Nota", "\xCC\x81 Adios"},
         "Nota Adios"},
        {"combining mark after -->",
         "<!-- a -->\xCC\x81 Adios",
         "\xCC\x81 Adios",
         {"\xCC\x81 Adios"},
         "Adios"},
        {"combining mark after a raw-text end tag",
         "<style>b{}</style>\xCC\x81 Adios",
         "\xCC\x81 Adios",
         {"\xCC\x81 Adios"},
         "Adios"},
    };
    return table;
}

TEST(HtmlMarkupEdgesTest, VisibleText) {
    for (const Case& c : cases()) EXPECT_EQ(visibleText(c.html), c.visible) << c.label;
}

TEST(HtmlMarkupEdgesTest, VisibleRunsKeepEveryByte) {
    for (const Case& c : cases()) {
        testing::RunRecorder recorder;
        EXPECT_EQ(visibleHtmlRuns(c.html, recorder.identity()), c.html) << c.label;
        EXPECT_EQ(recorder.slices, c.runs) << c.label;
    }
}

TEST(HtmlMarkupEdgesTest, LanguageSample) {
    for (const Case& c : cases()) EXPECT_EQ(htmlLanguageSample(c.html), c.sample) << c.label;
}

}  // namespace
}  // namespace tolvane

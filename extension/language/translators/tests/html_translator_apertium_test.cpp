/*
 * Translates whole pieces of HTML through the real Apertium engine and checks what comes back. A
 * test creates a temporary home, then a service and a ServiceTextTranslator around it, and hands
 * that bridge to translate, in some tests behind a wrapper that records the texts or removes the
 * markers. A test is skipped when its language pair is not installed. The results are judged in
 * two ways: the sequence of markup must equal that of the input byte for byte, and chosen words
 * must be present or gone. The word checks depend on the installed language data.
 */
#include "extension/language/translators/html_translator.h"

#include "extension/language/translators/html_tokenizer.h"
#include "extension/language/translators/service_text_translator.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/apertium_translation_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace HtmlTranslator;

using Texts = std::vector<std::string>;

// A file that cannot be opened gives an empty string and no error, which is why callers assert
// that the text is not empty.
std::string readFixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TOLVANE_SOURCE_DIR) /
                                       "extension/language/translators/tests/fixtures" / name;
    // Binary mode keeps line ends as they are in the file, since the tests compare bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Passes every call on and keeps the texts, so the test knows what the engine was asked.
class RecordingPassThrough final : public TextTranslator {
  public:
    // Keeps a reference and does not own the inner translator, which must outlive this object; the
    // tests declare the bridge first for that reason.
    explicit RecordingPassThrough(TextTranslator& inner) : inner_(inner) {}

    TranslationOutcome translate(const Texts& texts, const std::string& source,
                                 const std::string& target, double timeout) override {
        // Recorded before the call, so a request that fails is counted too.
        calls.push_back(texts);
        return inner_.translate(texts, source, target, timeout);
    }

    // One entry per request, in order: the first holds the segments, and a second appears when
    // some of them have to be rebuilt run by run.
    std::vector<Texts> calls;

  private:
    TextTranslator& inner_;
};

// Every piece of markup (tags, comments, script and style blocks) in document order.
Texts markup(const std::string& html) {
    Texts pieces;
    // The run count of 0 means that nothing can be read as a run, so any prefix and suffix would
    // do here.
    for (const Token& token : tokenize(html, "\xEE\x80\x80none:", "\xEE\x80\x81", 0)) {
        // Comments, document types and script or style blocks are other tokens, so they are
        // recognised by their first character; rfind with position 0 is a test for a prefix. Text
        // between tags is left out, which lets an original and its translation be compared.
        if (token.kind == Token::Kind::tag || token.raw.rfind("<", 0) == 0)
            pieces.push_back(token.raw);
    }
    return pieces;
}

// Returns the text from the start of the first marker up to, but not including, the second. The
// result is empty when either is absent, so a caller comparing two results should first assert
// that one of them is not empty.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return {};
    const std::size_t end = text.find(to, start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Asks a service of its own, which is gone when the function returns. Tests that need the pair
// call this after creating the temporary home, so the answer is found under the same home as the
// translation.
bool spanishToEnglishInstalled() {
    ApertiumTranslationService service;
    return service.status("es", "en", std::nullopt) == LanguageAvailability::Status::installed;
}

TEST(HtmlTranslatorApertium, TranslatesASpanishNewsletterToEnglish) {
    test_support::TemporaryHome home;
    if (!spanishToEnglishInstalled()) GTEST_SKIP() << "the spa-eng engine is not installed";
    auto service = std::make_shared<ApertiumTranslationService>();
    ServiceTextTranslator bridge(service, Clock::shared());
    RecordingPassThrough translator(bridge);

    const std::string html = readFixture("html_newsletter_es.html");
    ASSERT_FALSE(html.empty());
    // The translator passed here is the recording wrapper, so the requests can be counted
    // afterwards.
    const Result result =
        translate(html, "es", "en", 60.0, translator, std::nullopt, *Clock::shared());
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    const std::string& english = *result.html;

    // Markup and the quoted reply are exactly as they were.
    EXPECT_EQ(markup(english), markup(html));
    const std::string quoteStart = "<div class=\"gmail_quote\">";
    // The quoted reply ends where the fixture's script begins. It has to come back in Spanish,
    // unlike the text before it.
    const std::string quote = between(html, quoteStart, "<script>");
    ASSERT_FALSE(quote.empty());
    EXPECT_EQ(between(english, quoteStart, "<script>"), quote);
    EXPECT_EQ(between(english, "<head>", "</head>"), between(html, "<head>", "</head>"));

    // The text the sender wrote is English now.
    const std::string written = english.substr(0, english.find(quoteStart));
    for (const char* spanish :
         {"biblioteca", "tenemos", "sábados", "próximo", "libros", "equipo"}) {
        EXPECT_EQ(written.find(spanish), std::string::npos) << spanish;
    }
    for (const char* english_ : {"library", "Saturdays", "books", "meeting"}) {
        EXPECT_NE(written.find(english_), std::string::npos) << english_;
    }
    // The bold words travelled as markers and came back inside their own tags.
    EXPECT_NE(written.find("<b>three novelties</b>"), std::string::npos) << written;

    // Guards the call to front() below, which needs at least one recorded request.
    ASSERT_FALSE(translator.calls.empty());
    // The first request has one text per segment sent to the engine.
    const std::size_t segments = translator.calls.front().size();
    // Reported and not asserted, since the share depends on the engine's data. With 2 fallbacks
    // among 40 segments it is 5.0; starting from 100.0 keeps the division in floating point.
    const double share = 100.0 * result.markerFallbacks / static_cast<double>(segments);
    std::cout << "segments: " << segments
              << ", rebuilt by the per-run fallback: " << result.markerFallbacks << " (" << share
              << " %)\n";
    ::testing::Test::RecordProperty("markerFallbackPercent", std::to_string(share));
}

// Decomposed accents in the visible text are translated as composed ones; markup, including an
// attribute written decomposed, keeps its bytes. Addresses, links and paths inside a sentence,
// inside a link or a bold word or not, come back as written.
TEST(HtmlTranslatorApertium, DecomposedTextIsTranslatedAndAddressesComeBackAsWritten) {
    test_support::TemporaryHome home;
    if (!spanishToEnglishInstalled()) GTEST_SKIP() << "the spa-eng engine is not installed";
    auto service = std::make_shared<ApertiumTranslationService>();
    ServiceTextTranslator translator(service, Clock::shared());

    // The literals are broken after an escape where the next letter is a hex digit: "\x81"
    // followed directly by "a" would be read as one longer escape. Before "n" no break is needed.
    const std::string html =
        "<p title=\"reunio\xCC\x81n\">Hola Juan, queri\xCC\x81"
        "a saber si esta\xCC\x81s "
        "disponible man\xCC\x83"
        "ana para una reunio\xCC\x81n.</p>\n"
        "<p>Escribe a <b>ivan.horvat@primjer.hr</b> o visita "
        "<a href=\"https://www.casa.es/casa/grande/puerta.html\">"
        "https://www.casa.es/casa/grande/puerta.html</a>; el informe est\xC3\xA1 en "
        "/home/juan/casa/informe.pdf.</p>";
    const Result result =
        translate(html, "es", "en", 60.0, translator, std::nullopt, *Clock::shared());
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    const std::string& english = *result.html;
    // Covers the title attribute as well, whose accent is a separate combining mark and must not
    // be composed.
    EXPECT_EQ(markup(english), markup(html));
    EXPECT_NE(english.find("Hello Juan, wanted to know if you are available"), std::string::npos)
        << english;
    // Finds the word only in its decomposed spelling, where a plain "i" comes before the accent.
    // In the composed spelling the letter after "quer" is a different character.
    EXPECT_EQ(english.find("queri"), std::string::npos) << english;
    // The strings include the tags or the full stop next to the address, so an address that is
    // intact but has slipped out of its element fails too.
    for (const char* kept :
         {"<b>ivan.horvat@primjer.hr</b>", ">https://www.casa.es/casa/grande/puerta.html</a>",
          "/home/juan/casa/informe.pdf."}) {
        EXPECT_NE(english.find(kept), std::string::npos) << kept << " in " << english;
    }
}

// Mail programs break long links with <wbr>, soft hyphens and zero-width spaces, and senders bold
// a part of an address: what a reader reads as one link, address or path comes back as written,
// its markup included, while the sentence around it is translated. A signature set in with
// no-break spaces keeps its indent.
TEST(HtmlTranslatorApertium, LinksAddressesAndPathsSplitByMarkupComeBackAsWritten) {
    test_support::TemporaryHome home;
    if (!spanishToEnglishInstalled()) GTEST_SKIP() << "the spa-eng engine is not installed";
    auto service = std::make_shared<ApertiumTranslationService>();
    ServiceTextTranslator translator(service, Clock::shared());

    // Written as references and not as characters, so the check below also shows that the indent
    // returns in the sender's spelling.
    std::string indent;
    for (int i = 0; i < 30; ++i) indent += "&nbsp;";
    const std::string es =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
        "ana para una reuni\xC3\xB3n con todo el equipo del proyecto.";
    // The first two paragraphs break addresses in different ways: by <wbr>, by bold and span
    // elements, by a soft hyphen, and by a link that ends halfway through the address. The third
    // has an indent at its start and another after the line break.
    const std::string html =
        "<p>" + es +
        " Mira https://www.casa.es/<wbr>puerta/<wbr>grande.html o escribe a "
        "juan@<b>casa</b>.es</p>\n"
        "<p>El informe est\xC3\xA1 en ~/documentos/<span>informe</span>.pdf, la web en "
        "https://www.casa.es/puerta/&shy;grande.html y el enlace en <a "
        "href=\"https://www.casa.es/\">https://www.casa.es/</a>puerta/grande.html hoy.</p>\n"
        "<p>" +
        indent + "Un saludo cordial<br>" + indent + "Juan Garc&iacute;a</p>";
    const Result result =
        translate(html, "es", "en", 60.0, translator, std::nullopt, *Clock::shared());
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    const std::string& english = *result.html;
    EXPECT_EQ(markup(english), markup(html));
    // Each string takes in the space, tag or comma beside the address, to catch a separator lost
    // where verbatim HTML meets translated text. The last two check the indents, "A" being the
    // first letter expected for the translated greeting. The plain literals are wrapped in
    // std::string because a braced list in a range-for needs a single element type.
    for (const std::string& kept :
         {std::string("https://www.casa.es/<wbr>puerta/<wbr>grande.html "),
          std::string(" juan@<b>casa</b>.es</p>"),
          std::string(" ~/documentos/<span>informe</span>.pdf,"),
          std::string(" https://www.casa.es/puerta/&shy;grande.html "),
          std::string(">https://www.casa.es/</a>puerta/grande.html "), "<p>" + indent + "A",
          "<br>" + indent + "Juan Garc"}) {
        EXPECT_NE(english.find(kept), std::string::npos) << kept << " in " << english;
    }
    // These stand for "reunión", "informe" and "hoy", one before the addresses, one beside a path
    // and one after a link, so the sentence around an address was not left alone as well.
    for (const char* translated : {"meeting", "report", "today"}) {
        EXPECT_NE(english.find(translated), std::string::npos) << translated << " in " << english;
    }
    EXPECT_EQ(english.find("saludo"), std::string::npos) << english;
}

// The first answer loses every marker, as an engine might; the fallback then goes through the
// real engine run by run, empty run texts included.
class MarkerDroppingTranslator final : public TextTranslator {
  public:
    // Does not own the inner translator, which has to live longer than this object.
    explicit MarkerDroppingTranslator(TextTranslator& inner) : inner_(inner) {}

    TranslationOutcome translate(const Texts& texts, const std::string& source,
                                 const std::string& target, double timeout) override {
        calls.push_back(texts);
        TranslationOutcome outcome = inner_.translate(texts, source, target, timeout);
        // The call has already been recorded, so a size of 1 means the first one. Later answers
        // pass unchanged, and a failed answer has no texts to alter.
        if (calls.size() == 1 && outcome.texts) {
            for (std::string& text : *outcome.texts) {
                std::string plain;
                // Copies the text without its markers. In "Hello <x1>good</x1> day" the marker
                // starts at 6, i jumps to the ">" at 9 and the loop goes on at 10, which gives
                // "Hello good day". A marker without ">" ends the copy there.
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (text.compare(i, 2, "<x") == 0 || text.compare(i, 3, "</x") == 0) {
                        i = text.find('>', i);
                        if (i == std::string::npos) break;
                        continue;
                    }
                    plain += text[i];
                }
                text = plain;
            }
        }
        return outcome;
    }

    std::vector<Texts> calls;

  private:
    TextTranslator& inner_;
};

TEST(HtmlTranslatorApertium, TheFallbackRebuildsSegmentsThroughTheEngine) {
    test_support::TemporaryHome home;
    if (!spanishToEnglishInstalled()) GTEST_SKIP() << "the spa-eng engine is not installed";
    auto service = std::make_shared<ApertiumTranslationService>();
    ServiceTextTranslator bridge(service, Clock::shared());
    MarkerDroppingTranslator translator(bridge);

    // "Uno" forms a segment without any pair, because its <span> opens before the first run;
    // losing markers cannot harm it. The other two segments have one pair each.
    const std::string html =
        "<p><span>Uno</span> <b>Buenos d\xC3\xAD"
        "as</b> amigos</p>\n<p>Muchas <i>gracias</i> por todo.</p>";
    const Result result =
        translate(html, "es", "en", 60.0, translator, std::nullopt, *Clock::shared());
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    // One for each segment that had a pair; "Uno" is not counted.
    EXPECT_EQ(result.markerFallbacks, 2);
    ASSERT_EQ(translator.calls.size(), 2u);
    // The three runs of both segments go out in a single request. The first is empty because the
    // space before <b> is the segment's leading white space, which is kept apart from the text.
    // The entry must still be there, so that the answers line up with the runs by position.
    EXPECT_EQ(translator.calls[1], (Texts{"",
                                          "Buenos d\xC3\xAD"
                                          "as",
                                          " amigos", "Muchas ", "gracias", " por todo."}));
    EXPECT_EQ(markup(*result.html), markup(html));
    // With each run translated by itself, the words inside a tag can be put back between its own
    // tags without any marker.
    EXPECT_NE(result.html->find("<b>Good morning</b>"), std::string::npos) << *result.html;
    EXPECT_NE(result.html->find("<i>thank you</i>"), std::string::npos) << *result.html;
}

TEST(HtmlTranslatorApertium, TranslatesAFrenchNewsletterToEnglishThroughSpanish) {
    test_support::TemporaryHome home;
    auto service = std::make_shared<ApertiumTranslationService>();
    // There is no direct pair here, so the status is installed only when both legs are.
    if (service->status("fr", "en", std::nullopt) != LanguageAvailability::Status::installed)
        GTEST_SKIP() << "fr-es and spa-eng are not both installed";
    ServiceTextTranslator bridge(service, Clock::shared());
    RecordingPassThrough translator(bridge);

    const std::string html = readFixture("html_newsletter_fr.html");
    ASSERT_FALSE(html.empty());
    const Result result =
        translate(html, "fr", "en", 60.0, translator, std::nullopt, *Clock::shared());
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    const std::string& english = *result.html;

    EXPECT_EQ(markup(english), markup(html));
    const std::string quoteStart = "<div class=\"gmail_quote\">";
    // As in the Spanish test, the quoted reply must stay in its own language.
    const std::string quote = between(html, quoteStart, "<script>");
    ASSERT_FALSE(quote.empty());
    EXPECT_EQ(between(english, quoteStart, "<script>"), quote);

    const std::string written = english.substr(0, english.find(quoteStart));
    for (const char* french : {"bibliothèque", "nous avons", "livres", "prochaine", "équipe"}) {
        EXPECT_EQ(written.find(french), std::string::npos) << french;
    }
    for (const char* english_ : {"library", "books", "meeting", "poetry"}) {
        EXPECT_NE(written.find(english_), std::string::npos) << english_;
    }
    // Both legs carried the markers: every inline element came back around its English words,
    // and no segment needed the per-run fallback.
    EXPECT_NE(written.find("<b>three novelties</b>"), std::string::npos) << written;
    EXPECT_NE(written.find("<em>poetry</em>"), std::string::npos) << written;
    EXPECT_EQ(result.markerFallbacks, 0);
    // A single request means that the fallback was never asked for, which agrees with the count
    // above.
    ASSERT_EQ(translator.calls.size(), 1u);
    EXPECT_EQ(service->pipelinesStarted(), 2u);  // one per leg
}

// The texts of every element named `tag` (links, bold, spans) in order.
Texts elementTexts(const std::string& html, const std::string& tag) {
    Texts texts;
    const std::string open = "<" + tag;
    const std::string close = "</" + tag + ">";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t start = html.find('>', at);
        // If no ">" was found, start is npos and this search fails as well, so the check below
        // covers both.
        const std::size_t end = html.find(close, start);
        if (start == std::string::npos || end == std::string::npos) break;
        texts.push_back(html.substr(start + 1, end - start - 1));
    }
    return texts;
}

// A leg through Spanish may give a pair back empty and move its words elsewhere (or let the next
// leg fill it with another word): links, bold words and coloured spans keep words of their own.
TEST(HtmlTranslatorApertium, FormattingSurvivesATwoLegRoute) {
    test_support::TemporaryHome home;
    auto service = std::make_shared<ApertiumTranslationService>();
    // One missing language skips the whole test, the cases for the other language included.
    for (const char* source : {"fr", "it"}) {
        if (service->status(source, "en", std::nullopt) != LanguageAvailability::Status::installed)
            GTEST_SKIP() << source << " to English is not installed";
    }
    ServiceTextTranslator translator(service, Clock::shared());
    struct Case {
        const char* source;
        std::string html;
        Texts mustHold;  // English words somewhere in the result
    };
    // Short words such as "me", "le" and "ne" have an element of their own, and a translation may
    // fold them into a neighbouring verb. That is the situation in which a pair could end up with
    // nothing inside.
    const std::vector<Case> cases = {
        {"fr",
         "<p>Je <a href=\"https://x/1\">voudrais</a> savoir si tu es <b>disponible</b> demain. "
         "Merci de <a href=\"https://x/2\">me</a> <a href=\"https://x/3\">le</a> <a "
         "href=\"https://x/4\">dire</a>.</p>",
         {"know if you are", "available"}},
        {"fr",
         "<p>Il y a <a href=\"https://x/5\">un probl\xC3\xA8me</a> avec <span "
         "style=\"color:red\">la facture</span>. <b>Vas-y</b> !</p>",
         {"problem", "bill"}},
        {"it",
         "<p>Me <a href=\"https://x/6\">ne</a> vado <b>domani</b>. <span "
         "style=\"color:blue\">Ce</span> <a href=\"https://x/7\">l'ho</a> fatta.</p>",
         {"tomorrow"}},
    };
    for (const Case& c : cases) {
        const Result result =
            translate(c.html, c.source, "en", 60.0, translator, std::nullopt, *Clock::shared());
        ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
        const std::string& english = *result.html;
        // Equal markup shows that no element was lost or moved past another, but not that it still
        // has words; the loop below checks that.
        EXPECT_EQ(markup(english), markup(c.html)) << english;
        for (const char* tag : {"a", "b", "span"}) {
            for (const std::string& text : elementTexts(english, tag)) {
                // Fails for an empty text and for one made of spaces alone.
                EXPECT_NE(text.find_first_not_of(' '), std::string::npos)
                    << "an empty <" << tag << "> in " << english;
            }
        }
        for (const std::string& word : c.mustHold) {
            EXPECT_NE(english.find(word), std::string::npos) << word << " in " << english;
        }
        EXPECT_EQ(english.find("prn"), std::string::npos) << english;
    }
}

// A word the sender set in angle brackets (written "&lt;nombre&gt;") comes back translated in
// its brackets, in a paragraph of its own and inside a bold one.
TEST(HtmlTranslatorApertium, WordsInAngleBracketsAreNeverDropped) {
    test_support::TemporaryHome home;
    if (!spanishToEnglishInstalled()) GTEST_SKIP() << "the spa-eng engine is not installed";
    auto service = std::make_shared<ApertiumTranslationService>();
    ServiceTextTranslator translator(service, Clock::shared());
    // Once decoded, these words look like tags to whatever reads the plain text. The cases include
    // brackets in a sentence, inside a bold element, doubled, and right after a "#".
    const std::string html =
        "<p>Escribe tu &lt;nombre&gt; y tu <b>&lt;direcci\xC3\xB3n&gt;</b> en el "
        "formulario.</p>\n<p>&lt;&lt;Importante&gt;&gt; #&lt;casa&gt;</p>";
    const Result result =
        translate(html, "es", "en", 60.0, translator, std::nullopt, *Clock::shared());
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    const std::string& english = *result.html;
    // Also shows that the brackets are escaped again: a bare "<name>" in the result would be read
    // as a tag and make the lists differ.
    EXPECT_EQ(markup(english), markup(html));
    for (const char* part : {"your &lt;name&gt; and your <b>&lt;direction&gt;</b> in the form",
                             "&lt;&lt;Important&gt;&gt;"}) {
        EXPECT_NE(english.find(part), std::string::npos) << part << " in " << english;
    }
    // The word itself may vary, so only its presence is checked. "#&lt;" is five characters long,
    // so mark + 5 is the first position inside the bracket, and "&gt;" there would mean that the
    // word had been dropped.
    const size_t mark = english.find("#&lt;");
    ASSERT_NE(mark, std::string::npos) << english;
    EXPECT_NE(english.substr(mark + 5, 4), "&gt;") << english;
}

TEST(HtmlTranslatorApertium, ANoncharacterReferenceKeepsTheRestOfItsParagraph) {
    test_support::TemporaryHome home;
    if (!spanishToEnglishInstalled()) GTEST_SKIP() << "the spa-eng engine is not installed";
    auto service = std::make_shared<ApertiumTranslationService>();
    ServiceTextTranslator translator(service, Clock::shared());
    // U+FFFF appears in three spellings: as a hexadecimal reference, as a decimal one and as its
    // raw UTF-8 bytes. Words stand before and after it, and the last paragraph has none.
    const std::string html =
        "<p>El perro &#xFFFF; come <b>manzanas</b>.</p>\n"
        "<p>Hola \xEF\xBF\xBF mundo, &#xFFFF;&#65535; adi\xC3\xB3s.</p>\n<p>Muchas gracias.</p>";
    const Result result =
        translate(html, "es", "en", 60.0, translator, std::nullopt, *Clock::shared());
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    const std::string& english = *result.html;
    EXPECT_EQ(markup(english), markup(html));
    // "apples", "World" and "goodbye" come after a noncharacter in their paragraphs, so a text cut
    // off at that point would miss them. "Thank you" shows that the next paragraph was not
    // affected.
    for (const char* part : {"dog", "apples</b>", "Hello", "World", "goodbye", "Thank you"}) {
        EXPECT_NE(english.find(part), std::string::npos) << part << " in " << english;
    }
    // One start serves all three paragraphs, so the noncharacters did not make the service start
    // its pipeline again.
    EXPECT_EQ(service->pipelinesStarted(), 1u);
}

}  // namespace
}  // namespace tolvane

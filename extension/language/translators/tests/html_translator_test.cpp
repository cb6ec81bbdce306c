#include "extension/language/translators/html_translator.h"

#include "extension/language/translators/service_text_translator.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/testing/fake_translation_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

using namespace HtmlTranslator;
using namespace std::string_literals;

using Texts = std::vector<std::string>;
using tolvane::testing::FakeTranslationService;

// Upper-cases ASCII letters outside of "<…>", so that markers come back as they went.
std::string shout(const std::string& text) {
    // Accented letters stay as they are, because their UTF-8 bytes lie outside a to z: "café"
    // becomes "CAFé" with a lower-case é. That is why expected texts mix upper and lower case.
    // After a "<" that no ">" follows, the rest of the text also keeps its case.
    std::string out;
    bool inMarker = false;
    for (char c : text) {
        if (c == '<') inMarker = true;
        if (!inMarker && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c == '>') inMarker = false;
        out += c;
    }
    return out;
}

// Plays an engine that loses its markers: "Otro <x1>texto</x1> aquí." becomes "Otro texto aquí.",
// with the words and spaces intact. Other tags stay, since a match needs "<x" or "</x".
std::string withoutMarkers(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "<x") == 0 || text.compare(i, 3, "</x") == 0) {
            // Leaves i on the closing ">", and the loop's own increment then steps past it. The
            // marker's number can therefore have any count of digits.
            i = text.find('>', i);
            continue;
        }
        out += text[i];
    }
    return out;
}

// A translator whose answers the test writes; it records every call.
class ScriptedTranslator final : public TextTranslator {
  public:
    // Returns one text for each input, in the same order, which is what a usable answer needs. A
    // test replaces this function to return too few texts, an error or garbled markers.
    std::function<TranslationOutcome(const Texts&)> answer = [](const Texts& texts) {
        Texts out;
        for (const auto& text : texts) out.push_back(shout(text));
        return TranslationOutcome(out, "installed", std::nullopt, false, 12.5);
    };
    std::vector<Texts> calls;
    std::vector<double> timeouts;

    // The call is recorded before the answer runs, so an answer function can read calls.size() to
    // learn which call it is serving: 1 during the first, 2 during the second. The two vectors
    // grow together, so calls[i] and timeouts[i] belong to the same call.
    TranslationOutcome translate(const Texts& texts, const std::string&, const std::string&,
                                 double timeout) override {
        calls.push_back(texts);
        timeouts.push_back(timeout);
        return answer(texts);
    }
};

// The bridge over the scriptable service, as the pipeline would use it.
class HtmlTranslatorTest : public ::testing::Test {
  protected:
    // Members are initialised before this body runs, so fake_ already exists here. Each test
    // starts from an installed pair and a service that upper-cases; a test that needs something
    // else overrides it before it translates.
    HtmlTranslatorTest() {
        fake_->setStatus("es", "en", LanguageAvailability::Status::installed);
        fake_->setTextFunction([](const std::string& text, const std::string&, const std::string&) {
            return shout(text);
        });
    }

    // This member hides the free function of the same name inside the fixture's tests. Tests that
    // need another translator or a UUID source must therefore write HtmlTranslator::translate in
    // full.
    Result translate(const std::string& html, std::optional<int> limit = std::nullopt,
                     double timeout = 3.0) {
        return HtmlTranslator::translate(html, "es", "en", timeout, bridge_, limit, clock_);
    }

    test_support::TemporaryHome home_;
    FakeClock clock_;  // the translator's own; only the service's clock moves
    // Both the fake service and the bridge hold this clock, so a single advance moves time for the
    // two together. It must be declared before them, because members are built in declaration
    // order and their initialisers use it.
    std::shared_ptr<FakeClock> serviceClock_ = std::make_shared<FakeClock>();
    std::shared_ptr<FakeTranslationService> fake_ =
        std::make_shared<FakeTranslationService>(serviceClock_);
    ServiceTextTranslator bridge_{fake_, serviceClock_};
};

// Four runs of visible text stand among places that must survive untouched: the title, style,
// script, a comment, attribute values and two kinds of quoted reply. Several of those hold "<b>"
// or ">" as bait for a reader that takes them for markup. The lines end in CRLF, so a changed line
// ending would show as well.
const std::string kNewsletter =
    "<!DOCTYPE html>\r\n"
    "<html><head><title>Bolet\xC3\xADn</title><style>p { color: red; } /* <b>no</b> "
    "*/</style></head>\r\n"
    "<body>\r\n"
    "<!-- Hola comentario <b>oculto</b> -->\r\n"
    "<p class=\"intro\" title=\"Hola a todos > ninguno\">Hola <b>amigos</b>, bienvenidos.</p>\r\n"
    "<script type=\"text/javascript\">var saludo = \"<b>hola</b>\"; if (a<b) {}</script>\r\n"
    "<p>Caf&eacute; &amp; t&eacute; &madeup; gratis</p>\r\n"
    "<img alt=\"una foto bonita\" src=\"foto.png\"><br/>\r\n"
    "<p>   Precio:   12,50&nbsp;&euro;   </p>\r\n"
    "<blockquote type=\"cite\">respuesta <i>citada</i> antigua</blockquote>\r\n"
    "<div class=\"gmail_quote\">texto citado <a "
    "href=\"https://ejemplo.es\">aqu\xC3\xAD</a></div>\r\n"
    "</body></html>\r\n";

TEST_F(HtmlTranslatorTest, TranslatesVisibleTextAndKeepsEverythingElseByteForByte) {
    const Result result = translate(kNewsletter);
    ASSERT_TRUE(result.html);
    // Text that was sent is written anew, not copied. The run of spaces inside "Precio:   12,50"
    // shrinks to one while the outer spaces stay, "&eacute;" and "&euro;" come back as plain
    // characters, and "&amp;" and "&nbsp;" come back as references.
    const std::string expected =
        "<!DOCTYPE html>\r\n"
        "<html><head><title>Bolet\xC3\xADn</title><style>p { color: red; } /* <b>no</b> "
        "*/</style></head>\r\n"
        "<body>\r\n"
        "<!-- Hola comentario <b>oculto</b> -->\r\n"
        "<p class=\"intro\" title=\"Hola a todos > ninguno\">HOLA <b>AMIGOS</b>, "
        "BIENVENIDOS.</p>\r\n"
        "<script type=\"text/javascript\">var saludo = \"<b>hola</b>\"; if (a<b) {}</script>\r\n"
        "<p>CAF\xC3\xA9 &amp; T\xC3\xA9 &madeup; GRATIS</p>\r\n"
        "<img alt=\"una foto bonita\" src=\"foto.png\"><br/>\r\n"
        "<p>   PRECIO: 12,50&nbsp;\xE2\x82\xAC   </p>\r\n"
        "<blockquote type=\"cite\">respuesta <i>citada</i> antigua</blockquote>\r\n"
        "<div class=\"gmail_quote\">texto citado <a "
        "href=\"https://ejemplo.es\">aqu\xC3\xAD</a></div>\r\n"
        "</body></html>\r\n";
    EXPECT_EQ(*result.html, expected);
    // There are four segments in three paragraphs, because the unknown "&madeup;" cuts one of them
    // into "Café & té" and "gratis".
    EXPECT_EQ(result.segmentCount, 4);
    EXPECT_EQ(result.markerFallbacks, 0);
    EXPECT_EQ(result.outcome.pairStatus, "installed");
    EXPECT_FALSE(result.outcome.error);
    const auto batches = fake_->batches();
    // All segments travel in one batch, in document order and without their outer white space.
    ASSERT_EQ(batches.size(), 1u);
    std::vector<std::string> sent;
    for (const auto& request : batches[0].requests) sent.push_back(request.sourceText);
    EXPECT_EQ(sent, (Texts{"Hola <x1>amigos</x1>, bienvenidos.", "Caf\xC3\xA9 & t\xC3\xA9",
                           "gratis", "Precio: 12,50\xC2\xA0\xE2\x82\xAC"}));
    std::size_t characters = 0;
    for (const auto& text : sent) characters += text.size();
    // Every character of these texts is one byte but the accented and symbol ones, and the
    // markers "<x1>" and "</x1>" are not what a reader sees.
    EXPECT_EQ(result.characterCount, static_cast<int>(characters) - 2 - 1 - 2 - 9);
}

// Empty input, digits and punctuation, text in the head, and quoted text all leave nothing to
// send. That counts as a success: the HTML comes back unchanged, with an empty list of texts where
// a failure has none at all.
TEST_F(HtmlTranslatorTest, NothingToTranslate) {
    const std::vector<std::string> inputs = {
        "",
        "<p>12:30 - 45% (3/4)</p><p>&nbsp;</p>",
        "<html><head><title>Solo cabecera</title></head><body><br></body></html>",
        "<blockquote>todo citado</blockquote>",
    };
    for (const std::string& html : inputs) {
        // A limit of 1 would reject nearly any real text, so it shows that these inputs count as
        // zero characters.
        const Result result = translate(html, 1);
        ASSERT_TRUE(result.html) << html;
        EXPECT_EQ(*result.html, html);
        EXPECT_EQ(result.segmentCount, 0);
        EXPECT_EQ(result.characterCount, 0);
        EXPECT_EQ(result.markerFallbacks, 0);
        EXPECT_EQ(result.outcome,
                  TranslationOutcome(Texts{}, "unknown", "nothing_to_translate", false, 0));
    }
    EXPECT_TRUE(fake_->batches().empty());
}

// The limit is inclusive: 16 characters pass with a limit of 16 and fail with 15. A refused part
// still reports its segment and character counts, but it has no HTML and no texts.
TEST_F(HtmlTranslatorTest, CharacterLimitCountsWhatAReaderSees) {
    const std::string html = "<p>Hola <b>mundo</b> feliz</p>";
    // "Hola mundo feliz" is 16 characters; the markers that stand for the bold tag are not
    // counted.
    const Result atLimit = translate(html, 16);
    ASSERT_TRUE(atLimit.html);
    EXPECT_EQ(*atLimit.html, "<p>HOLA <b>MUNDO</b> FELIZ</p>");
    EXPECT_EQ(atLimit.characterCount, 16);

    const Result over = translate(html, 15);
    EXPECT_FALSE(over.html);
    EXPECT_EQ(over.segmentCount, 1);
    EXPECT_EQ(over.characterCount, 16);
    EXPECT_EQ(over.outcome, TranslationOutcome(std::nullopt, "unknown", "too_long", false, 0));
    EXPECT_EQ(fake_->batches().size(), 1u);  // only the call within the limit
}

TEST_F(HtmlTranslatorTest, ManyBoldWordsWithinTheLimitAreNotTooLong) {
    std::string html = "<p>";
    for (int i = 0; i < 1000; ++i) html += "la <b>casa</b> es grande ";
    html += "</p>";
    // 17,999 characters a reader sees; with two markers per bold word it would be over 30,000.
    const Result result = translate(html, 20'000);
    ASSERT_TRUE(result.html) << result.outcome.error.value_or("");
    // One round, "la casa es grande ", is 18 characters including its last space. The very last
    // space of the paragraph is outer white space and is not counted, hence the minus one.
    EXPECT_EQ(result.characterCount, 1000 * 18 - 1);
    EXPECT_NE(result.html->find("LA <b>CASA</b> ES GRANDE"), std::string::npos);
}

// References, raw text and CDATA as the HTML standard reads them.
TEST_F(HtmlTranslatorTest, TextIsReadAndWrittenAsBrowsersReadIt) {
    struct Case {
        std::string html;
        std::string expected;
    };
    // The upper-casing shows how a text was read. "&AMP;" in the output means the reference was
    // sent as literal letters, while "&amp;" means it was decoded, sent as "&" and escaped again.
    // In the xmp case "<i>" is plain text too, and it stays lower-case only because shout skips
    // whatever stands between angle brackets. "&notit;" follows the longest legacy name, "&not",
    // so it reads as "¬it;".
    const std::vector<Case> cases = {
        // legacy references without ";" are decoded in text, never in attributes
        {"<p title=\"a&copy=1\">Precio&nbsp5 &copy 2024 caf&eacute</p>",
         "<p title=\"a&copy=1\">PRECIO&nbsp;5 \xC2\xA9 2024 CAF\xC3\xA9</p>"},
        {"<p>a&nbspx; y&notit;</p>", "<p>A&nbsp;X; Y\xC2\xACIT;</p>"},
        // raw text: what stands there is shown literally, and written back unescaped
        {"<xmp>a &amp; b <i>c</i></xmp><p>d &amp; e</p>",
         "<xmp>A &AMP; B <i>C</i></xmp><p>D &amp; E</p>"},
        {"<p>hola</p><plaintext>x &lt; y &nbsp; z</p>",
         "<p>HOLA</p><plaintext>X &LT; Y &NBSP; Z</p>"},
        // a tag name runs to white space, "/" or ">": these elements only begin like xmp,
        // plaintext or svg, so their text is escaped (and a real xmp inside one is raw text)
        {"<xmp-a>a &amp; b <i>c</i></xmp-a>", "<xmp-a>A &amp; B <i>C</i></xmp-a>"},
        {"<p>hola</p><PLAINTEXT.x>x &amp; y</p>", "<p>HOLA</p><PLAINTEXT.x>X &amp; Y</p>"},
        {"<svg-a><xmp>a &amp; b</xmp></svg-a>", "<svg-a><xmp>A &AMP; B</xmp></svg-a>"},
        // a CDATA section in svg stays whole; outside foreign content it is a bogus comment
        {"<svg><![CDATA[a <b> son grandes]]></svg><p>hola</p>",
         "<svg><![CDATA[a <b> son grandes]]></svg><p>HOLA</p>"},
        {"<p><![CDATA[x]]> y > z</p>", "<p><![CDATA[x]]> Y &gt; Z</p>"},
    };
    for (const Case& c : cases) {
        const Result result = translate(c.html);
        ASSERT_TRUE(result.html) << c.html;
        EXPECT_EQ(*result.html, c.expected) << c.html;
    }
}

// Raw text can't be escaped, so a translation holding "</XMP>" would close the element early and
// turn " adios" into page content. The check has to ignore case, as HTML tag names do. Only that
// segment falls back to its original; "mundo" is still translated.
TEST_F(HtmlTranslatorTest, ATranslationThatWouldEndRawTextKeepsTheOriginal) {
    fake_->setTextFunction([](const std::string& text, const std::string&, const std::string&) {
        return text == "hola" ? std::string("</XMP> adios") : shout(text);
    });
    const Result result = translate("<xmp>hola</xmp><p>mundo</p>");
    ASSERT_TRUE(result.html);
    EXPECT_EQ(*result.html, "<xmp>hola</xmp><p>MUNDO</p>");
}

// A budget of zero is refused before the service is asked, yet the part has already been read, so
// the counts are filled in: "Hola mundo" is one segment of 10 characters.
TEST_F(HtmlTranslatorTest, NoTimeLeftMeansNoCall) {
    const Result result = translate("<p>Hola mundo</p>", std::nullopt, 0);
    EXPECT_FALSE(result.html);
    EXPECT_EQ(result.segmentCount, 1);
    EXPECT_EQ(result.characterCount, 10);
    EXPECT_EQ(result.outcome, TranslationOutcome(std::nullopt, "unknown", "timeout", true, 0));
    // The earlier verdicts win over the time-out.
    EXPECT_EQ(translate("<p>42</p>", std::nullopt, 0).outcome.error, "nothing_to_translate");
    // The limit of 3 is below the 10 characters, so the length verdict comes first even though no
    // time is left either. The order is nothing to translate, then too long, then time-out.
    EXPECT_EQ(translate("<p>Hola mundo</p>", 3, 0).outcome.error, "too_long");
    EXPECT_TRUE(fake_->batches().empty());
}

TEST_F(HtmlTranslatorTest, AServiceThatDoesNotAnswerInTimeLeavesThePartAlone) {
    fake_->setHold(true);  // the service answers only when released (never, here)
    // The call blocks until its time runs out, so it needs its own thread while this one moves the
    // clock.
    auto pending = std::async(std::launch::async,
                              [&] { return translate("<p>Hola mundo</p>", std::nullopt, 2.0); });
    // The bridge waits on the service's fake clock: once it is waiting, its time runs out.
    while (serviceClock_->pendingTimers() < 1) std::this_thread::yield();
    serviceClock_->advance(2.0);
    const Result result = pending.get();
    EXPECT_FALSE(result.html);
    EXPECT_EQ(result.segmentCount, 1);
    EXPECT_TRUE(result.outcome.timedOut);
    EXPECT_EQ(result.outcome.error, "timeout");
    EXPECT_EQ(result.outcome.pairStatus, "unknown");
}

// The error says that the pair can't be used, and pairStatus keeps the precise state the service
// gave, here "unsupported".
TEST_F(HtmlTranslatorTest, APairThatIsNotInstalledLeavesThePartAlone) {
    fake_->setStatus("es", "en", LanguageAvailability::Status::unsupported);
    const Result result = translate("<p>Hola mundo</p>");
    EXPECT_FALSE(result.html);
    EXPECT_EQ(result.outcome.error, "pair_not_installed");
    EXPECT_EQ(result.outcome.pairStatus, "unsupported");
}

// When markers come back damaged, the translator can't tell where the tags belong. It then sends
// the pieces between the tags as separate texts, without markers, and puts the original tags back
// around the answers. The other two segments keep their first translation.
TEST_F(HtmlTranslatorTest, AGarbledMarkerCostsExactlyOneFallbackCallForThatSegment) {
    fake_->setTextFunction([](const std::string& text, const std::string&, const std::string&) {
        // The engine loses the markers of the second sentence only.
        return text.find("Otro") != std::string::npos && text.find("<x") != std::string::npos
                   ? shout(withoutMarkers(text))
                   : shout(text);
    });
    const std::string html =
        "<p>Hola <b>amigos</b> y <i>amigas</i>.</p>\n<p>Otro <b>texto</b> "
        "aqu\xC3\xAD.</p>\n<p>Fin</p>";
    const Result result = translate(html);
    ASSERT_TRUE(result.html);
    EXPECT_EQ(*result.html,
              "<p>HOLA <b>AMIGOS</b> Y <i>AMIGAS</i>.</p>\n<p>OTRO <b>TEXTO</b> "
              "AQU\xC3\xAD.</p>\n<p>FIN</p>");
    EXPECT_EQ(result.markerFallbacks, 1);
    // Three segments go out in the first call and three pieces in the second; both calls add to
    // the count.
    EXPECT_EQ(result.segmentCount, 3 + 3);
    const auto batches = fake_->batches();
    ASSERT_EQ(batches.size(), 2u);
    std::vector<std::string> second;
    for (const auto& request : batches[1].requests) second.push_back(request.sourceText);
    // Unlike whole segments, these pieces keep their outer spaces; without them the words would
    // run into the bold tag.
    EXPECT_EQ(second, (Texts{"Otro ", "texto", " aqu\xC3\xAD."}));
    EXPECT_FALSE(result.outcome.error);
}

// "&amp;" is known, so it is decoded and stays inside its segment. "&fakename;" is unknown and
// ends the segment, so the engine never sees it and can't alter it.
TEST_F(HtmlTranslatorTest, AnUnknownReferenceStaysAsWrittenAndSplitsTheText) {
    const Result result = translate("<p>Dos &amp; tres &fakename; y cuatro</p>");
    ASSERT_TRUE(result.html);
    EXPECT_EQ(*result.html, "<p>DOS &amp; TRES &fakename; Y CUATRO</p>");
    const auto batches = fake_->batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].requests.size(), 2u);
    EXPECT_EQ(batches[0].requests[0].sourceText, "Dos & tres");
    EXPECT_EQ(batches[0].requests[1].sourceText, "y cuatro");
}

TEST_F(HtmlTranslatorTest, APrefixThatTheInputHappensToHoldIsMadeAgain) {
    const std::vector<std::string> uuids = {"11111111-1111-4111-8111-111111111111",
                                            "22222222-2222-4222-8222-222222222222"};
    std::size_t made = 0;
    // Gives the first UUID once and the second from then on, so that further calls stay within the
    // list.
    const auto makeUuid = [&] { return uuids[std::min(made++, uuids.size() - 1)]; };
    // The input already holds what a placeholder made with the first UUID would look like, so
    // using that UUID would make the reader's text and the placeholder impossible to tell apart.
    // The UUIDs are digits and hyphens only, so upper-casing leaves them alone and the comparison
    // stays exact.
    const std::string html = "<p>Hola \xEE\x80\x80" + uuids[0] + ":0\xEE\x80\x81 mundo</p>";
    const Result result =
        HtmlTranslator::translate(html, "es", "en", 3.0, bridge_, std::nullopt, clock_, makeUuid);
    // Two calls prove that the first UUID was turned down and the second was accepted.
    EXPECT_EQ(made, 2u);
    ASSERT_TRUE(result.html);
    EXPECT_EQ(*result.html, "<p>HOLA \xEE\x80\x80" + uuids[0] + ":0\xEE\x80\x81 MUNDO</p>");
}

// Text that only looks like markup or marking is text: a "</" that ends the part (browsers show
// it), and a placeholder character spelled as a reference. Both are translated and written back
// as text; the fuzz target's judge relies on this.
TEST_F(HtmlTranslatorTest, MarkupOrPlaceholderCharactersInTheTextAreWrittenBackAsText) {
    const struct {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<p>Hola</p>adios</", "<p>HOLA</p>ADIOS&lt;/"},
        {"<p>Hola &#xE000;mundo</p>", "<p>HOLA \xEE\x80\x80MUNDO</p>"},
    };
    for (const auto& c : cases) {
        const Result result = translate(c.html);
        ASSERT_TRUE(result.html) << c.html;
        EXPECT_EQ(*result.html, c.expected) << c.html;
    }
}

// A stray "<" in a quoted reply must not read, for the tokenizer, as a tag whose quoted value
// never closes and so reaches over the later placeholders: "<2" is text, as the visible-text walk
// reads it, and the later run is translated.
TEST_F(HtmlTranslatorTest, MarkupReadAcrossLaterRunsNeverLeaksPlaceholders) {
    // The quoted reply is not translated and must come back exactly, with its bare "<" and its
    // unclosed quotation mark. The paragraph after it is what would be lost if the tag were read
    // too far.
    const std::string html =
        "<p>Hola mundo</p><blockquote>si x <2 y=\"a entonces</blockquote><p>Adi\xC3\xB3s "
        "amigos</p>";
    const Result result = translate(html);
    ASSERT_TRUE(result.html);
    EXPECT_EQ(*result.html,
              "<p>HOLA MUNDO</p><blockquote>si x <2 y=\"a entonces</blockquote><p>ADI\xC3\xB3S "
              "AMIGOS</p>");
    // A quotation mark right after a bare "=" quotes nothing, so that "tag" ends at the first ">".
    const std::string bareEquals =
        "<p>Hola mundo</p><blockquote>si x <= \"a entonces</blockquote><p>Adi\xC3\xB3s amigos</p>";
    const Result translated = translate(bareEquals);
    ASSERT_TRUE(translated.html);
    EXPECT_EQ(
        *translated.html,
        "<p>HOLA MUNDO</p><blockquote>si x <= \"a entonces</blockquote><p>ADI\xC3\xB3S AMIGOS</p>");
}

// End tags that do not start with a letter, and a quotation mark right after a bare "=" in a
// tag, read as browsers read them: what a reader never sees is never rewritten, and markup is
// never turned into text.
TEST_F(HtmlTranslatorTest, MarkupEdgesReadAsBrowsersReadThem) {
    struct Case {
        const char* label;
        std::string html;
        std::string expected;
        Texts sent;
    };
    // Inputs with a NUL byte carry the s suffix, because a plain literal would end at that byte.
    // In the cases with an empty list or only "z", the tag ends at the first ">", and the "<!--"
    // behind it opens a comment that never closes and swallows the rest. In the last two cases a
    // ">" left in the visible text is sent as it is and comes back as "&gt;".
    const std::vector<Case> cases = {
        {"end tag open then >", "\0</>o"s, "\0</>O"s, {"o"}},
        {"end tag open then space",
         "\0Hola </ b> mundo"s,
         "\0HOLA </ b> MUNDO"s,
         {"\0Hola"s, "mundo"}},
        {"end tag open then digit",
         "<p>Hola </1 x> mundo</p>",
         "<p>HOLA </1 x> MUNDO</p>",
         {"Hola", "mundo"}},
        {"end tag open then @",
         "<p>Hola </@x> mundo</p>",
         "<p>HOLA </@x> MUNDO</p>",
         {"Hola", "mundo"}},
        {"a second slash", "<b>Hola<//b> mundo</b>", "<b>HOLA<//b> MUNDO</b>", {"Hola", "mundo"}},
        {"tag name holding =\"", "\0<c=\"><!--\">o\r"s, "\0<c=\"><!--\">o\r"s, {}},
        {"tag name holding =\" after text", "z<O=\"><!--\">T", "Z<O=\"><!--\">T", {"z"}},
        {"visible text after such a tag",
         "<f=\"> Adios amigo \">",
         "<f=\"> ADIOS AMIGO \"&gt;",
         {"Adios amigo \">"}},
        {"a quotation mark in the comment opens nothing",
         "<p>a</ b x=\">\" c>d</p>",
         "<p>A</ b x=\">\" C&gt;D</p>",
         {"a", "\" c>d"}},
    };
    for (const Case& c : cases) {
        // The fake service keeps its batches across the loop, so the count taken here marks where
        // this case's own requests begin.
        const std::size_t before = fake_->batches().size();
        const Result result = translate(c.html);
        ASSERT_TRUE(result.html) << c.label;
        EXPECT_EQ(*result.html, c.expected) << c.label;
        Texts sent;
        const auto batches = fake_->batches();
        for (std::size_t b = before; b < batches.size(); ++b) {
            for (const auto& request : batches[b].requests) sent.push_back(request.sourceText);
        }
        EXPECT_EQ(sent, c.sent) << c.label;
    }
}

// One paragraph with 100,000 nested spans is a single segment. A walk that called itself for each
// level could exhaust the stack at this depth, and the scripted translator receives the whole text
// in one call.
TEST_F(HtmlTranslatorTest, DeeplyNestedInlineTagsAreTranslatedWithoutRecursion) {
    constexpr int depth = 100000;
    std::string html = "<p>";
    for (int i = 0; i < depth; ++i) html += "a<span>";
    html += "b";
    for (int i = 0; i < depth; ++i) html += "</span>";
    html += "c</p>";
    ScriptedTranslator translator;
    const Result result =
        HtmlTranslator::translate(html, "es", "en", 60.0, translator, std::nullopt, clock_);
    ASSERT_TRUE(result.html);
    std::string expected = "<p>";
    for (int i = 0; i < depth; ++i) expected += "A<span>";
    expected += "B";
    for (int i = 0; i < depth; ++i) expected += "</span>";
    expected += "C</p>";
    EXPECT_EQ(*result.html, expected);
    EXPECT_EQ(result.segmentCount, 1);
}

// Random mixtures of markup, references, quotes and text (fixed seed): nothing crashes, and no
// placeholder of the translator's ever reaches the output.
TEST(HtmlTranslatorRobustness, RandomMarkupNeverLeaksPlaceholders) {
    // Some pieces are fragments that only gain meaning from their neighbours, such as "<", "=", a
    // lone quotation mark or "<!--". "<x1>" and "</x1>" imitate the translator's own markers. No
    // piece holds the two placeholder characters, so finding one in the output means that the
    // translator put it there.
    const std::vector<std::string> pieces = {"<b>",
                                             "</b>",
                                             "<i>",
                                             "</i>",
                                             "<p>",
                                             "</p>",
                                             "<span class=\"x_gmail_quote\">",
                                             "</span>",
                                             "<blockquote>",
                                             "</blockquote>",
                                             "<br/>",
                                             "<pre>",
                                             "</pre>",
                                             "<script>",
                                             "</script>",
                                             "<style>",
                                             "</style>",
                                             "<!--",
                                             "-->",
                                             "<a href=\"x\">",
                                             "</a>",
                                             "&amp;",
                                             "&zz;",
                                             "&#10;",
                                             "&nbsp;",
                                             "<",
                                             ">",
                                             "=",
                                             "\"",
                                             "'",
                                             "/",
                                             " ",
                                             "\n",
                                             "\r\n",
                                             "hola",
                                             "mundo",
                                             "\xC3\xA9",
                                             "\xCC\x81",
                                             "42",
                                             "<hr>",
                                             "From: a@b.c",
                                             "<head>",
                                             "</head>",
                                             "<x1>",
                                             "</x1>"};
    // The fixed seed repeats the same inputs on each run with the same standard library. Other
    // libraries may draw other numbers, because the standard does not fix how the distributions
    // compute them.
    std::mt19937 random(20240314);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    ScriptedTranslator translator;
    FakeClock clock;
    for (int round = 0; round < 2000; ++round) {
        std::string html;
        for (int k = length(random); k > 0; --k) html += pieces[pick(random)];
        const Result result = translate(html, "es", "en", 3.0, translator, std::nullopt, clock);
        // A part that was left alone has no output to search. The message of a failed check prints
        // the input, which is enough to replay the case.
        if (!result.html) continue;
        EXPECT_EQ(result.html->find("\xEE\x80\x80"), std::string::npos) << html;
        EXPECT_EQ(result.html->find("\xEE\x80\x81"), std::string::npos) << html;
    }
}

// Outcomes that the translator itself decides, timed on a fake clock.
class HtmlTranslatorOutcomeTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    ScriptedTranslator translator_;
    // Two segments: the first has a marker pair that an answer can lose, the second has none. Read
    // without tags they are 13 + 6 = 19 characters.
    const std::string html_ = "<p>Uno <b>dos</b> tres.</p><p>Cuatro</p>";
};

// With one text for two segments there is no telling which one is missing, so none is used. The
// answer's outcome is handed on whole, and no fallback call is made, since that is kept for
// damaged markers.
TEST_F(HtmlTranslatorOutcomeTest, OneTextShortLeavesThePartAloneWithTheServiceOutcome) {
    const TranslationOutcome shortAnswer(Texts{"ONE"}, "installed", std::nullopt, false, 7);
    translator_.answer = [&](const Texts&) { return shortAnswer; };
    const Result result = translate(html_, "es", "en", 3.0, translator_, std::nullopt, *clock_);
    EXPECT_FALSE(result.html);
    EXPECT_EQ(result.outcome, shortAnswer);
    EXPECT_EQ(result.segmentCount, 2);
    EXPECT_EQ(translator_.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(translator_.timeouts[0], 3.0);
}

TEST_F(HtmlTranslatorOutcomeTest, ServiceErrorIsPassedOnUnchanged) {
    const TranslationOutcome failed(std::nullopt, "installed", "engine failed", false, 3);
    translator_.answer = [&](const Texts&) { return failed; };
    const Result result = translate(html_, "es", "en", 3.0, translator_, std::nullopt, *clock_);
    EXPECT_FALSE(result.html);
    EXPECT_EQ(result.outcome, failed);
}

// Durations are in milliseconds and run from the first request to the end, replacing the figure
// that each call reports. With 0.5 s for the first call and 0.25 s for the second, the outcome
// says 750, although the scripted answers say 1.
TEST_F(HtmlTranslatorOutcomeTest, FallbackOutcomesCarryTheTimeSinceTheFirstRequest) {
    struct Case {
        const char* name;
        double firstSeconds;                             // time the first call takes
        std::optional<TranslationOutcome> secondAnswer;  // none: translate normally
        std::optional<std::string> html;
        int segmentCount;
        TranslationOutcome outcome;
        std::size_t calls;
    };
    const TranslationOutcome failed(std::nullopt, "installed", "engine failed", false, 1);
    // In the second case the first call takes 3.5 s of a 3.0 s budget. The fallback is counted as
    // one but never sent, so the segment count stays at 2 and there is only one call. In the third
    // the pieces were sent before the engine failed, so they count, and the engine's error is
    // kept.
    const std::vector<Case> cases = {
        {"fallback succeeds", 0.5, std::nullopt, "<p>UNO <b>DOS</b> TRES.</p><p>CUATRO</p>", 2 + 3,
         TranslationOutcome(Texts{"UNO DOS TRES.", "CUATRO"}, "installed", std::nullopt, false,
                            750),
         2},
        {"no time left for the fallback", 3.5, std::nullopt, std::nullopt, 2,
         TranslationOutcome(std::nullopt, "unknown", "timeout", true, 3500), 1},
        {"fallback fails", 0.5, failed, std::nullopt, 2 + 3,
         TranslationOutcome(std::nullopt, "installed", "engine failed", false, 750), 2},
    };
    for (const Case& c : cases) {
        ScriptedTranslator translator;
        translator.answer = [&](const Texts& texts) {
            const bool first = translator.calls.size() == 1;
            // Moving the clock inside the answer makes the call itself seem to take that long.
            clock_->advance(first ? c.firstSeconds : 0.25);
            if (!first && c.secondAnswer) return *c.secondAnswer;
            Texts out;
            // The first answer loses the markers of the bold sentence.
            for (const auto& text : texts)
                out.push_back(shout(first ? withoutMarkers(text) : text));
            return TranslationOutcome(out, "installed", std::nullopt, false, 1);
        };
        const Result result = translate(html_, "es", "en", 3.0, translator, std::nullopt, *clock_);
        EXPECT_EQ(result.html, c.html) << c.name;
        EXPECT_EQ(result.segmentCount, c.segmentCount) << c.name;
        EXPECT_EQ(result.characterCount, 19) << c.name;  // what a reader sees
        EXPECT_EQ(result.markerFallbacks, 1) << c.name;
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(translator.calls.size(), c.calls) << c.name;
        if (translator.calls.size() == 2) {
            EXPECT_EQ(translator.calls[1], (Texts{"Uno ", "dos", " tres."})) << c.name;
            // The fallback gets only what is left of the budget: 3.0 - 0.5 = 2.5 seconds.
            EXPECT_DOUBLE_EQ(translator.timeouts[1], 3.0 - c.firstSeconds) << c.name;
        }
    }
}

}  // namespace
}  // namespace tolvane

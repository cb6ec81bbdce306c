// The real engine: Debian's apertium with apertium-eng-spa, as the project's setup installs it.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/apertium_catalogue.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/language_availability.h"
#include "platform/translation/testing/stream_characters.h"
#include "platform/translation/translation_session.h"

namespace tolvane {
namespace {

using Status = LanguageAvailability::Status;

// Gives each test its own service, which is why tests can state exact numbers of started
// pipelines. Members are destroyed in reverse order, so the fixture lets go of the service before
// the temporary home goes; keep home_ declared first.
class ApertiumEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/share/apertium/modes/spa-eng.mode")) {
            // A skip in SetUp() leaves it at once and the test body does not run, so service_ is
            // still null only in tests that never use it.
            GTEST_SKIP() << "apertium-eng-spa is not installed";
        }
        service_ = std::make_shared<ApertiumTranslationService>();
    }

    // Sends the texts as one batch through a new session and returns the translations in the order
    // of the responses. The session ends with the call while the service stays, so pipelines
    // started by one call can serve the next.
    std::vector<std::string> translate(const std::string& source, const std::string& target,
                                       const std::vector<std::string>& texts) {
        TranslationSession session(source, target, TranslationSession::Strategy::lowLatency,
                                   service_);
        std::vector<TranslationSession::Request> requests;
        for (size_t i = 0; i < texts.size(); ++i) requests.push_back({texts[i], std::to_string(i)});
        auto result = session.translations(requests);
        // The ASSERT macros need a function returning void, so a failure is only recorded here and
        // the function still returns what it has. Callers therefore assert the number of answers
        // before they index them.
        EXPECT_TRUE(result.succeeded()) << result.error.value_or("");
        std::vector<std::string> out;
        for (const auto& response : result.responses) out.push_back(response.targetText);
        return out;
    }

    test_support::TemporaryHome home_;
    std::shared_ptr<ApertiumTranslationService> service_;
};

TEST_F(ApertiumEngineTest, TheSystemFolderReportsTheInstalledPair) {
    LanguageAvailability availability(std::nullopt, service_);
    EXPECT_EQ(availability.status("es", "en"), Status::installed);
    EXPECT_EQ(availability.status("en", "es"), Status::installed);
    // German has no row in the table, so the pair is unsupported, whatever is installed.
    EXPECT_EQ(availability.status("en", "de"), Status::unsupported);
}

TEST_F(ApertiumEngineTest, TranslatesSpanishToEnglishOneAnswerPerText) {
    auto answers =
        translate("es", "en", {"Hola mundo.", "El perro come manzanas rojas.", "", "   "});
    // The empty and the blank text each keep their place, which makes four answers. For the blank
    // one only the place is checked, not what comes back in it.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_NE(answers[0].find("Hello"), std::string::npos) << answers[0];
    EXPECT_NE(answers[1].find("dog"), std::string::npos) << answers[1];
    EXPECT_NE(answers[1].find("apples"), std::string::npos) << answers[1];
    EXPECT_EQ(answers[2], "");
}

TEST_F(ApertiumEngineTest, InlineMarkersComeBackInPlace) {
    auto answers = translate(
        "es", "en", {"Buenos días, <x1>amigo</x1> mío.", "<x1>Hola</x1> y <x2>adiós</x2>"});
    ASSERT_EQ(answers.size(), 2u);
    const auto& first = answers[0];
    auto open = first.find("<x1>");
    auto close = first.find("</x1>");
    ASSERT_NE(open, std::string::npos) << first;
    ASSERT_NE(close, std::string::npos) << first;
    // For the first sentence only the presence and order of the tags are checked, since the
    // translation may put the words in another order. The second sentence pins <x1> together with
    // its word.
    EXPECT_LT(open, close);
    EXPECT_NE(first.find("Good"), std::string::npos) << first;
    const auto& second = answers[1];
    EXPECT_NE(second.find("<x1>Hello</x1>"), std::string::npos) << second;
    EXPECT_NE(second.find("<x2>"), std::string::npos) << second;
    EXPECT_NE(second.find("</x2>"), std::string::npos) << second;
}

TEST_F(ApertiumEngineTest, ReservedCharactersSurviveTheEngine) {
    auto answers = translate(
        "es", "en",
        {"Escribe a juan@example.com o visita https://example.com/a/b ~ok~ 5*3 {x} ^y$ C:\\tmp"});
    ASSERT_EQ(answers.size(), 1u);
    const auto& text = answers[0];
    // Each piece is searched for by itself, because the words between them are translated and may
    // move. Characters such as "^", "$", "@" and "\" have a meaning in the stream format and would
    // be lost or break the answer if they reached the engine bare.
    for (const char* part : {"juan@example.com", "https://example.com/a/b", "~", "5*3", "{", "}",
                             "^", "$", "C:\\tmp"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing in: " << text;
    }
}

TEST_F(ApertiumEngineTest, ALongBatchStaysInStep) {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back("Tengo " + std::to_string(100 + i) + " perros y un gato.");
    auto answers = translate("es", "en", texts);
    ASSERT_EQ(answers.size(), texts.size());
    // The numbers 100 to 139 tell the texts apart: answer i must hold 100 + i, so a shift by a
    // single place shows at once.
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_NE(answers[i].find(std::to_string(100 + i)), std::string::npos) << answers[i];
        EXPECT_NE(answers[i].find("dogs"), std::string::npos) << answers[i];
    }
    // A pipeline restarted in the middle of the batch could still give right answers; the count
    // shows it.
    EXPECT_EQ(service_->pipelinesStarted(), 1u);
}

TEST_F(ApertiumEngineTest, TranslatesEnglishToSpanish) {
    auto answers = translate("en", "es", {"The dog eats red apples.", "Good morning, my friend."});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].find("perro"), std::string::npos) << answers[0];
    EXPECT_NE(answers[1].find("amigo"), std::string::npos) << answers[1];
}

// A word in angle brackets is the sender's: it comes back translated or as written, brackets
// and marks around it included; only the engine's own tags are taken out.
TEST_F(ApertiumEngineTest, WordsInAngleBracketsComeBackTranslatedOrAsWritten) {
    struct Case {
        std::string text;
        std::vector<std::string> kept;
    };
    // A known word is translated inside its brackets, as <nombre> to <name>, while an unknown one
    // and text that looks like a tag, such as <prn>, come back as written. Addresses keep both
    // their brackets and their spelling.
    const std::vector<Case> cases = {
        {"Escribe tu <nombre> y tu <direcci\xC3\xB3n> en el formulario.",
         {"<name>", "<direction>", "form"}},
        {"<<Importante>> y <<Xqzvw>>", {"<<Important>>", "<<Xqzvw>>"}},
        {"Mira #<perro> y @<perro> aqu\xC3\xAD.", {"#<dog>", "@<dog>"}},
        {"usa <prn> y <n><sg> hoy", {"<prn>", "<n><sg>"}},
        {"Escribe a <juan@casa.es> o visita <https://www.casa.es/a/b>.",
         {"<juan@casa.es>", "<https://www.casa.es/a/b>"}},
    };
    std::vector<std::string> texts;
    for (const auto& c : cases) texts.push_back(c.text);
    const auto answers = translate("es", "en", texts);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const auto& part : cases[i].kept) {
            EXPECT_NE(answers[i].find(part), std::string::npos) << part << " in " << answers[i];
        }
        // An empty "<>" would be a pair of the sender's brackets that lost the word between them.
        EXPECT_EQ(answers[i].find("<>"), std::string::npos) << answers[i];
    }
}

// Routes through Spanish: French and Italian into English, as Debian's packages allow.
class ApertiumRouteEngineTest : public ApertiumEngineTest {
  protected:
    void SetUp() override {
        ApertiumEngineTest::SetUp();
        // A skip in the base class only returns from the base SetUp(). Without this check the loop
        // below would go on for a test that is already skipped.
        if (IsSkipped()) return;
        for (const char* mode : {"fr-es", "ita-spa"}) {
            if (!std::filesystem::exists(std::string("/usr/share/apertium/modes/") + mode +
                                         ".mode")) {
                GTEST_SKIP() << mode << " is not installed";
            }
        }
    }
};

TEST_F(ApertiumRouteEngineTest, FrenchAndItalianReachEnglishWithTheirMarkersInPlace) {
    LanguageAvailability availability(std::nullopt, service_);
    EXPECT_EQ(availability.status("fr", "en"), Status::installed);
    EXPECT_EQ(availability.status("it", "en"), Status::installed);
    // Two views of one fact: a route whose status is installed must have no package left to
    // install.
    EXPECT_TRUE(service_->missingPackages("fr", "en").empty());

    auto french =
        translate("fr", "en",
                  {"Bonjour Marie, merci pour ton message.",
                   "La <x1>bibliothèque</x1> ouvre le <x2>samedi</x2>.", "Xqzvw Tolvane."});
    ASSERT_EQ(french.size(), 3u);
    EXPECT_NE(french[0].find("thank you for your message"), std::string::npos) << french[0];
    EXPECT_NE(french[1].find("<x1>library</x1>"), std::string::npos) << french[1];
    EXPECT_NE(french[1].find("<x2>Saturday</x2>"), std::string::npos) << french[1];
    // Words neither leg knows come through as they were, unmarked.
    EXPECT_EQ(french[2], "Xqzvw Tolvane.");

    auto italian = translate(
        "it", "en", {"Grazie per il tuo messaggio.", "Nuovi <x1>libri</x1> nella biblioteca."});
    ASSERT_EQ(italian.size(), 2u);
    EXPECT_NE(italian[0].find("your message"), std::string::npos) << italian[0];
    EXPECT_NE(italian[1].find("<x1>books</x1>"), std::string::npos) << italian[1];
    EXPECT_NE(italian[1].find("library"), std::string::npos) << italian[1];
    // fr-es, ita-spa and spa-eng: the Spanish leg's pipeline served both routes.
    EXPECT_EQ(service_->pipelinesStarted(), 3u);
}

// A leg that cannot place a pair's words gives the pair back empty; a later leg may then put a
// word into it that never belonged there. Such a pair never reaches the caller, and neither do
// the analysis tags a leg leaves where it could not form a word.
TEST_F(ApertiumRouteEngineTest, NoLegLeavesAnEmptiedPairOrAnAnalysisTag) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fr",
         "Je <x1>voudrais</x1> savoir si tu es <x2>disponible</x2> demain. Merci de "
         "<x3>me</x3> <x4>le</x4> <x5>dire</x5>."},
        {"fr", "Il y a <x1>un probl\xC3\xA8me</x1>. Vas-y !"},
        {"it", "Me <x1>ne</x1> vado <x2>domani</x2>. <x3>Ce</x3> <x4>l'ho</x4> fatta."},
    };
    for (const auto& [source, text] : cases) {
        const auto answers = translate(source, "en", {text});
        ASSERT_EQ(answers.size(), 1u);
        const std::string& answer = answers[0];
        EXPECT_EQ(answer.find("<prn>"), std::string::npos) << answer;
        // None of the inputs holds a "#", so one in an answer can only be the mark the engine puts
        // before a word it could not form.
        EXPECT_EQ(answer.find("#"), std::string::npos) << answer;
        for (int id = 1; id <= 5; ++id) {
            const std::string open = "<x" + std::to_string(id) + ">";
            const std::string close = "</x" + std::to_string(id) + ">";
            const auto at = answer.find(open);
            // A missing pair is accepted, since an emptied one is dropped. Once the opening tag is
            // there, the closing tag must follow it with something other than spaces between them.
            if (at == std::string::npos) continue;
            const auto end = answer.find(close, at);
            ASSERT_NE(end, std::string::npos) << answer;
            // The length is what lies between the tags. For "<x1>ab</x1>" at position 0 the
            // opening tag has 4 characters and the closing one starts at 6, so 6 - 0 - 4 = 2
            // characters are taken from position 4.
            const std::string inside = answer.substr(at + open.size(), end - at - open.size());
            // find_first_not_of() gives npos for an empty string as well as for one made of
            // spaces, so one check covers both.
            EXPECT_NE(inside.find_first_not_of(' '), std::string::npos)
                << open << " came back empty in " << answer;
        }
    }
    const auto vasY = translate("fr", "en", {"Vas-y !"});
    ASSERT_EQ(vasY.size(), 1u);
    // The text was sent without markers or brackets, so any "<" in the answer comes from the
    // engine.
    EXPECT_EQ(vasY[0].find('<'), std::string::npos) << vasY[0];
    // Through both legs the engine's tag goes and the sender's brackets stay.
    const auto bracketed = translate("fr", "en",
                                     {"Vas-y ! \xC3\x89"
                                      "cris ton <nom> ici."});
    ASSERT_EQ(bracketed.size(), 1u);
    EXPECT_NE(bracketed[0].find("<name>"), std::string::npos) << bracketed[0];
    // Searched for without its brackets, so that an escaped tag or one written as "<*prn>" is
    // found too.
    EXPECT_EQ(bracketed[0].find("prn"), std::string::npos) << bracketed[0];
}

// The Serbo-Croatian direction reads Latin script: Serbian written in Cyrillic is transliterated
// before it, so it is translated instead of coming back as it was.
TEST_F(ApertiumEngineTest, SerbianInCyrillicIsTranslatedThroughTheLatinSpelling) {
    // The fixture checks only for Spanish into English, so this test looks for its own mode file.
    if (!std::filesystem::exists("/usr/share/apertium/modes/hbs-eng.mode")) {
        GTEST_SKIP() << "apertium-hbs-eng is not installed";
    }
    const auto answers =
        translate("sr", "en",
                  {"\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBE, \xD1\x85\xD0\xB2\xD0\xB0"
                   "\xD0\xBB\xD0\xB0 \xD0\xBD\xD0\xB0 \xD0\xBF\xD0\xBE\xD1\x80\xD1\x83\xD1\x86"
                   "\xD0\xB8. \xD0\x92\xD0\xB8\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xBE \xD1\x81\xD0\xB5 "
                   "<x1>\xD1\x81\xD1\x83\xD1\x82\xD1\x80\xD0\xB0</x1>.",
                   "Hvala na poruci. Vidimo se sutra."});
    ASSERT_EQ(answers.size(), 2u);
    for (const std::string& answer : answers) {
        EXPECT_NE(answer.find("tomorrow"), std::string::npos) << answer;
        // Leaves out the first letter so that both "Thanks" and "thanks" match.
        EXPECT_NE(answer.find("hanks"), std::string::npos) << answer;
        // 0xD0 and 0xD1 are the UTF-8 lead bytes of U+0400 to U+047F, which holds the Serbian
        // letters. Neither value can occur inside another character in valid UTF-8, so a plain
        // byte search is enough.
        EXPECT_EQ(answer.find("\xD0"), std::string::npos) << answer;  // no Cyrillic left
        EXPECT_EQ(answer.find("\xD1"), std::string::npos) << answer;
    }
    // The marker has to survive the change of script as well and still enclose its own word.
    EXPECT_NE(answers[0].find("<x1>tomorrow</x1>"), std::string::npos) << answers[0];
}

// Returns the text in NFD, where an accented letter becomes the letter and a combining mark:
// U+00E9, bytes C3 A9, turns into "e" and U+0301, bytes 65 CC 81. The normalizer is a shared
// instance that ICU owns and must not be deleted.
std::string decomposed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString decomposedText = nfd->normalize(icu::UnicodeString::fromUTF8(text), status);
    std::string out;
    decomposedText.toUTF8String(out);
    return out;
}

// Real-engine cases, one per route shape: direct from Serbo-Croatian and from Spanish, and
// French through Spanish.
struct RouteCase {
    std::string source;
    // The mode of each leg in the order they run; the case is used only when all of them are
    // installed.
    std::vector<std::string> modes;
    std::string text;
    std::vector<std::string> kept;  // what must come back exactly
    std::string translatedWord;     // a word of the translation around them
};

const std::vector<RouteCase>& routeCases() {
    // Built on the first call and kept, so the returned reference stays valid. The literals are
    // split after some escapes because \x takes in every hex digit that follows: without the
    // break, the "e" of "elim" would be read as part of "\xBD".
    static const std::vector<RouteCase> cases = {
        {"sh",
         {"hbs-eng"},
         "Pi\xC5\xA1i na prodaja@kuca.hr ili posjeti https://www.kuca.hr/kuca/velika/vrata.html, "
         "a ra\xC4\x8Dun je u /home/ivan/kuca/racun.pdf. \xC5\xBD"
         "elim ti ugodan dan, "
         "ivan.horvat@primjer.hr.",
         {"prodaja@kuca.hr", "https://www.kuca.hr/kuca/velika/vrata.html",
          "/home/ivan/kuca/racun.pdf", "ivan.horvat@primjer.hr"},
         "Write"},
        {"es",
         {"spa-eng"},
         "Hola Juan, quer\xC3\xAD"
         "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
         "ana. El "
         "informe est\xC3\xA1 en /home/juan/casa/informe.pdf y en www.casa.es/casa/informe.html; "
         "escr\xC3\xAD"
         "beme a ivan.horvat@primjer.hr.",
         {"/home/juan/casa/informe.pdf", "www.casa.es/casa/informe.html", "ivan.horvat@primjer.hr"},
         "Hello"},
        {"fr",
         {"fr-es", "spa-eng"},
         "Bonjour Marie, le fichier est dans ~/Documents/maison/rapport.pdf et sur "
         "https://www.maison.fr/grande/porte.html. \xC3\x89"
         "cris \xC3\xA0 "
         "vente@maison.fr, s'il te pla\xC3\xAEt.",
         {"~/Documents/maison/rapport.pdf", "https://www.maison.fr/grande/porte.html",
          "vente@maison.fr"},
         "Good morning"},
    };
    return cases;
}

// A route needs all its legs, so one missing mode file rules the case out.
bool routeInstalled(const RouteCase& c) {
    for (const auto& mode : c.modes) {
        if (!std::filesystem::exists("/usr/share/apertium/modes/" + mode + ".mode")) return false;
    }
    return true;
}

// Text pasted from some systems arrives decomposed ("i" and a combining acute): it is translated
// as the composed text is, on every leg of every route.
TEST_F(ApertiumEngineTest, DecomposedAccentsTranslateAsComposedOnes) {
    size_t ran = 0;
    for (const RouteCase& c : routeCases()) {
        // A route that is not installed is passed over, not failed. The counter lets the test end
        // as skipped when nothing was compared.
        if (!routeInstalled(c)) continue;
        ++ran;
        const std::string nfd = decomposed(c.text);
        // Makes sure the text has accents to take apart; otherwise the test would compare a text
        // with itself.
        ASSERT_NE(nfd, c.text);
        const auto answers = translate(c.source, "en", {c.text, nfd});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1], answers[0]) << c.source;
        // 0xCC is the UTF-8 lead byte of U+0300 to U+033F, where the common combining accents are.
        EXPECT_EQ(answers[1].find("\xCC"), std::string::npos) << answers[1];  // no combining mark
    }
    if (ran == 0) GTEST_SKIP() << "no route of the cases is installed";
}

// E-mail addresses, web addresses and file paths inside a sentence come back as they were, on
// every leg, while the words around them are translated.
TEST_F(ApertiumEngineTest, AddressesLinksAndPathsInProseComeBackAsTheyWere) {
    size_t ran = 0;
    for (const RouteCase& c : routeCases()) {
        if (!routeInstalled(c)) continue;
        ++ran;
        const auto answers = translate(c.source, "en", {c.text});
        ASSERT_EQ(answers.size(), 1u);
        for (const std::string& kept : c.kept) {
            EXPECT_NE(answers[0].find(kept), std::string::npos)
                << kept << " missing in: " << answers[0];
        }
        // An answer that is simply the untouched source would keep every address too, so one
        // translated word is required as well.
        EXPECT_NE(answers[0].find(c.translatedWord), std::string::npos) << answers[0];
    }
    if (ran == 0) GTEST_SKIP() << "no route of the cases is installed";
}

// Spanish and Catalan through English, with the English packs and without apertium-spa-cat.
TEST_F(ApertiumEngineTest, SpanishAndCatalanGoThroughEnglishWhenOnlyItsPacksAreInstalled) {
    // spa-eng is not in this list because SetUp() already asked for it. Spanish to Catalan then
    // runs spa-eng and eng-cat, Catalan to Spanish cat-eng and eng-spa.
    for (const char* mode : {"eng-cat", "cat-eng", "eng-spa"}) {
        if (!std::filesystem::exists(std::string("/usr/share/apertium/modes/") + mode + ".mode"))
            GTEST_SKIP() << mode << " is not installed";
    }
    if (std::filesystem::exists("/usr/share/apertium/modes/spa-cat.mode"))
        GTEST_SKIP() << "apertium-spa-cat is installed: the direct pair is the way";
    LanguageAvailability availability(std::nullopt, service_);
    EXPECT_EQ(availability.status("es", "ca"), Status::installed);
    EXPECT_EQ(availability.status("ca", "es"), Status::installed);
    // A complete way of two legs is enough: the absent direct package is not reported as missing,
    // although the direct pair would be preferred if it were there.
    EXPECT_TRUE(service_->missingPackages("es", "ca").empty());
    EXPECT_EQ(service_->missingLanguage("ca", "es"), std::nullopt);

    auto catalan = translate("es", "ca", {"El perro come manzanas rojas."});
    ASSERT_EQ(catalan.size(), 1u);
    // "gos" and, below, "perro" are the words for dog in the target languages. They show that the
    // second leg ran, since an answer left in English would have neither.
    EXPECT_NE(catalan[0].find("gos"), std::string::npos) << catalan[0];
    auto spanish = translate("ca", "es", {"El gos menja pomes vermelles."});
    ASSERT_EQ(spanish.size(), 1u);
    EXPECT_NE(spanish[0].find("perro"), std::string::npos) << spanish[0];
}

TEST_F(ApertiumEngineTest, EveryInstalledDirectionOfTheTableCanBeStarted) {
    size_t installed = 0;
    for (const auto& row : ApertiumCatalogue::pairs()) {
        // Tests whatever this machine has, so the number of rows covered differs from one to
        // another. For each mode file found, the service must be able to give the stages and the
        // availability must say installed.
        if (!std::filesystem::exists("/usr/share/apertium/modes/" + row.mode + ".mode")) continue;
        ++installed;
        std::string error;
        EXPECT_TRUE(service_->pipelineStages(row, &error)) << row.mode << ": " << error;
        EXPECT_EQ(LanguageAvailability(std::nullopt, service_).status(row.source, row.target),
                  Status::installed)
            << row.mode;
    }
    // The package that SetUp() requires has both spa-eng and eng-spa, so fewer than two means the
    // loop missed rows.
    EXPECT_GE(installed, 2u);
}

// The dictionary of the way's first leg: Spanish for Spanish, French (fr-es) for French into
// English. A first name that is a common word too has both readings; a sign-off has none of a name.
TEST_F(ApertiumEngineTest, TheAnalyserOfTheFirstLegReadsNamesAndSignOffs) {
    using WordClass = WordReading::WordClass;
    // With plural set, the class and the plural must be in the same reading: a singular noun
    // beside a plural verb does not count as a plural noun. Left false, it accepts either number
    // and does not ask for a singular.
    const auto has = [](const AnalysedWord& word, WordClass wordClass, bool plural = false) {
        for (const auto& reading : word.readings) {
            if (reading.wordClass == wordClass && (!plural || reading.plural)) return true;
        }
        return false;
    };
    auto spanish =
        service_->analyse("es", "en", {"Mar", "Saludos, Atentamente", "Xyzzyq"}, nullptr);
    ASSERT_TRUE(spanish);
    ASSERT_EQ(spanish->size(), 3u);
    // The first index is the text and the second the word in it, so one analysis comes back for
    // each text in the order sent.
    ASSERT_EQ((*spanish)[0].size(), 1u);
    EXPECT_TRUE(has((*spanish)[0][0], WordClass::properNoun));
    EXPECT_TRUE(has((*spanish)[0][0], WordClass::noun));
    ASSERT_EQ((*spanish)[1].size(), 3u);  // "Saludos", ",", "Atentamente"
    EXPECT_TRUE(has((*spanish)[1][0], WordClass::noun, true));
    EXPECT_FALSE(has((*spanish)[1][0], WordClass::properNoun));
    EXPECT_TRUE(has((*spanish)[1][2], WordClass::adverb));
    // An unknown word keeps its entry with no readings, which tells it apart from a text without
    // words.
    EXPECT_EQ((*spanish)[2], (TextAnalysis{{"Xyzzyq", {}}}));
    // "Rosa" was not in the batch above, so it needs a real analysis; an unchanged count shows
    // that no new process was started for it.
    const size_t started = service_->pipelinesStarted();
    EXPECT_TRUE(service_->analyse("es", "en", {"Rosa"}, nullptr));
    EXPECT_EQ(service_->pipelinesStarted(), started);  // the warm analyser answered

    // Returns instead of skipping, as the Spanish half has already been checked and a skip would
    // report the whole test as not run.
    if (!std::filesystem::exists("/usr/share/apertium/modes/fr-es.mode")) return;
    auto french = service_->analyse("fr", "en", {"Pierre", "Cordialement"}, nullptr);
    ASSERT_TRUE(french);
    ASSERT_EQ(french->size(), 2u);
    // at() throws when the text gave no word, where [0] would read past the end.
    EXPECT_TRUE(has((*french)[0].at(0), WordClass::properNoun));
    EXPECT_TRUE(has((*french)[1].at(0), WordClass::adverb));
    EXPECT_FALSE(has((*french)[1].at(0), WordClass::properNoun));
}

// A line of each language whose closing lines are read, with a finite verb before its number,
// cut where a character goes in its middle.
struct NoteLine {
    std::string source;
    std::vector<std::string> modes;
    // The whole line is head, a space and tail; the "middle" placement sets the character between
    // the two with a space on each side.
    std::string head, tail;
    std::string verb;  // the source word that must not come back
};

const std::vector<NoteLine>& noteLines() {
    // Spanish and Catalan reach English in one leg, the other three through Spanish in two, so the
    // characters are tried on both kinds of way.
    static const std::vector<NoteLine> lines = {
        {"es", {"spa-eng"}, "PD: te llamo", "el lunes 12", "llamo"},
        {"pt", {"pt-es", "spa-eng"}, "PS: ligo-te", "amanh\u00e3 \u00e0s 10", "ligo"},
        {"fr", {"fr-es", "spa-eng"}, "PS : je te rappelle", "lundi 12", "rappelle"},
        {"it", {"ita-spa", "spa-eng"}, "PS: ti chiamo", "luned\u00ec 12", "chiamo"},
        {"ca", {"cat-eng"}, "PD: et truco", "dilluns 12", "truco"},
    };
    return lines;
}

// Every character of the stream format, alone, at the end of a line, in its middle and doubled,
// in one batch per way into English: each text is answered in its turn, its words translated and
// its characters kept, and the analyser of the way's first leg reads every one of them. An
// escaped "^" with no word after it once held a chunk's end back from a stage, so its answer
// never came.
TEST_F(ApertiumEngineTest, EveryCharacterOfTheStreamFormatIsAnsweredTranslatedAndKept) {
    size_t ran = 0;
    for (const NoteLine& line : noteLines()) {
        if (!std::all_of(line.modes.begin(), line.modes.end(), [](const std::string& mode) {
                return std::filesystem::exists("/usr/share/apertium/modes/" + mode + ".mode");
            })) {
            continue;
        }
        ++ran;
        // Fifteen characters in four placements make 60 texts for each language. They travel in
        // one batch, so a character that holds back or swallows an answer also disturbs the texts
        // after it.
        const auto placed = tolvane::testing::placedStreamCharacters(line.head, line.tail);
        std::vector<std::string> texts;
        for (const auto& p : placed) texts.push_back(p.text);

        const auto readings = service_->analyse(line.source, "en", texts, nullptr);
        ASSERT_TRUE(readings) << line.source;
        ASSERT_EQ(readings->size(), texts.size()) << line.source;
        for (size_t i = 0; i < texts.size(); ++i) {
            // A character standing alone has no verb beside it; for those texts the equal sizes
            // above are the only check on the analysis.
            if (placed[i].placement == "alone") continue;
            EXPECT_TRUE(std::any_of((*readings)[i].begin(), (*readings)[i].end(),
                                    [&](const AnalysedWord& word) {
                                        // Searches within the written word because the verb can be
                                        // part of a longer one: "ligo" is found in "ligo-te". A
                                        // word without readings does not count, as the dictionary
                                        // did not know it.
                                        return word.written.find(line.verb) != std::string::npos &&
                                               !word.readings.empty();
                                    }))
                << line.source << " does not read " << line.verb << " in: " << texts[i];
        }

        // Uses the session directly and not translate(), so that a failure ends the test and names
        // the language.
        TranslationSession session(line.source, "en", TranslationSession::Strategy::lowLatency,
                                   service_);
        std::vector<TranslationSession::Request> requests;
        for (size_t i = 0; i < texts.size(); ++i) requests.push_back({texts[i], std::to_string(i)});
        const auto result = session.translations(requests);
        ASSERT_TRUE(result.succeeded()) << line.source << ": " << result.error.value_or("");
        ASSERT_EQ(result.responses.size(), texts.size()) << line.source;
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string& answer = result.responses[i].targetText;
            const char c = placed[i].character;
            // Counts are compared, not positions, since translation moves words. Equality catches
            // a lost character and also an added one, such as a "*" or "#" the engine writes
            // itself: a line ending in "##" has to come back with exactly two.
            EXPECT_EQ(std::count(answer.begin(), answer.end(), c),
                      std::count(texts[i].begin(), texts[i].end(), c))
                << line.source << " " << placed[i].placement << " '" << c << "': " << texts[i]
                << " -> " << answer;
            if (placed[i].placement == "alone") continue;
            // The source verb still standing in the answer means that the character kept the line
            // from being translated.
            EXPECT_EQ(answer.find(line.verb), std::string::npos)
                << line.source << " not translated: " << texts[i] << " -> " << answer;
        }
    }
    if (ran == 0) GTEST_SKIP() << "no way of the cases is installed";
}

// Encodes one code point, noncharacters included. The macro does no checking, so c has to be a
// code point of at most 0x10FFFF, for which the buffer is long enough. It writes no terminator,
// hence the explicit length; U+FFFF gives the three bytes EF BF BF.
std::string utf8(char32_t c) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    return std::string(bytes, static_cast<std::size_t>(length));
}

TEST_F(ApertiumEngineTest, NoncharactersNeverCutATextShort) {
    std::string everyNoncharacter;
    // Unicode has 66 noncharacters: the 32 from U+FDD0 to U+FDEF here, and the last two of each of
    // the 17 planes below.
    for (char32_t c = 0xFDD0; c <= 0xFDEF; ++c) everyNoncharacter += utf8(c) + " ";
    for (char32_t plane = 0; plane <= 0x10; ++plane) {
        // Plane 0 gives U+FFFE and U+FFFF, plane 1 gives U+1FFFE and U+1FFFF, and so on up to
        // U+10FFFF.
        everyNoncharacter += utf8(plane * 0x10000 + 0xFFFE) + utf8(plane * 0x10000 + 0xFFFF) + " ";
    }
    const std::string ffff = utf8(0xFFFF);
    // Each text has a number of its own, 111 to 555, that shows which answer belongs to it. The
    // last has no special character and shows that the batch is still in step. The NUL is built
    // with an explicit length, because a string made from the bare literal would be empty.
    const std::vector<std::string> texts = {
        "El perro " + ffff + " come 111 manzanas rojas.",
        ffff + ffff + "Hola " + ffff + " mundo 222." + ffff,
        "Tengo " + everyNoncharacter + " 333 perros.",
        // What a malformed UTF-7 part decodes to ("+//8-" and "+AAA-"): U+FFFF and NUL.
        "Buenos d\xC3\xAD"
        "as " +
            ffff + std::string("\0", 1) + ffff + " amigo 444.",
        "Adi\xC3\xB3s 555.",
    };
    auto answers = translate("es", "en", texts);
    ASSERT_EQ(answers.size(), texts.size());
    const std::vector<std::vector<std::string>> expected = {{"dog", "111", "red apples"},
                                                            {"Hello", "World", "222"},
                                                            {"333", "dogs"},
                                                            {"Good morning", "Fellow", "444"},
                                                            {"555"}};
    for (size_t i = 0; i < texts.size(); ++i) {
        for (const auto& part : expected[i]) {
            EXPECT_NE(answers[i].find(part), std::string::npos) << part << " in " << answers[i];
        }
    }
    EXPECT_NE(answers[0].find("\xEF\xBF\xBD"), std::string::npos) << answers[0];
    EXPECT_EQ(service_->pipelinesStarted(), 1u);  // the pipeline never fell out of step
}

}  // namespace
}  // namespace tolvane

// A short e-mail through the real engine (Debian's apertium with apertium-eng-spa), the way the
// pipeline runs it: the plain-text translator over the service bridge, with the shared service.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "extension/language/translators/plain_text_translator.h"
#include "extension/language/translators/service_text_translator.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/stream_characters.h"
#include "platform/translation/translation_service.h"

namespace tolvane {
namespace {

class PlainTextApertiumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/share/apertium/modes/spa-eng.mode")) {
            GTEST_SKIP() << "apertium-eng-spa is not installed";
        }
        TranslationService::setShared(std::make_shared<ApertiumTranslationService>());
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    test_support::TemporaryHome home_;
    ServiceTextTranslator translator_{TranslationService::shared(), Clock::shared()};
};

TEST_F(PlainTextApertiumTest, TranslatesASpanishEmailIntoEnglish) {
    const std::string email =
        "Hola Ana,\r\n"
        "\r\n"
        "Gracias por tu mensaje. Mañana tengo una reunión con el equipo\r\n"
        "a las diez de la mañana.\r\n"
        "\r\n"
        "- Enviar el informe\r\n"
        "- Revisar el presupuesto\r\n"
        "\r\n"
        "Un saludo,\r\n"
        "Carlos\r\n"
        "--\r\n"
        "https://ejemplo.com\r\n"
        "\r\n"
        "From: Ana <ana@ejemplo.com>\r\n"
        "> Hola Carlos, ¿puedes venir?\r\n";
    auto result = PlainTextTranslator::translate(email, "es", "en", 30.0, translator_, 20000);
    ASSERT_TRUE(result.text) << result.outcome.error.value_or("");
    const std::string& text = *result.text;
    EXPECT_EQ(result.outcome.pairStatus, "installed");
    EXPECT_EQ(result.paragraphCount, 5);  // "Un saludo," alone: "Carlos" stays as written
    EXPECT_EQ(text.rfind("Hello Ana,\r\n\r\n", 0), 0u) << text;
    EXPECT_TRUE(has(text, "meeting")) << text;
    EXPECT_TRUE(has(text, "\r\n- Send the report\r\n")) << text;
    EXPECT_TRUE(has(text, "\r\nCarlos\r\n--\r\nhttps://ejemplo.com\r\n\r\n")) << text;
    // The reply tail is kept as it was, in Spanish.
    EXPECT_TRUE(has(text, "\r\nFrom: Ana <ana@ejemplo.com>\r\n> Hola Carlos, ¿puedes venir?\r\n"))
        << text;
    EXPECT_FALSE(has(text, "Gracias")) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(PlainTextApertiumTest, TranslatesAnEnglishEmailIntoSpanish) {
    const std::string email =
        "Hi Carlos,\n"
        "\n"
        "Thank you for your message. Tomorrow I have a meeting\n"
        "    with the team at ten in the morning.\n"
        "\n"
        "1. Send the report\n"
        "\n"
        "-- \n"
        "Ana\n";
    auto result =
        PlainTextTranslator::translate(email, "en", "es", 30.0, translator_, std::nullopt);
    ASSERT_TRUE(result.text) << result.outcome.error.value_or("");
    const std::string& text = *result.text;
    EXPECT_EQ(result.paragraphCount, 3);  // the signature after "-- " stays as written
    EXPECT_EQ(text.rfind("Hola Carlos,\n\n", 0), 0u) << text;
    EXPECT_TRUE(has(text, "reunión")) << text;
    EXPECT_TRUE(has(text, "equipo")) << text;
    EXPECT_TRUE(has(text, "\n1. Enviar el informe\n")) << text;
    EXPECT_TRUE(has(text, "\n-- \nAna\n")) << text;
}

// Text pasted from some systems arrives decomposed ("i" and a combining acute). The paragraph is
// translated as the composed text is; the quoted line, which is not translated, keeps its bytes.
TEST_F(PlainTextApertiumTest, DecomposedAccentsAreTranslatedAndUntranslatedLinesKeepTheirBytes) {
    const std::string paragraph =
        "Hola Juan, queri\xCC\x81"
        "a saber si esta\xCC\x81s disponible man\xCC\x83"
        "ana "
        "para una reunio\xCC\x81n con todo el equipo del proyecto.";
    const std::string quoted =
        "> Adio\xCC\x81s, Mari\xCC\x81"
        "a";
    auto result = PlainTextTranslator::translate(paragraph + "\n\n" + quoted + "\n", "es", "en",
                                                 30.0, translator_, std::nullopt);
    ASSERT_TRUE(result.text) << result.outcome.error.value_or("");
    const std::string& text = *result.text;
    EXPECT_TRUE(has(text, "Hello Juan, wanted to know if you are available")) << text;
    EXPECT_TRUE(has(text, "meeting")) << text;
    EXPECT_FALSE(has(text, "queri")) << text;
    EXPECT_FALSE(has(text, "man\xCC\x83")) << text;
    EXPECT_TRUE(has(text, "\n\n" + quoted + "\n")) << text;
}

// Addresses, links and paths inside prose are copied by readers: they come back as written.
TEST_F(PlainTextApertiumTest, AddressesLinksAndPathsInsideProseComeBackAsWritten) {
    struct Case {
        std::string source, mode, email;
        std::vector<std::string> kept;
        std::string translated;
    };
    const std::vector<Case> cases = {
        {"sh",
         "hbs-eng",
         "Pozdrav,\n\npi\xC5\xA1i na prodaja@kuca.hr ili posjeti "
         "https://www.kuca.hr/kuca/velika/vrata.html\n",
         {"prodaja@kuca.hr", "https://www.kuca.hr/kuca/velika/vrata.html"},
         "write"},
        {"es",
         "spa-eng",
         "Hola,\n\nel informe est\xC3\xA1 en /home/juan/casa/informe.pdf; escribe a "
         "ivan.horvat@primjer.hr.\n",
         {"/home/juan/casa/informe.pdf", "ivan.horvat@primjer.hr."},
         "report"},
        // a soft hyphen or zero-width space that breaks a long link is part of it
        {"es",
         "spa-eng",
         "Hola,\n\nmira https://www.casa.es/\xC2\xADpuerta/\xC2\xADgrande.html o escribe a "
         "juan@casa\xE2\x80\x8B.es para el informe.\n",
         {"https://www.casa.es/\xC2\xADpuerta/\xC2\xADgrande.html", "juan@casa\xE2\x80\x8B.es "},
         "report"},
    };
    for (const auto& c : cases) {
        if (!std::filesystem::exists("/usr/share/apertium/modes/" + c.mode + ".mode")) continue;
        auto result = PlainTextTranslator::translate(c.email, c.source, "en", 30.0, translator_,
                                                     std::nullopt);
        ASSERT_TRUE(result.text) << c.source << ": " << result.outcome.error.value_or("");
        for (const auto& kept : c.kept) EXPECT_TRUE(has(*result.text, kept)) << *result.text;
        EXPECT_TRUE(has(*result.text, c.translated)) << *result.text;
    }
}

// A word in angle brackets is part of what the sender wrote: it comes back translated, with its
// brackets and the marks around it.
TEST_F(PlainTextApertiumTest, WordsInAngleBracketsAreNeverDropped) {
    const std::string email =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
        "ana para "
        "una reuni\xC3\xB3n con todo el equipo del proyecto. Escribe tu <nombre> y tu "
        "<direcci\xC3\xB3n> en el formulario. <<Importante>> #<casa>\n";
    auto result =
        PlainTextTranslator::translate(email, "es", "en", 30.0, translator_, std::nullopt);
    ASSERT_TRUE(result.text) << result.outcome.error.value_or("");
    const std::string& text = *result.text;
    for (const char* part : {"your <name> and your <direction> in the form", "<<Important>>"}) {
        EXPECT_TRUE(has(text, part)) << part << " in " << text;
    }
    const size_t mark = text.find("#<");
    ASSERT_NE(mark, std::string::npos) << text;
    EXPECT_NE(text[mark + 2], '>') << text;
}

// Closing lines that end a sentence are prose, a capitalised name before the stop included;
// names, titles, companies, streets and towns stay as written, each on its own line, though the
// engine knows many of them as common words ("Porto" as "I carry", "Iglesias" as "Churches").
TEST_F(PlainTextApertiumTest, ClosingLinesThatAreProseAreTranslatedAndNamesKept) {
    struct Case {
        std::string closing;
        std::vector<std::string> english, kept, gone;
    };
    std::vector<Case> cases = {
        {"Un saludo.\nGracias.\n", {"\nA greeting.\nThank you.\n"}, {}, {"Gracias", "saludo"}},
        {"Un saludo,\nMarta G\xC3\xB3mez\nDirectora\nCalle Mayor 5\nSevilla\n",
         {},
         {"\nMarta G\xC3\xB3mez\nDirectora\nCalle Mayor 5\nSevilla\n"},
         {"Un saludo"}},
        {"Saludos,\nRosa\nEstudio de Arquitectura Solana\n",
         {},
         {"\nRosa\nEstudio de Arquitectura Solana\n"},
         {"Saludos"}},
        {"Gracias, Ana.\nMarta\n", {"\nThank you, Ana.\nMarta\n"}, {}, {"Gracias"}},
        {"Feliz A\xC3\xB1o.\nMarta\n", {"\nHappy Year.\nMarta\n"}, {}, {"Feliz"}},
        {"Buen D\u00eda.\nMarta\n", {"\nGood Day.\nMarta\n"}, {}, {"Buen"}},
        {"Hasta Pronto, Eva.\nMarta\n", {", Eva.\nMarta\n"}, {}, {"Hasta", "Pronto"}},
        {"Saludos,\nIrene\nSolana Arquitectos S.L.\nAcme Inc.\nM\xC3\xBCller GmbH.\nP\xC3\xA9rez "
         "Jr.\n",
         {},
         {"\nIrene\nSolana Arquitectos S.L.\nAcme Inc.\nM\xC3\xBCller GmbH.\nP\xC3\xA9rez Jr.\n"},
         {"Saludos"}},
        // A first name above an address, where a sign-off might stand.
        {"Mar\nCalle Mayor 5\nSevilla\n", {}, {"\n\nMar\nCalle Mayor 5\nSevilla\n"}, {}},
    };
    // Each under a name and under an address.
    for (const std::string word :
         {"Porto", "Braga", "Faro", "Palma", "Ronda", "Iglesias", "Castillo", "Correos", "Mar"}) {
        for (const std::string above : {"Luc\u00eda\n", "Luc\u00eda Ruiz\nCalle Real 3\n"}) {
            cases.push_back({"Un saludo,\n" + above + word + "\n",
                             {},
                             {"\n" + above + word + "\n"},
                             {"Un saludo"}});
        }
    }
    for (const auto& c : cases) {
        auto result = PlainTextTranslator::translate("Te mando el informe.\n\n" + c.closing, "es",
                                                     "en", 30.0, translator_, std::nullopt);
        ASSERT_TRUE(result.text) << result.outcome.error.value_or("");
        const std::string& text = *result.text;
        EXPECT_TRUE(has(text, "the report.")) << text;
        for (const auto& part : c.english) EXPECT_TRUE(has(text, part)) << part << " in " << text;
        for (const auto& part : c.kept) EXPECT_TRUE(has(text, part)) << part << " in " << text;
        for (const auto& part : c.gone) EXPECT_FALSE(has(text, part)) << part << " in " << text;
    }
}

// "I am sending you the report", in each language whose closing lines are read.
const std::map<std::string, std::string>& reportBodies() {
    static const std::map<std::string, std::string> bodies = {
        {"es", "Te mando el informe."},       {"fr", "Je t'envoie le rapport."},
        {"pt", "Envio-te o relat\u00f3rio."}, {"it", "Ti mando la relazione."},
        {"ca", "T'envio l'informe."},
    };
    return bodies;
}

// A sign-off or thanks is translated with or without its comma, where the engine's dictionary
// reads it as one; names, towns, addresses and telephone lines stay exactly as written, a first
// name that is also a common word included, in every language the way into English starts from.
TEST_F(PlainTextApertiumTest, SignOffsAreTranslatedAndNamesKeptInEveryLanguage) {
    struct Case {
        std::string source, mode, closing;
        std::vector<std::string> expected;  // the closing as it comes back, or parts of it
        std::vector<std::string> gone;
    };
    const std::map<std::string, std::string>& bodies = reportBodies();
    const std::vector<Case> cases = {
        {"es", "spa-eng", "Saludos\nJuan P\u00e9rez\n", {"\nGreetings\nJuan P\u00e9rez\n"}, {}},
        {"es",
         "spa-eng",
         "Atentamente\nLuis P\u00e9rez\nCalle Mayor 5\nSevilla\n",
         {"\nAttentively\nLuis P\u00e9rez\nCalle Mayor 5\nSevilla\n"},
         {}},
        {"es", "spa-eng", "Besos\nAna\n", {"\nAna\n"}, {"Besos"}},
        {"es", "spa-eng", "Abrazos\nLuc\u00eda\n", {"\nLuc\u00eda\n"}, {"Abrazos"}},
        {"es", "spa-eng", "Gracias\nCarmen\n", {"\nThank you\nCarmen\n"}, {}},
        {"es",
         "spa-eng",
         "Cordialmente\nPilar G\u00f3mez\n",
         {"\nCordially\nPilar G\u00f3mez\n"},
         {}},
        {"es", "spa-eng", "Muchas Gracias\nRoc\u00edo\n", {"\nRoc\u00edo\n"}, {"Gracias"}},
        {"es", "spa-eng", "Un Saludo\nAna\n", {"\nAna\n"}, {"Saludo"}},
        {"es", "spa-eng", "Un Abrazo\nPilar\n", {"\nPilar\n"}, {"Abrazo"}},
        {"es", "spa-eng", "Saludos\nHerrero\n", {"\nGreetings\nHerrero\n"}, {}},
        {"es", "spa-eng", "Saludos,\n\nMar\n", {"\nGreetings,\n\nMar\n"}, {}},
        {"es", "spa-eng", "Rosa\n", {"\n\nRosa\n"}, {}},
        {"es", "spa-eng", "Saludos\n", {"\n\nGreetings\n"}, {}},
        {"es",
         "spa-eng",
         "Mar\nCalle Mayor 5\nSevilla\n",
         {"\n\nMar\nCalle Mayor 5\nSevilla\n"},
         {}},
        {"es",
         "spa-eng",
         "Un saludo,\nRosa Mart\u00edn\nAvda. de la Paz 12, 3\u00ba izq.\nTel. +34 912 345 678\n",
         {"\nRosa Mart\u00edn\nAvda. de la Paz 12, 3\u00ba izq.\nTel. +34 912 345 678\n"},
         {"saludo"}},
        {"es",
         "spa-eng",
         "Nos vemos ma\u00f1ana a las diez en la oficina central\nSaludos,\nRosa\n",
         {"office\nGreetings,\nRosa\n"},
         {}},
        {"fr", "fr-es", "Cordialement\nPierre Dupont\n", {"\nCordially\nPierre Dupont\n"}, {}},
        {"fr", "fr-es", "Amiti\u00e9s\nClaire Martin\n", {"\nClaire Martin\n"}, {"Amiti"}},
        {"pt",
         "pt-es",
         "Abra\u00e7os\nAna Silva\nRua das Flores 12\nPorto\n",
         {"\nAna Silva\nRua das Flores 12\nPorto\n"},
         {"Abra\u00e7os"}},
        {"pt", "pt-es", "Obrigado\nJo\u00e3o Silva\n", {"\nThank you\nJo\u00e3o Silva\n"}, {}},
        {"pt",
         "pt-es",
         "Um abra\u00e7o,\nAna Silva\nRua das Flores 12, 2\u00ba andar\n",
         {"\nAna Silva\nRua das Flores 12, 2\u00ba andar\n"},
         {"abra\u00e7o"}},
        {"it", "ita-spa", "Grazie\nStella\n", {"\nThank you\nStella\n"}, {}},
        {"ca",
         "cat-eng",
         "Atentament\nJordi Pujol\nCarrer Major 3\nGirona\n",
         {"\nAttentively\nJordi Pujol\nCarrer Major 3\nGirona\n"},
         {}},
    };
    size_t ran = 0;
    for (const auto& c : cases) {
        if (!std::filesystem::exists("/usr/share/apertium/modes/" + c.mode + ".mode")) continue;
        ++ran;
        const std::string& body = bodies.at(c.source);
        auto result = PlainTextTranslator::translate(body + "\n\n" + c.closing, c.source, "en",
                                                     30.0, translator_, std::nullopt);
        ASSERT_TRUE(result.text) << c.closing << ": " << result.outcome.error.value_or("");
        const std::string& text = *result.text;
        EXPECT_FALSE(has(text, body)) << text;
        for (const auto& part : c.expected) EXPECT_TRUE(has(text, part)) << part << " in " << text;
        for (const auto& part : c.gone) EXPECT_FALSE(has(text, part)) << part << " in " << text;
    }
    EXPECT_GT(ran, 0u);
}

// Above a footer, a heading and the call to action under it are translated, though the engine's
// dictionary reads the heading's plural noun as it reads "Saludos"; a closing keeps its name.
TEST_F(PlainTextApertiumTest, AHeadingAboveAFooterIsTranslatedAndAClosingKeepsItsName) {
    struct Case {
        std::string source, mode, body, group, footer;
        std::vector<std::string> expected, gone;
    };
    const std::vector<Case> cases = {
        {"es",
         "spa-eng",
         "Estas son las novedades de la semana.",
         "NOVEDADES\nVER CAT\u00c1LOGO",
         "Para darte de baja, responde a este mensaje.",
         {},
         {"NOVEDADES", "VER"}},
        {"es",
         "spa-eng",
         "Estas son las novedades de la semana.",
         "Servicios\nConsultor\u00eda Digital",
         "Para darte de baja, responde a este mensaje.",
         {},
         {"Servicios", "Consultor\u00eda"}},
        {"pt",
         "pt-es",
         "Estes s\u00e3o os seus pontos.",
         "PONTOS\nVER DETALHES",
         "Para cancelar a subscri\u00e7\u00e3o, responda a esta mensagem.",
         {},
         {"PONTOS", "DETALHES"}},
        {"es",
         "spa-eng",
         "Te mando el informe.",
         "Saludos\nJuan P\u00e9rez",
         "Para darte de baja, responde a este mensaje.",
         {"\nGreetings\nJuan P\u00e9rez\n\n"},
         {}},
        {"fr",
         "fr-es",
         "Je t'envoie le rapport.",
         "Cordialement\nPierre Dupont",
         "Pour vous d\u00e9sabonner, r\u00e9pondez \u00e0 ce message.",
         {"\nCordially\nPierre Dupont\n\n"},
         {}},
    };
    size_t ran = 0;
    for (const auto& c : cases) {
        if (!std::filesystem::exists("/usr/share/apertium/modes/" + c.mode + ".mode")) continue;
        ++ran;
        const std::string email = c.body + "\n\n" + c.group + "\n\n" + c.footer + "\n";
        auto result =
            PlainTextTranslator::translate(email, c.source, "en", 30.0, translator_, std::nullopt);
        ASSERT_TRUE(result.text) << c.group << ": " << result.outcome.error.value_or("");
        const std::string& text = *result.text;
        for (const auto& part : c.expected) EXPECT_TRUE(has(text, part)) << part << " in " << text;
        for (const auto& part : c.gone) EXPECT_FALSE(has(text, part)) << part << " in " << text;
    }
    EXPECT_GT(ran, 0u);
}

// A closing line the engine reads, cut where a character goes in its middle, and a source word
// of it that must not come back (none for a name, which stays as written).
struct ReadLine {
    std::string head, tail, gone;
};

// The closing lines of each language that the engine reads: a sign-off written without its
// comma where one stands (above the name), a postscript with a number under the name, and a name
// alone at the end.
struct ReadClosing {
    std::string source;
    std::vector<std::string> modes;
    ReadLine signOff;
    std::string name;
    ReadLine note;
    ReadLine lastName;
};

const std::vector<ReadClosing>& readClosings() {
    static const std::vector<ReadClosing> closings = {
        {"es",
         {"spa-eng"},
         {"Muchas", "Gracias", "Gracias"},
         "Juan P\u00e9rez",
         {"PD: te llamo", "el lunes 12", "llamo"},
         {"Juan", "P\u00e9rez", ""}},
        {"pt",
         {"pt-es", "spa-eng"},
         {"Muito", "Obrigado", "Obrigado"},
         "Ana Silva",
         {"PS: ligo-te", "amanh\u00e3 \u00e0s 10", "ligo"},
         {"Ana", "Silva", ""}},
        {"fr",
         {"fr-es", "spa-eng"},
         {"Bien", "Amicalement", "Amicalement"},
         "Claire Martin",
         {"PS : je te rappelle", "lundi 12", "rappelle"},
         {"Claire", "Martin", ""}},
        {"it",
         {"ita-spa", "spa-eng"},
         {"Cordiali", "Saluti", "Saluti"},
         "Anna Maria",
         {"PS: ti chiamo", "luned\u00ec 12", "chiamo"},
         {"Anna", "Maria", ""}},
        {"ca",
         {"cat-eng"},
         {"Moltes", "Gr\u00e0cies", "Gr\u00e0cies"},
         "Jordi Pujol",
         {"PD: et truco", "dilluns 12", "truco"},
         {"Jordi", "Pujol", ""}},
    };
    return closings;
}

// Every character of the engine's stream format, alone, at the end, in the middle and doubled,
// on each closing line the engine reads, in each language: the message is answered (no time-out,
// no error, the reading in time), its prose translated, and each character comes back. A
// postscript ending in "^" once held its translation back until the engine was given up on.
TEST_F(PlainTextApertiumTest, StreamCharactersOnReadClosingLinesAreAnsweredAndKept) {
    size_t ran = 0;
    for (const ReadClosing& c : readClosings()) {
        if (!std::all_of(c.modes.begin(), c.modes.end(), [](const std::string& mode) {
                return std::filesystem::exists("/usr/share/apertium/modes/" + mode + ".mode");
            })) {
            continue;
        }
        ++ran;
        const std::string& body = reportBodies().at(c.source);
        struct Path {
            std::string name;
            ReadLine line;
            std::string above, below;  // the closing's lines around the one read
        };
        const std::string signOff = c.signOff.head + " " + c.signOff.tail;
        const std::vector<Path> paths = {
            {"sign-off", c.signOff, "", c.name + "\n"},
            {"postscript", c.note, signOff + ",\n" + c.name + "\n", ""},
            {"name", c.lastName, "", ""},
        };
        for (const Path& path : paths) {
            for (const auto& placed :
                 tolvane::testing::placedStreamCharacters(path.line.head, path.line.tail)) {
                const std::string email =
                    body + "\n\n" + path.above + placed.text + "\n" + path.below;
                const std::string where = c.source + " " + path.name + " " + placed.placement +
                                          " '" + placed.character + "'";
                auto result = PlainTextTranslator::translate(email, c.source, "en", 30.0,
                                                             translator_, std::nullopt);
                ASSERT_TRUE(result.text) << where << ": " << result.outcome.error.value_or("");
                ASSERT_FALSE(result.outcome.timedOut) << where;
                EXPECT_FALSE(result.provisional) << where;
                const std::string& text = *result.text;
                EXPECT_FALSE(has(text, body)) << where << ": " << text;
                const char k = placed.character;
                EXPECT_EQ(std::count(text.begin(), text.end(), k),
                          std::count(email.begin(), email.end(), k))
                    << where << ": " << email << " -> " << text;
                if (placed.placement == "alone") continue;
                if (path.line.gone.empty()) {
                    // A name stays exactly as written.
                    EXPECT_TRUE(has(text, "\n" + placed.text + "\n")) << where << ": " << text;
                } else {
                    EXPECT_FALSE(has(text, path.line.gone)) << where << ": " << text;
                }
            }
        }
    }
    EXPECT_GT(ran, 0u);
}

// The languages without a direct pair into English go through Spanish: two legs, one answer.
class PlainTextRouteApertiumTest : public PlainTextApertiumTest {
  protected:
    void SetUp() override {
        PlainTextApertiumTest::SetUp();
        if (IsSkipped()) return;
        for (const char* mode : {"fr-es", "ita-spa"}) {
            if (!std::filesystem::exists(std::string("/usr/share/apertium/modes/") + mode +
                                         ".mode")) {
                GTEST_SKIP() << mode << " is not installed";
            }
        }
    }
};

TEST_F(PlainTextRouteApertiumTest, TranslatesFrenchAndItalianEmailsIntoEnglishThroughSpanish) {
    struct Case {
        std::string source, email;
        std::vector<std::string> english, foreign;
    };
    const std::vector<Case> cases = {
        {"fr",
         "Bonjour Marie,\r\n"
         "\r\n"
         "Merci pour ton message. Demain j'ai une réunion avec l'équipe\r\n"
         "à dix heures.\r\n"
         "\r\n"
         "- Nouveaux livres dans la bibliothèque\r\n"
         "\r\n"
         "Amitiés,\r\n"
         "Paul\r\n",
         {"Good morning Marie,\r\n\r\n", "your message", "meeting",
          "\r\n- New books in the library\r\n", "Paul\r\n"},
         {"Bonjour", "Merci", "réunion", "bibliothèque"}},
        {"it",
         "Buongiorno Anna,\n"
         "\n"
         "grazie per il tuo messaggio. Domani ho una riunione\n"
         "alle dieci.\n"
         "\n"
         "1. Nuovi libri nella biblioteca\n",
         {"Good morning Anna,\n\n", "your message", "meeting", "\n1. New books in the library\n"},
         {"Buongiorno", "grazie", "riunione", "biblioteca"}},
    };
    for (const auto& c : cases) {
        auto result = PlainTextTranslator::translate(c.email, c.source, "en", 30.0, translator_,
                                                     std::nullopt);
        ASSERT_TRUE(result.text) << c.source << ": " << result.outcome.error.value_or("");
        const std::string& text = *result.text;
        EXPECT_EQ(result.outcome.pairStatus, "installed") << c.source;
        for (const auto& part : c.english) EXPECT_TRUE(has(text, part)) << part << " in " << text;
        for (const auto& part : c.foreign) EXPECT_FALSE(has(text, part)) << part << " in " << text;
        // Words neither leg knows pass through as they are, without the engine's marks.
        EXPECT_FALSE(has(text, "*")) << text;
        EXPECT_FALSE(has(text, "#")) << text;
    }
}

}  // namespace
}  // namespace tolvane

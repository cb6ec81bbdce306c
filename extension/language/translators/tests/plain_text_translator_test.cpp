#include "extension/language/translators/plain_text_translator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "extension/language/translators/service_text_translator.h"
#include "extension/language/translators/tests/translation_outcome_printer.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace PlainTextTranslator {

// Found by argument-dependent lookup, so failures show blocks readably.
static void PrintTo(const Block& block, std::ostream* os) {
    if (block.kind == Block::Kind::verbatim) {
        *os << "V(\"" << block.line << "\")";
    } else {
        *os << "P(\"" << block.indent << "\", \"" << block.text << "\")";
    }
}

}  // namespace PlainTextTranslator

namespace {

using Block = PlainTextTranslator::Block;
using Blocks = std::vector<Block>;
using Texts = std::vector<std::string>;

Block V(std::string line) {
    return Block::verbatim(std::move(line));
}
Block P(std::string indent, std::string text) {
    return Block::paragraph(std::move(indent), std::move(text));
}

// Answers synchronously: each text in brackets, unless told otherwise; records its calls.
class RecordingTranslator : public TextTranslator {
  public:
    std::function<TranslationOutcome(const Texts&)> answer = [](const Texts& texts) {
        Texts out;
        for (const auto& text : texts) out.push_back("[" + text + "]");
        return TranslationOutcome(out, "installed", std::nullopt, false, 12);
    };
    std::vector<Texts> calls;
    std::vector<std::tuple<std::string, std::string, double>> arguments;

    TranslationOutcome translate(const Texts& texts, const std::string& source,
                                 const std::string& target, double timeout) override {
        calls.push_back(texts);
        arguments.emplace_back(source, target, timeout);
        return answer(texts);
    }
};

TEST(PlainTextBlocksTest, SplitsTextIntoVerbatimLinesAndParagraphs) {
    struct Case {
        std::string name;
        std::string text;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"paragraphs around a blank line",
         "one\ntwo\nthree\n\nfour\nfive",
         {P("", "one two three"), V(""), P("", "four five")}},
        {"empty text", "", {V("")}},
        {"trailing line break", "Hola\n", {P("", "Hola"), V("")}},
        {"CR LF",
         "Hola\r\nmundo\r\n\r\nAdiós\r\n",
         {P("", "Hola mundo"), V(""), P("", "Adiós"), V("")}},
        {"quoted lines stay",
         "Hi there\n> quoted text\n  > indented quote\nafter",
         {P("", "Hi there"), V("> quoted text"), V("  > indented quote"), P("", "after")}},
        {"reply tail from a From: line with an address",
         "Thanks!\nFrom: Ana <ana@x.com>\nSent: today\nold text\n",
         {P("", "Thanks!"), V("From: Ana <ana@x.com>"), V("Sent: today"), V("old text"), V("")}},
        {"From: without an address is prose",
         "From: Ana\nwrote this",
         {P("", "From: Ana wrote this")}},
        {"lower-case from: is no reply tail",
         "from: ana@x.com today\nmore",
         {P("", "from: ana@x.com today more")}},
        {"lines without letters",
         "Text\n-- \n----------\n2024-01-05 10:30\n",
         {P("", "Text"), V("-- "), V("----------"), V("2024-01-05 10:30"), V("")}},
        {"a line of links and addresses",
         "https://x.com WWW.y.org ana@b.com <http://z>\nsee https://x.com",
         {V("https://x.com WWW.y.org ana@b.com <http://z>"), P("", "see https://x.com")}},
        {"list items",
         "- uno\n1. dos\n12) tres\n• cuatro\n– cinco\n* seis",
         {P("- ", "uno"), P("1. ", "dos"), P("12) ", "tres"), P("• ", "cuatro"), P("– ", "cinco"),
          P("* ", "seis")}},
        {"four digits or a decimal are no marker",
         "1234. uno\n\n3.5 litros\n\n٣. بند",
         {P("", "1234. uno"), V(""), P("", "3.5 litros"), V(""), P("٣. ", "بند")}},
        {"indented continuation joins and loses its indentation",
         "  First line\n      continued here\n\tand more",
         {P("  ", "First line continued here and more")}},
        {"list item with continuation",
         "  - item one\n    goes on\n  - item two",
         {P("  - ", "item one goes on"), P("  - ", "item two")}},
        {"blanks around prose are trimmed",
         "\t Hola \u00A0 mundo \u2003\n",
         {P("\t ", "Hola \u00A0 mundo"), V("")}},
        // Outside a forward, ">" is never a prefix to keep.
        {"ordinary quote prefix is not special", "> Hola", {V("> Hola")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainTextTranslator::blocks(c.text), c.expected) << c.name;
    }
}

TEST(PlainTextBlocksTest, ForwardedMessagesKeepTheirHeaderBlockAndTranslateTheBody) {
    struct Case {
        std::string name;
        std::string text;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"header block then body",
         "---------- Forwarded message ---------\nFrom: Ana <ana@x.com>\nDate: Mon, 5 "
         "Feb\nSubject: Hola\n"
         "To: Bob <b@x.com>\n\nCuerpo del\nmensaje\n\n> Texto citado\n>> doble nivel\n",
         {V("---------- Forwarded message ---------"), V("From: Ana <ana@x.com>"),
          V("Date: Mon, 5 Feb"), V("Subject: Hola"), V("To: Bob <b@x.com>"), V(""),
          P("", "Cuerpo del mensaje"), V(""), P("> ", "Texto citado"), V(">> doble nivel"), V("")}},
        {"a blank line before the first field does not end the block",
         "Begin forwarded message:\n\nFrom: a@b.com\nSubject: x\n\nBody text",
         {V("Begin forwarded message:"), V(""), V("From: a@b.com"), V("Subject: x"), V(""),
          P("", "Body text")}},
        {"a field of another name ends the block and is an ordinary line",
         "Begin forwarded message:\nFrom: a@b.com\nReply-To: c@d.com\nBody",
         {V("Begin forwarded message:"), V("From: a@b.com"), P("", "Reply-To: c@d.com Body")}},
        {"the block is only at the start; a later From: line is prose in a forward",
         "  Inicio del mensaje reenviado:\nCC: x@y.z\n\nTexto\nFrom: Eve <e@x.com>",
         {V("  Inicio del mensaje reenviado:"), V("CC: x@y.z"), V(""),
          P("", "Texto From: Eve <e@x.com>")}},
        {"a field of another name (Sent:) ends the header block",
         "---------- Forwarded message ----------\nFrom: Ana <a@b.com>\n"
         "Sent: Monday\nTo: Bob\n\nAdjunto el informe.",
         {V("---------- Forwarded message ----------"), V("From: Ana <a@b.com>"),
          P("", "Sent: Monday To: Bob"), V(""), P("", "Adjunto el informe.")}},
        {"quoted forward lines keep their prefix and indentation",
         "Begin forwarded message:\n\n  >\tQuoted body",
         {V("Begin forwarded message:"), V(""), P("  >\t", "Quoted body")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainTextTranslator::blocks(c.text), c.expected) << c.name;
    }
}

TEST(PlainTextBlocksTest, ClosingLinesAndSignaturesStayLineByLine) {
    struct Case {
        std::string name;
        std::string text;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"a sign-off, a name and an address after the last paragraph",
         "Hola,\n\nTe escribo por lo de mañana.\n\nMuchas gracias,\nJuan Pérez\nCalle Mayor 5\n",
         {P("", "Hola,"), V(""), P("", "Te escribo por lo de mañana."), V(""),
          P("", "Muchas gracias,"), V("Juan Pérez"), V("Calle Mayor 5"), V("")}},
        {"a company name with joining words holds no prose",
         "Te envío el presupuesto.\n\nSaludos,\nIrene Castaño\nEstudio de Arquitectura Solana\n\n"
         "El lun, 7 dic 2026, Daniel <d@x.com> escribió:\n> Hi Irene,\n",
         {P("", "Te envío el presupuesto."), V(""), P("", "Saludos,"), V("Irene Castaño"),
          V("Estudio de Arquitectura Solana"), V(""),
          P("", "El lun, 7 dic 2026, Daniel <d@x.com> escribió:"), V("> Hi Irene,"), V("")}},
        {"a closing run right after the paragraph's last sentence",
         "Nos vemos el lunes en la oficina para hablar de todo lo que\nqueda pendiente.\nUn "
         "abrazo,\nMarta",
         {P("", "Nos vemos el lunes en la oficina para hablar de todo lo que queda pendiente."),
          P("", "Un abrazo,"), V("Marta")}},
        {"hard-wrapped paragraphs are still joined, the last one too",
         "Hola Juan,\n\nquería saber si estás disponible mañana para una reunión con\ntodo el "
         "equipo del proyecto. Si no puedes, dime cuándo te viene\nbien.\n",
         {P("", "Hola Juan,"), V(""),
          P("",
            "quería saber si estás disponible mañana para una reunión con todo el equipo del "
            "proyecto. Si no puedes, dime cuándo te viene bien."),
          V("")}},
        {"short wrapped lines that go on in lower case are one paragraph",
         "Hola Ana,\n\nGracias por tu\nmensaje de ayer.",
         {P("", "Hola Ana,"), V(""), P("", "Gracias por tu mensaje de ayer.")}},
        {"a text of short lines only is not a closing block",
         "Hola Juan,\n¿Vienes mañana?",
         {P("", "Hola Juan, ¿Vienes mañana?")}},
        {"after a signature separator every line stays as written",
         "Gracias por todo.\n-- \nJuan Pérez\nDirector de ventas\nhttps://x.es\n",
         {P("", "Gracias por todo."), V("-- "), V("Juan Pérez"), V("Director de ventas"),
          V("https://x.es"), V("")}},
        {"a list item ends no text as a closing line",
         "Lo que falta:\n\n- Primero\n- Segundo",
         {P("", "Lo que falta:"), V(""), P("- ", "Primero"), P("- ", "Segundo")}},
        // A one-word line that neither ends a sentence nor ends like a sign-off may be a name as
        // well as a greeting ("Mar", "Rosa", "Saludos"): it stays as written, first line or not.
        {"one word above a name stays as written",
         "Nos vemos.\n\nSaludos\nAna",
         {P("", "Nos vemos."), V(""), V("Saludos"), V("Ana")}},
        {"a first name above an address stays as written",
         "Te mando el informe.\n\nMar\nCalle Mayor 5\nPorto\n",
         {P("", "Te mando el informe."), V(""), V("Mar"), V("Calle Mayor 5"), V("Porto"), V("")}},
        // A closing line that ends a sentence is prose, however it is capitalised.
        {"a thank-you that ends a sentence is translated",
         "Te mando el informe.\n\nUn saludo.\nGracias.\n",
         {P("", "Te mando el informe."), V(""), P("", "Un saludo."), P("", "Gracias."), V("")}},
        {"a question and an ellipsis end sentences too",
         "Te mando el informe.\n\nSaludos,\nAna\n\u00bfVienes?\nHasta Luego\u2026",
         {P("", "Te mando el informe."), V(""), P("", "Saludos,"), V("Ana"), P("", "\u00bfVienes?"),
          P("", "Hasta Luego\u2026")}},
        {"a company's abbreviation ends no sentence",
         "Te env\u00edo el presupuesto.\n\nSaludos,\nIrene Casta\u00f1o\nSolana Arquitectos "
         "S.L.\nAcme Inc.\n",
         {P("", "Te env\u00edo el presupuesto."), V(""), P("", "Saludos,"), V("Irene Casta\u00f1o"),
          V("Solana Arquitectos S.L."), V("Acme Inc."), V("")}},
        // One word under a name or an address is a title ("Directora"), part of the name or of
        // the address ("Iglesias", "Porto"), or a company ("Correos"); many are common words as
        // well, so none is sent to the engine. One word after a sign-off is a name.
        {"one word under a name or an address",
         "Te mando el informe.\n\nUn saludo,\nMarta G\u00f3mez\n  Directora  \nCalle Mayor "
         "5\nSevilla\n",
         {P("", "Te mando el informe."), V(""), P("", "Un saludo,"), V("Marta G\u00f3mez"),
          V("  Directora  "), V("Calle Mayor 5"), V("Sevilla"), V("")}},
        {"a separator that lost its trailing space",
         "Gracias.\n--\nuna firma larga con prosa",
         {P("", "Gracias."), V("--"), V("una firma larga con prosa")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainTextTranslator::blocks(c.text), c.expected) << c.name;
    }
}

// A closing line above a name that ends with a full stop ends a sentence, and is translated,
// unless its last word is an abbreviation: one with a stop inside it, or a company's ending or a
// name's suffix. A short capitalised word before the stop is no abbreviation ("Ana.", "Año.").
TEST(PlainTextBlocksTest, AClosingLineEndingASentenceIsProseUnlessItEndsWithAnAbbreviation) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Gracias, Ana.", true},       {"Feliz A\u00f1o.", true},
        {"Buen D\u00eda.", true},      {"Hasta Pronto, Eva.", true},
        {"Un Saludo.", true},          {"Solana Arquitectos S.L.", false},
        {"Obras del Sur S.A.", false}, {"Verein e.V.", false},
        {"Acme Inc.", false},          {"Acme LTD.", false},
        {"Smith & Co.", false},        {"Acme Corp.", false},
        {"M\u00fcller GmbH.", false},  {"Hermanos Ruiz y C\u00eda.", false},
        {"Dupont et Cie.", false},     {"Silva & Filhos Lda.", false},
        {"Pedro Souza Ltda.", false},  {"P\u00e9rez Jr.", false},
        {"P\u00e9rez Sr.", false},
    };
    for (const auto& [line, prose] : cases) {
        const std::string text = "Te mando el informe.\n\n" + line + "\nMarta\n";
        const Block closing = prose ? P("", line) : V(line);
        EXPECT_EQ(PlainTextTranslator::blocks(text),
                  (Blocks{P("", "Te mando el informe."), V(""), closing, V("Marta"), V("")}))
            << line;
    }
}

// Names, towns and companies that are common words as well ("Porto", "Mar", "Correos") stay as
// written on a line of their own in a closing block: under a name, under an address, or first.
TEST(PlainTextBlocksTest, OneWordLinesOfAClosingBlockStayAsWritten) {
    const std::vector<std::string> words = {"Porto", "Braga",    "Faro",     "Palma",
                                            "Ronda", "Iglesias", "Castillo", "Correos",
                                            "Mar",   "Directora"};
    const Blocks body = {P("", "Te mando el informe."), V("")};
    for (const auto& word : words) {
        const std::vector<std::pair<std::string, Blocks>> places = {
            {"Un saludo,\nMarta G\u00f3mez\n" + word + "\n",
             {P("", "Un saludo,"), V("Marta G\u00f3mez"), V(word), V("")}},
            {"Un saludo,\nMarta G\u00f3mez\nCalle Mayor 5\n" + word + "\n",
             {P("", "Un saludo,"), V("Marta G\u00f3mez"), V("Calle Mayor 5"), V(word), V("")}},
            {"Un saludo,\nMarta\n" + word + "\nCalle Mayor 5\n",
             {P("", "Un saludo,"), V("Marta"), V(word), V("Calle Mayor 5"), V("")}},
            {word + "\nCalle Mayor 5\nSevilla\n",
             {V(word), V("Calle Mayor 5"), V("Sevilla"), V("")}},
        };
        for (const auto& [closing, expected] : places) {
            Blocks all = body;
            all.insert(all.end(), expected.begin(), expected.end());
            EXPECT_EQ(PlainTextTranslator::blocks("Te mando el informe.\n\n" + closing), all)
                << closing;
        }
    }
}

TEST(PlainTextBlocksTest, ListMarkers) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"- a", "- "},   {"* a", "* "},     {"• a", "• "},       {"– a", "– "},
        {"1. a", "1. "}, {"12) a", "12) "}, {"999. a", "999. "}, {"1000. a", ""},
        {"1.5 a", ""},   {"-a", ""},        {"— a", ""},         {"a. b", ""},
        {"1.", ""},      {"1 . a", ""},     {"٤٢) a", "٤٢) "},   {"Ⅻ. a", "Ⅻ. "},
        {"", ""},
    };
    for (const auto& [line, marker] : cases) {
        EXPECT_EQ(listMarker(line), marker) << line;
    }
}

TEST(PlainTextTranslateTest, RebuildsThePartWithTranslationsInPlace) {
    RecordingTranslator translator;
    const std::string text =
        "Hola Ana,\n\nGracias por tu\n  mensaje.\n- Primero\n  > sin cita\n--\nhttps://x.com\n\n"
        "From: Ana <ana@x.com>\n> Hola\n";
    auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, std::nullopt);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(
        *result.text,
        "[Hola Ana,]\n\n[Gracias por tu mensaje.]\n- [Primero]\n  > sin cita\n--\nhttps://x.com\n\n"
        "From: Ana <ana@x.com>\n> Hola\n");
    EXPECT_EQ(result.paragraphCount, 3);
    EXPECT_EQ(translator.calls,
              (std::vector<Texts>{{"Hola Ana,", "Gracias por tu mensaje.", "Primero"}}));
    EXPECT_EQ(translator.arguments.front(),
              std::make_tuple(std::string("es"), std::string("en"), 3.0));
    EXPECT_EQ(result.outcome.elapsedMs, 12);
}

TEST(PlainTextTranslateTest, KeepsCrLfEverywhereWhenTheTextUsesIt) {
    RecordingTranslator translator;
    auto result = PlainTextTranslator::translate("Hola\r\nmundo\n\r\nAdiós\r\n", "es", "en", 3.0,
                                                 translator, std::nullopt);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text, "[Hola mundo]\r\n\r\n[Adiós]\r\n");
    auto plain =
        PlainTextTranslator::translate("Hola\nmundo\n", "es", "en", 3.0, translator, std::nullopt);
    EXPECT_EQ(plain.text, "[Hola mundo]\n");
}

TEST(PlainTextTranslateTest, NothingToTranslateReturnsTheTextWithoutCallingTheTranslator) {
    for (const std::string text :
         {"", "\n\n", "> quoted\n\nhttps://x.com\n-- \n", "From: a <a@b.c>\nHola"}) {
        RecordingTranslator translator;
        auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, 10);
        EXPECT_EQ(result.text, text);
        EXPECT_EQ(result.paragraphCount, 0);
        EXPECT_EQ(result.characterCount, 0);
        EXPECT_EQ(result.outcome,
                  TranslationOutcome(Texts{}, "unknown", "nothing_to_translate", false, 0));
        EXPECT_TRUE(translator.calls.empty());
    }
}

TEST(PlainTextTranslateTest, TheCharacterLimitCountsUserPerceivedCharacters) {
    // "Café 👍🏽" is six characters, "dos" three: nine in all.
    const std::string text = "Café 👍🏽\n\ndos";
    {
        RecordingTranslator translator;
        auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, 9);
        EXPECT_TRUE(result.text);
        EXPECT_EQ(result.characterCount, 9);
        EXPECT_EQ(translator.calls.size(), 1u);
    }
    {
        RecordingTranslator translator;
        auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, 8);
        EXPECT_FALSE(result.text);
        EXPECT_EQ(result.paragraphCount, 2);
        EXPECT_EQ(result.characterCount, 9);
        EXPECT_EQ(result.outcome,
                  TranslationOutcome(std::nullopt, "unknown", "too_long", false, 0));
        EXPECT_TRUE(translator.calls.empty());
    }
}

TEST(PlainTextTranslateTest, AnUnusableOutcomeLeavesThePartUntranslated) {
    struct Case {
        std::string name;
        TranslationOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"fewer texts", TranslationOutcome(Texts{"only one"}, "installed", std::nullopt, false, 5)},
        {"more texts",
         TranslationOutcome(Texts{"a", "b", "c"}, "installed", std::nullopt, false, 5)},
        {"time-out", TranslationOutcome(std::nullopt, "unknown", "timeout", true, 3000)},
        {"not installed",
         TranslationOutcome(std::nullopt, "supported", "pair_not_installed", false, 1)},
    };
    for (const auto& c : cases) {
        RecordingTranslator translator;
        translator.answer = [&](const Texts&) { return c.outcome; };
        auto result =
            PlainTextTranslator::translate("uno\n\ndos", "es", "en", 3.0, translator, std::nullopt);
        EXPECT_FALSE(result.text) << c.name;
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.paragraphCount, 2) << c.name;
        EXPECT_EQ(result.characterCount, 6) << c.name;
    }
}

// The engine reads names, towns and companies as common words, capitalised or not. None of them
// reaches it from a closing block: the batch holds the paragraphs alone, and each comes back as
// written.
TEST(PlainTextTranslateTest, OneWordLinesOfAClosingBlockNeverReachTheEngine) {
    RecordingTranslator translator;
    translator.answer = [](const Texts& texts) {
        const std::map<std::string, std::string> dictionary = {{"Un saludo,", "Regards,"},
                                                               {"Directora", "Director"},
                                                               {"directora", "director"},
                                                               {"Porto", "I carry"},
                                                               {"porto", "I carry"},
                                                               {"Mar", "Sea"},
                                                               {"mar", "sea"},
                                                               {"Correos", "Run you"},
                                                               {"correos", "run you"}};
        Texts out;
        for (const auto& text : texts) {
            const auto found = dictionary.find(text);
            out.push_back(found == dictionary.end() ? "[" + text + "]" : found->second);
        }
        return TranslationOutcome(out, "installed", std::nullopt, false, 12);
    };
    const std::string text =
        "Te mando el informe.\n\nUn saludo,\nMar\n  Directora\nCorreos\nRua Direita 5\nPorto \n";
    auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, std::nullopt);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text,
              "[Te mando el informe.]\n\nRegards,\nMar\n  Directora\nCorreos\nRua Direita "
              "5\nPorto \n");
    EXPECT_EQ(translator.calls, (std::vector<Texts>{{"Te mando el informe.", "Un saludo,"}}));
    EXPECT_EQ(result.paragraphCount, 2);
    EXPECT_EQ(result.characterCount, 20 + 10);
    ASSERT_TRUE(result.outcome.texts);
    EXPECT_EQ(result.outcome.texts->size(), 2u);
}

TEST(PlainTextTranslateTest, WorksThroughTheServiceBridgeOnTheFakeService) {
    test_support::TemporaryHome home;
    auto clock = std::make_shared<FakeClock>();
    auto fake = std::make_shared<tolvane::testing::FakeTranslationService>(clock);
    fake->setStatus("es", "en", LanguageAvailability::Status::installed);
    fake->setReverseOrder(true);
    ServiceTextTranslator bridge(fake, clock);
    auto result =
        PlainTextTranslator::translate("uno\n\n1. dos\n> tres", "es", "en", 3.0, bridge, 100);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text, "UNO\n\n1. DOS\n> tres");
    EXPECT_EQ(result.outcome.pairStatus, "installed");
}

}  // namespace
}  // namespace tolvane

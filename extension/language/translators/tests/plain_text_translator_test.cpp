#include "extension/language/translators/plain_text_translator.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <thread>

#include "extension/language/translators/service_text_translator.h"
#include "extension/language/translators/tests/closing_words.h"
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
    // No reading unless a test gives one.
    std::function<TextAnalysisOutcome(const Texts&)> reading = [](const Texts&) {
        return TextAnalysisOutcome{};
    };
    std::vector<std::pair<Texts, double>> readingCalls;

    TranslationOutcome translate(const Texts& texts, const std::string& source,
                                 const std::string& target, double timeout) override {
        calls.push_back(texts);
        arguments.emplace_back(source, target, timeout);
        return answer(texts);
    }
    TextAnalysisOutcome analyse(const Texts& texts, const std::string&, const std::string&,
                                double timeout) override {
        readingCalls.emplace_back(texts, timeout);
        return reading(texts);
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

// The blocks of a closing with the fake engine's reading of its words; `asked` collects the
// lines the reader was asked about.
Blocks closingBlocks(const std::string& text, std::vector<std::string>* asked = nullptr) {
    auto engine = std::make_shared<tolvane::testing::FakeTranslationService>();
    engine->setDictionary(closingWordReadings());
    const PlainTextTranslator::ClosingLineReader reader = [&](const Texts& lines) {
        if (asked) asked->insert(asked->end(), lines.begin(), lines.end());
        return engine->analyse("es", "en", lines, nullptr);
    };
    return PlainTextTranslator::blocks(text, reader);
}

// Where a sign-off stands, above the sender's name, a line of words alone may be a sign-off or a
// name; the engine's dictionary tells which. Names, towns, companies, addresses and telephone
// lines stay as written, in whatever language.
TEST(PlainTextBlocksTest, ASignOffIsTranslatedWithOrWithoutItsCommaAndTheNamesStay) {
    struct Case {
        std::string closing;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"Saludos\nJuan P\u00e9rez\n", {P("", "Saludos"), V("Juan P\u00e9rez"), V("")}},
        {"Atentamente\nLuis P\u00e9rez\nCalle Mayor 5\nSevilla\n",
         {P("", "Atentamente"), V("Luis P\u00e9rez"), V("Calle Mayor 5"), V("Sevilla"), V("")}},
        {"Besos\nAna", {P("", "Besos"), V("Ana")}},
        {"Abrazos\nLuc\u00eda", {P("", "Abrazos"), V("Luc\u00eda")}},
        {"Gracias\nCarmen", {P("", "Gracias"), V("Carmen")}},
        {"Cordialmente\nPilar G\u00f3mez", {P("", "Cordialmente"), V("Pilar G\u00f3mez")}},
        {"Cordialement\nPierre Dupont", {P("", "Cordialement"), V("Pierre Dupont")}},
        {"Amiti\u00e9s\nClaire Martin", {P("", "Amiti\u00e9s"), V("Claire Martin")}},
        {"Abra\u00e7os\nAna Silva\nRua das Flores 12\nPorto",
         {P("", "Abra\u00e7os"), V("Ana Silva"), V("Rua das Flores 12"), V("Porto")}},
        {"Obrigado\nJo\u00e3o Silva", {P("", "Obrigado"), V("Jo\u00e3o Silva")}},
        {"Grazie\nMarco Rossi", {P("", "Grazie"), V("Marco Rossi")}},
        {"Salutacions\nMontse Puig", {P("", "Salutacions"), V("Montse Puig")}},
        {"Atentament\nJordi Pujol\nCarrer Major 3\nGirona",
         {P("", "Atentament"), V("Jordi Pujol"), V("Carrer Major 3"), V("Girona")}},
        {"Petons\nNeus", {P("", "Petons"), V("Neus")}},
        {"Muchas Gracias\nRoc\u00edo", {P("", "Muchas Gracias"), V("Roc\u00edo")}},
        {"Saludos Cordiales\nBlanca Ortega", {P("", "Saludos Cordiales"), V("Blanca Ortega")}},
        // A first name that is a common word too, first in its block or under a sign-off.
        {"Besos\nMar", {P("", "Besos"), V("Mar")}},
        {"Mar\nCalle Mayor 5\nSevilla", {V("Mar"), V("Calle Mayor 5"), V("Sevilla")}},
        {"Rosa\nDirectora", {V("Rosa"), V("Directora")}},
        {"Pilar\nJefa de Proyecto", {V("Pilar"), V("Jefa de Proyecto")}},
        // Above an address a line is a name or a company, whatever else the dictionary knows.
        {"Correos\nCalle Mayor 5", {V("Correos"), V("Calle Mayor 5")}},
        // Two plural nouns are a name; a singular noun or a word the dictionary does not know
        // never reads as a sign-off and stays as written.
        {"\u00c1ngeles Reyes\nDirectora", {V("\u00c1ngeles Reyes"), V("Directora")}},
        {"Merci\nPierre", {V("Merci"), V("Pierre")}},
        {"Bises\nRose", {V("Bises"), V("Rose")}},
        // Addresses and telephone lines under a name, lower-case words and abbreviations and all.
        {"Um abra\u00e7o,\nAna Silva\nRua das Flores 12, 2\u00ba andar",
         {P("", "Um abra\u00e7o,"), V("Ana Silva"), V("Rua das Flores 12, 2\u00ba andar")}},
        {"Un saludo,\nRosa Mart\u00edn\nAvda. de la Paz 12, 3\u00ba izq.",
         {P("", "Un saludo,"), V("Rosa Mart\u00edn"), V("Avda. de la Paz 12, 3\u00ba izq.")}},
        {"Un saludo,\nPilar\nResponsable de Compras\nTel. +34 600 123 456\nM\u00f3vil: 600 123 "
         "456",
         {P("", "Un saludo,"), V("Pilar"), V("Responsable de Compras"), V("Tel. +34 600 123 456"),
          V("M\u00f3vil: 600 123 456")}},
        {"Atentamente,\nPaz Castillo\nConstrucciones Solana S.L.\nC/ Real 3, 1\u00aa\n28001 "
         "Madrid",
         {P("", "Atentamente,"), V("Paz Castillo"), V("Construcciones Solana S.L."),
          V("C/ Real 3, 1\u00aa"), V("28001 Madrid")}},
        {"Cordialement,\nClaire Martin\nDupont et Fils SARL\nT\u00e9l. 01 23 45 67 89",
         {P("", "Cordialement,"), V("Claire Martin"), V("Dupont et Fils SARL"),
          V("T\u00e9l. 01 23 45 67 89")}},
        {"Abrazos\nAmparo\nM\u00f3vil: 600 123 456",
         {P("", "Abrazos"), V("Amparo"), V("M\u00f3vil: 600 123 456")}},
        // Prose in a closing block is translated: a title in lower case, a postscript, an
        // e-mail line stays as it is.
        {"Saludos,\nRoc\u00edo Amparo\nDirectora de ventas\nrocio@empresa.es",
         {P("", "Saludos,"), V("Roc\u00edo Amparo"), P("", "Directora de ventas"),
          V("rocio@empresa.es")}},
        {"Un abrazo,\nSol\nP.D. Te llamo el lunes 5.",
         {P("", "Un abrazo,"), V("Sol"), P("", "P.D. Te llamo el lunes 5.")}},
        {"Gracias de nuevo.\nSaludos\nLuz",
         {P("", "Gracias de nuevo."), P("", "Saludos"), V("Luz")}},
        {"Gracias, Ana.\nMarta", {P("", "Gracias, Ana."), V("Marta")}},
        // Alone after a blank line: the name under a sign-off, or a name by the dictionary.
        {"Saludos,\n\nMar", {P("", "Saludos,"), V(""), V("Mar")}},
        {"Un abrazo,\n\nDolores\n", {P("", "Un abrazo,"), V(""), V("Dolores"), V("")}},
        {"Rosa\n", {V("Rosa"), V("")}},
        {"Saludos\n", {P("", "Saludos"), V("")}},
        {"Feliz Navidad\n", {P("", "Feliz Navidad"), V("")}},
    };
    const Blocks body = {P("", "Te mando el informe."), V("")};
    for (const auto& c : cases) {
        Blocks expected = body;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(closingBlocks("Te mando el informe.\n\n" + c.closing), expected) << c.closing;
    }
}

// Under a sign-off or a name a line with a number is an address or a telephone line, and stays
// exactly as written, unless the engine reads a finite verb in it: a postscript or a note of
// when the sender is back is translated, in every language. An address word that can be a verb
// has other readings too ("Paseo"), or comes after the number ("2º andar", "2e étage"). The
// side of a floor ends no sentence in any case.
TEST(PlainTextBlocksTest, ANoteWithANumberUnderTheNameIsTranslatedAndAddressesStay) {
    struct Case {
        std::string closing;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"Un saludo,\nAna Gil\nPD: te llamo el lunes 12",
         {P("", "Un saludo,"), V("Ana Gil"), P("", "PD: te llamo el lunes 12")}},
        {"Un abrazo,\nPablo\nVuelvo de vacaciones el d\u00eda 20",
         {P("", "Un abrazo,"), V("Pablo"), P("", "Vuelvo de vacaciones el d\u00eda 20")}},
        {"Um abra\u00e7o,\nPedro\nPS: ligo-te amanh\u00e3 \u00e0s 10",
         {P("", "Um abra\u00e7o,"), V("Pedro"), P("", "PS: ligo-te amanh\u00e3 \u00e0s 10")}},
        {"Amiti\u00e9s,\nPaul\nPS : je te rappelle lundi 12",
         {P("", "Amiti\u00e9s,"), V("Paul"), P("", "PS : je te rappelle lundi 12")}},
        {"Ciao,\nFrancesca\nPS: ti chiamo luned\u00ec alle 10\nVia Roma 3, 20121 Milano",
         {P("", "Ciao,"), V("Francesca"), P("", "PS: ti chiamo luned\u00ec alle 10"),
          V("Via Roma 3, 20121 Milano")}},
        {"Salutacions,\nMarc\nPD: et truco dilluns a les 10",
         {P("", "Salutacions,"), V("Marc"), P("", "PD: et truco dilluns a les 10")}},
        {"Ana Gil\nTorno il 20", {V("Ana Gil"), P("", "Torno il 20")}},
        {"Um abra\u00e7o,\nAna Silva\nRua das Flores 12, 2\u00ba andar",
         {P("", "Um abra\u00e7o,"), V("Ana Silva"), V("Rua das Flores 12, 2\u00ba andar")}},
        {"Un saludo,\nRosa Mart\u00edn\nAvda. de la Paz 12, 3\u00ba izq.\n28001 Madrid",
         {P("", "Un saludo,"), V("Rosa Mart\u00edn"), V("Avda. de la Paz 12, 3\u00ba izq."),
          V("28001 Madrid")}},
        {"Un saludo,\nLuis\nPaseo de la Castellana 100\nTel. +34 912 345 678",
         {P("", "Un saludo,"), V("Luis"), V("Paseo de la Castellana 100"),
          V("Tel. +34 912 345 678")}},
        {"Salutacions,\nN\u00faria\n08001 Barcelona",
         {P("", "Salutacions,"), V("N\u00faria"), V("08001 Barcelona")}},
        {"Cordialement,\nClaire\n12 rue de la Paix\nB\u00e2timent B, 2e \u00e9tage\n75002 Paris",
         {P("", "Cordialement,"), V("Claire"), V("12 rue de la Paix"),
          V("B\u00e2timent B, 2e \u00e9tage"), V("75002 Paris")}},
        {"Beijinhos,\nIn\u00eas\nRua de Santa Catarina 310, 3.\u00ba Esq.",
         {P("", "Beijinhos,"), V("In\u00eas"), V("Rua de Santa Catarina 310, 3.\u00ba Esq.")}},
        {"Un saludo,\nLuis\nCalle Mayor 5, 2\u00ba Dcha.",
         {P("", "Un saludo,"), V("Luis"), V("Calle Mayor 5, 2\u00ba Dcha.")}},
        {"Un saludo,\nLuis\nCalle Mayor 5, 2\u00ba IZQ.",
         {P("", "Un saludo,"), V("Luis"), V("Calle Mayor 5, 2\u00ba IZQ.")}},
    };
    const Blocks body = {P("", "Te mando el informe."), V("")};
    for (const auto& c : cases) {
        Blocks expected = body;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(closingBlocks("Te mando el informe.\n\n" + c.closing), expected) << c.closing;
    }
    // Without a reading a line with a number under the name stays as written.
    EXPECT_EQ(PlainTextTranslator::blocks("Te mando el informe.\n\nUn saludo,\nAna Gil\nPD: te "
                                          "llamo el lunes 12"),
              (Blocks{P("", "Te mando el informe."), V(""), P("", "Un saludo,"), V("Ana Gil"),
                      V("PD: te llamo el lunes 12")}));
}

// Every closing line that needs a reading is read in the one call, eight lines at most; a line
// past them stays as it would without a reading.
TEST(PlainTextBlocksTest, TheClosingLinesAreReadInOneCallAndOnlySoMany) {
    auto engine = std::make_shared<tolvane::testing::FakeTranslationService>();
    engine->setDictionary(closingWordReadings());
    std::vector<Texts> calls;
    const PlainTextTranslator::ClosingLineReader reader = [&](const Texts& lines) {
        calls.push_back(lines);
        return engine->analyse("es", "en", lines, nullptr);
    };
    std::string text = "Te mando el informe.\n\nSaludos\nAna Gil\nCalle Mayor 5\n";
    for (int i = 1; i <= 9; ++i) text += "Vuelvo el " + std::to_string(i) + "\n";
    const Blocks blocks = PlainTextTranslator::blocks(text, reader);
    ASSERT_EQ(calls.size(), 1u);
    Texts expected = {"Saludos"};
    for (int i = 1; i <= 7; ++i) expected.push_back("Vuelvo el " + std::to_string(i));
    EXPECT_EQ(calls.front(), expected);
    ASSERT_EQ(blocks.size(), 15u);
    EXPECT_EQ(blocks[2], P("", "Saludos"));
    EXPECT_EQ(blocks[5], P("", "Vuelvo el 1"));
    EXPECT_EQ(blocks[11], P("", "Vuelvo el 7"));
    EXPECT_EQ(blocks[12], V("Vuelvo el 8"));
}

// A closing above a paragraph of its own (a legal notice, "Enviado desde mi móvil") keeps its
// lines apart: the sign-off translated alone, the names as written, the notice translated.
// A group that starts with no sign-off, or whose second line is no name, may well be prose (a
// heading above a timetable), and is joined as ever.
TEST(PlainTextBlocksTest, AClosingAboveAFooterKeepsItsLinesApart) {
    const std::string notice =
        "Este mensaje y sus anexos son confidenciales y est\u00e1n dirigidos exclusivamente a su "
        "destinatario.";
    struct Case {
        std::string closing;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"Saludos,\nJorge\n\n" + notice, {P("", "Saludos,"), V("Jorge"), V(""), P("", notice)}},
        {"Saluti,\nAlessandro Re\n\n" + notice,
         {P("", "Saluti,"), V("Alessandro Re"), V(""), P("", notice)}},
        {"Cordialement,\nClaire Martin\nDupont et Fils SARL\n75002 Paris\n\n" + notice + "\n",
         {P("", "Cordialement,"), V("Claire Martin"), V("Dupont et Fils SARL"), V("75002 Paris"),
          V(""), P("", notice), V("")}},
        {"Gracias por todo.\nUn abrazo,\nAna Gil\n\n" + notice,
         {P("", "Gracias por todo."), P("", "Un abrazo,"), V("Ana Gil"), V(""), P("", notice)}},
        {"Saludos,\nJorge\n\nEnviado desde mi m\u00f3vil",
         {P("", "Saludos,"), V("Jorge"), V(""), P("", "Enviado desde mi m\u00f3vil")}},
        {"Nos vemos pronto\nen Madrid\n\n" + notice,
         {P("", "Nos vemos pronto en Madrid"), V(""), P("", notice)}},
        {"Cordiali saluti\nMarco Rossi\n\n" + notice,
         {P("", "Cordiali saluti"), V("Marco Rossi"), V(""), P("", notice)}},
        {"Atentamente,\nCarmen Iglesias\nDirectora de ventas\nConstrucciones Torres S.L.\n\n" +
             notice,
         {P("", "Atentamente,"), V("Carmen Iglesias"), P("", "Directora de ventas"),
          V("Construcciones Torres S.L."), V(""), P("", notice)}},
        {"Saludos\nJuan P\u00e9rez\n\n" + notice,
         {P("", "Saludos"), V("Juan P\u00e9rez"), V(""), P("", notice)}},
        {"Nos vemos\nPilar\n\n" + notice, {P("", "Nos vemos Pilar"), V(""), P("", notice)}},
        {"Horario de oficina\nLunes a viernes 9-14\n\n" + notice,
         {P("", "Horario de oficina Lunes a viernes 9-14"), V(""), P("", notice)}},
        {"Horario:\nLunes 9-14\nMartes 9-14\n\n" + notice,
         {P("", "Horario: Lunes 9-14 Martes 9-14"), V(""), P("", notice)}},
        {"Queridos amigos,\nEste a\u00f1o ha sido\nMuy especial\n\n" + notice,
         {P("", "Queridos amigos, Este a\u00f1o ha sido Muy especial"), V(""), P("", notice)}},
    };
    const Blocks body = {P("", "Te mando el informe."), V("")};
    for (const auto& c : cases) {
        Blocks expected = body;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(closingBlocks("Te mando el informe.\n\n" + c.closing), expected) << c.closing;
    }
    // The greeting that opens a text is no closing, whatever follows it.
    EXPECT_EQ(closingBlocks("Hola,\nAna\n\n" + notice),
              (Blocks{P("", "Hola, Ana"), V(""), P("", notice)}));
}

// Above a footer in every language, a group is a closing only where its first line is a sign-off,
// with its comma or by its words: the sign-off translated alone, names, companies and addresses
// as written, titles and postscripts translated. A heading above a call to action, a product
// list or a menu is prose, joined and translated as ever, though the engine reads its plural
// noun ("NOVEDADES", "PONTOS", "Servicios") as it reads "Saludos".
TEST(PlainTextBlocksTest, AGroupAboveAFooterIsAClosingOnlyUnderASignOff) {
    const std::map<std::string, std::string> footers = {
        {"es",
         "Has recibido este correo porque est\u00e1s suscrito a nuestro bolet\u00edn. Para darte "
         "de baja, responde a este mensaje."},
        {"pt",
         "Recebeu este e-mail porque subscreveu a nossa newsletter. Para cancelar a "
         "subscri\u00e7\u00e3o, responda a esta mensagem."},
        {"fr",
         "Vous recevez cet e-mail car vous \u00eates inscrit \u00e0 notre lettre d'information. "
         "Pour vous d\u00e9sabonner, r\u00e9pondez \u00e0 ce message."},
        {"it",
         "Ricevi questa e-mail perch\u00e9 sei iscritto alla nostra newsletter. Per annullare "
         "l'iscrizione, rispondi a questo messaggio."},
        {"ca",
         "Has rebut aquest correu perqu\u00e8 est\u00e0s subscrit al nostre butllet\u00ed. Per "
         "donar-te de baixa, respon a aquest missatge."},
    };
    struct Case {
        std::string language;
        std::string group;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        // Headings, product lists, menus and calls to action.
        {"es", "NOVEDADES\nVER CAT\u00c1LOGO", {P("", "NOVEDADES VER CAT\u00c1LOGO")}},
        {"es", "OFERTAS\nVER TODAS LAS OFERTAS", {P("", "OFERTAS VER TODAS LAS OFERTAS")}},
        {"es",
         "Servicios\nConsultor\u00eda Digital\nFormaci\u00f3n Online",
         {P("", "Servicios Consultor\u00eda Digital Formaci\u00f3n Online")}},
        {"es",
         "Productos Destacados\nZapatillas Running\nCamisetas T\u00e9cnicas",
         {P("", "Productos Destacados Zapatillas Running Camisetas T\u00e9cnicas")}},
        {"es", "Gracias por tu compra\nVER PEDIDO", {P("", "Gracias por tu compra VER PEDIDO")}},
        {"pt", "PONTOS\nVER DETALHES", {P("", "PONTOS VER DETALHES")}},
        {"pt", "PRODUTOS\nVER OFERTAS", {P("", "PRODUTOS VER OFERTAS")}},
        {"pt", "Servi\u00e7os\nConsultoria Digital", {P("", "Servi\u00e7os Consultoria Digital")}},
        {"fr", "Nouveaut\u00e9s\nVoir le Catalogue", {P("", "Nouveaut\u00e9s Voir le Catalogue")}},
        {"fr",
         "Promotions\nD\u00e9couvrir les Offres",
         {P("", "Promotions D\u00e9couvrir les Offres")}},
        {"it", "PRODOTTI\nSCOPRI DI PI\u00d9", {P("", "PRODOTTI SCOPRI DI PI\u00d9")}},
        {"it", "Novit\u00e0\nScopri di pi\u00f9", {P("", "Novit\u00e0 Scopri di pi\u00f9")}},
        {"ca", "Novetats\nVeure m\u00e9s", {P("", "Novetats Veure m\u00e9s")}},
        {"ca",
         "Serveis\nConsultoria Digital\nFormaci\u00f3 en L\u00ednia",
         {P("", "Serveis Consultoria Digital Formaci\u00f3 en L\u00ednia")}},
        // Closings: a sign-off alone, above a name, above a name, a title and a company.
        {"es", "Saludos", {P("", "Saludos")}},
        {"es",
         "Un abrazo\nAna Gil\nDirectora de ventas\nTiendas Gil S.L.",
         {P("", "Un abrazo"), V("Ana Gil"), P("", "Directora de ventas"), V("Tiendas Gil S.L.")}},
        {"es",
         "\u00a1Hasta pronto!\nEquipo Tiendas Gil",
         {P("", "\u00a1Hasta pronto!"), V("Equipo Tiendas Gil")}},
        {"es",
         "Gracias por todo.\nUn abrazo\nAna Gil",
         {P("", "Gracias por todo."), P("", "Un abrazo"), V("Ana Gil")}},
        {"es",
         "Un saludo\nLuis\nPD: te llamo el lunes 12",
         {P("", "Un saludo"), V("Luis"), P("", "PD: te llamo el lunes 12")}},
        {"es", "GRACIAS\nEQUIPO TIENDAS GIL", {P("", "GRACIAS"), V("EQUIPO TIENDAS GIL")}},
        {"pt",
         "Cumprimentos\nAna Silva\nGestora de Clientes",
         {P("", "Cumprimentos"), V("Ana Silva"), V("Gestora de Clientes")}},
        {"pt",
         "Com os melhores cumprimentos\nRui Costa\nLoja Costa, Lda.",
         {P("", "Com os melhores cumprimentos"), V("Rui Costa"), V("Loja Costa, Lda.")}},
        {"pt", "Abra\u00e7os\nJo\u00e3o", {P("", "Abra\u00e7os"), V("Jo\u00e3o")}},
        {"fr",
         "Cordialement\nClaire Martin\nResponsable Commerciale\nDupont et Fils SARL",
         {P("", "Cordialement"), V("Claire Martin"), V("Responsable Commerciale"),
          V("Dupont et Fils SARL")}},
        {"fr", "Bien \u00e0 vous\nPierre Dupont", {P("", "Bien \u00e0 vous"), V("Pierre Dupont")}},
        {"fr", "Amiti\u00e9s,\nClaire", {P("", "Amiti\u00e9s,"), V("Claire")}},
        {"it",
         "Un caro saluto\nGiulia Bianchi\nUfficio Commerciale",
         {P("", "Un caro saluto"), V("Giulia Bianchi"), V("Ufficio Commerciale")}},
        {"it", "Grazie\nStella", {P("", "Grazie"), V("Stella")}},
        {"ca",
         "Salutacions\nMontse Puig\nCap de Vendes",
         {P("", "Salutacions"), V("Montse Puig"), V("Cap de Vendes")}},
        {"ca", "Una abra\u00e7ada\nJordi", {P("", "Una abra\u00e7ada"), V("Jordi")}},
        {"ca",
         "Atentament\nJordi Pujol\nCarrer Major 3\n08001 Barcelona",
         {P("", "Atentament"), V("Jordi Pujol"), V("Carrer Major 3"), V("08001 Barcelona")}},
    };
    const Blocks body = {P("", "Te mando el informe."), V("")};
    for (const auto& c : cases) {
        const std::string& footer = footers.at(c.language);
        Blocks expected = body;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {V(""), P("", footer)});
        EXPECT_EQ(closingBlocks("Te mando el informe.\n\n" + c.group + "\n\n" + footer), expected)
            << c.group;
    }
}

// The closing starts at a sign-off above names even when the prose above it never finished its
// sentence; a paragraph that merely ends with a short line stays one paragraph.
TEST(PlainTextBlocksTest, AClosingRightUnderUnfinishedProseGetsLinesOfItsOwn) {
    const std::string prose = "Te espero ma\u00f1ana a las diez en la oficina central";
    struct Case {
        std::string text;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {prose + "\nSaludos,\nRosa", {P("", prose), P("", "Saludos,"), V("Rosa")}},
        {prose + " y luego\nvamos a comer\nUn abrazo,\nPaz Iglesias\nCalle Mayor 5\n",
         {P("", prose + " y luego vamos a comer"), P("", "Un abrazo,"), V("Paz Iglesias"),
          V("Calle Mayor 5"), V("")}},
        {prose + ".\nNos vemos.\nPilar", {P("", prose + "."), P("", "Nos vemos."), V("Pilar")}},
        // Wrapped prose that goes on under a comma is no closing.
        {prose + " con\nJuan,\nque viene de Madrid",
         {P("", prose + " con Juan, que viene de Madrid")}},
        {prose + " y\nMadrid,\nBarcelona y Valencia.",
         {P("", prose + " y Madrid, Barcelona y Valencia.")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(closingBlocks(c.text), c.expected) << c.text;
    }
}

// The engine is asked about one line at most, and only where a sign-off or a name may stand;
// the greeting that opens a text is no sign-off, so a word under it is not taken for a name.
TEST(PlainTextBlocksTest, TheEngineIsAskedOnlyWhereASignOffOrANameMayStand) {
    struct Case {
        std::string text;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"Te mando el informe.\n\nSaludos\nJuan P\u00e9rez\nCalle Mayor 5\n", {"Saludos"}},
        {"Te mando el informe.\n\nUn saludo,\nMar\nDirectora\nPorto\n", {}},
        {"Te mando el informe.\n\nMar\nCalle Mayor 5\n", {}},
        {"Te mando el informe.\n\nSolana Arquitectos S.L.\nMarta\n", {}},
        {"Te mando el informe.\n\nRosa\n", {"Rosa"}},
        {"Te mando el informe.\n\nHasta ma\u00f1ana.\n", {}},
        {"Hola,\n\nVale\n", {"Vale"}},
        // Above a footer a sign-off is told by its words: a heading is never read, and the
        // postscript under a sign-off is read in the one call.
        {"Te mando el informe.\n\nNOVEDADES\nVER CAT\u00c1LOGO\n\nPara darte de baja, responde "
         "a este mensaje.\n",
         {}},
        {"Te mando el informe.\n\nUn saludo\nLuis\nPD: te llamo el lunes 12\n\nPara darte de "
         "baja, responde a este mensaje.\n",
         {"PD: te llamo el lunes 12"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        closingBlocks(c.text, &asked);
        EXPECT_EQ(asked, c.asked) << c.text;
    }
    EXPECT_EQ(closingBlocks("Hola,\n\nVale\n"),
              (Blocks{P("", "Hola,"), V(""), P("", "Vale"), V("")}));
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

// One reading at most per part, for the line where a sign-off may stand; its time comes off the
// translation's, and counts in the outcome's.
TEST(PlainTextTranslateTest, TheClosingLineIsReadOnceAndItsTimeComesOffTheTranslations) {
    auto engine = std::make_shared<tolvane::testing::FakeTranslationService>();
    engine->setDictionary(closingWordReadings());
    RecordingTranslator translator;
    translator.reading = [&](const Texts& texts) {
        return TextAnalysisOutcome{engine->analyse("es", "en", texts, nullptr), 500};
    };
    const std::string text = "Te mando el informe.\n\nSaludos\nMar\nCalle Mayor 5\n";
    auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, std::nullopt);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text, "[Te mando el informe.]\n\n[Saludos]\nMar\nCalle Mayor 5\n");
    EXPECT_EQ(translator.readingCalls,
              (std::vector<std::pair<Texts, double>>{{{"Saludos"}, 0.75}}));
    EXPECT_EQ(translator.calls, (std::vector<Texts>{{"Te mando el informe.", "Saludos"}}));
    EXPECT_EQ(std::get<2>(translator.arguments.front()), 2.5);
    EXPECT_EQ(result.outcome.elapsedMs, 512);

    // No closing line to read: no reading is asked for.
    RecordingTranslator plain;
    PlainTextTranslator::translate("Te mando el informe.\n\nUn saludo,\nMar\n", "es", "en", 3.0,
                                   plain, std::nullopt);
    EXPECT_TRUE(plain.readingCalls.empty());
}

// Without a reading (an engine that has none, one that failed or ran out of time) the line where
// a sign-off may stand stays as written, and the rest is translated as ever.
TEST(PlainTextTranslateTest, WithoutAReadingTheSignOffStaysAsWritten) {
    const std::string text = "Te mando el informe.\n\nSaludos\nMar\n";
    RecordingTranslator translator;
    auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, translator, std::nullopt);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text, "[Te mando el informe.]\n\nSaludos\nMar\n");
    EXPECT_EQ(translator.readingCalls.size(), 1u);

    test_support::TemporaryHome home;
    auto clock = std::make_shared<FakeClock>();
    auto fake = std::make_shared<tolvane::testing::FakeTranslationService>(clock);
    fake->setStatus("es", "en", LanguageAvailability::Status::installed);
    fake->setDictionary(closingWordReadings());
    ServiceTextTranslator bridge(fake, clock);
    auto read = PlainTextTranslator::translate(text, "es", "en", 3.0, bridge, std::nullopt);
    EXPECT_EQ(read.text, "TE MANDO EL INFORME.\n\nSALUDOS\nMar\n");

    // A reading slower than its share of the time is given up at its deadline.
    fake->setAnalysisDelay(5.0);
    auto pending = std::async(std::launch::async, [&] {
        return PlainTextTranslator::translate(text, "es", "en", 3.0, bridge, std::nullopt);
    });
    while (clock->pendingTimers() < 2) std::this_thread::yield();  // both waits are set
    clock->advance(0.75);
    auto late = pending.get();
    EXPECT_EQ(late.text, "TE MANDO EL INFORME.\n\nSaludos\nMar\n");
    EXPECT_EQ(late.outcome.error, std::nullopt);
    EXPECT_TRUE(late.provisional);
}

// A translation made without the reading because it ran out of time is the part's text, but
// provisional: the reading would have translated the sign-off. One made without a reading the
// engine does not have, or with it, is final.
TEST(PlainTextTranslateTest, ATranslationWhoseReadingRanOutOfTimeIsProvisional) {
    const std::string text = "Te mando el informe.\n\nSaludos\nMar\n";
    RecordingTranslator late;
    late.reading = [](const Texts&) { return TextAnalysisOutcome{std::nullopt, 750, true}; };
    auto result = PlainTextTranslator::translate(text, "es", "en", 3.0, late, std::nullopt);
    EXPECT_EQ(result.text, "[Te mando el informe.]\n\nSaludos\nMar\n");
    EXPECT_TRUE(result.provisional);

    RecordingTranslator without;
    EXPECT_FALSE(
        PlainTextTranslator::translate(text, "es", "en", 3.0, without, std::nullopt).provisional);

    auto engine = std::make_shared<tolvane::testing::FakeTranslationService>();
    engine->setDictionary(closingWordReadings());
    RecordingTranslator read;
    read.reading = [&](const Texts& texts) {
        return TextAnalysisOutcome{engine->analyse("es", "en", texts, nullptr), 1};
    };
    auto answered = PlainTextTranslator::translate(text, "es", "en", 3.0, read, std::nullopt);
    EXPECT_EQ(answered.text, "[Te mando el informe.]\n\n[Saludos]\nMar\n");
    EXPECT_FALSE(answered.provisional);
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

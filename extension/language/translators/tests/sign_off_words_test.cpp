#include "extension/language/translators/sign_off_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

// A sign-off is told by its words, in any case and with its punctuation; a heading, a call to
// action or a line with any other word is none, whatever its first word.
TEST(SignOffWordsTest, TellsSignOffsFromHeadingsAndCallsToAction) {
    struct Case {
        std::string line;
        bool signOff;
    };
    const std::vector<Case> cases = {
        // Spanish
        {"Saludos", true},
        {"Un saludo", true},
        {"Un cordial saludo", true},
        {"Saludos cordiales", true},
        {"Un abrazo", true},
        {"Un fuerte abrazo", true},
        {"Un beso enorme", true},
        {"Atentamente", true},
        {"Muy atentamente", true},
        {"Muchas gracias", true},
        {"Besos", true},
        {"Hasta pronto", true},
        {"\u00a1Hasta pronto!", true},
        {"\u00a1Un abrazo!", true},
        {"SALUDOS", true},
        {"Saludos,", true},
        // Portuguese
        {"Cumprimentos", true},
        {"Com os melhores cumprimentos", true},
        {"Abra\u00e7os", true},
        {"Um abra\u00e7o", true},
        {"Beijinhos", true},
        {"Atenciosamente", true},
        {"Muito obrigada", true},
        {"At\u00e9 breve", true},
        // French
        {"Cordialement", true},
        {"Bien cordialement", true},
        {"Bien \u00e0 vous", true},
        {"Amiti\u00e9s", true},
        {"Bises", true},
        {"Sinc\u00e8res salutations", true},
        {"\u00c0 bient\u00f4t", true},
        // Italian
        {"Cordiali saluti", true},
        {"Distinti saluti", true},
        {"Un caro saluto", true},
        {"Un abbraccio", true},
        {"Grazie mille", true},
        {"A presto", true},
        // Catalan
        {"Salutacions", true},
        {"Salutacions cordials", true},
        {"Una abra\u00e7ada", true},
        {"Atentament", true},
        {"Moltes gr\u00e0cies", true},
        {"Petons", true},
        {"Fins aviat", true},
        // Wishes for the day or the weekend close a letter too
        {"Buen d\u00eda", true},
        {"\u00a1Que tengas un buen d\u00eda!", true},
        {"Bom fim de semana", true},
        {"Bonne journ\u00e9e", true},
        {"Bon week-end !", true},
        {"Buona giornata", true},
        {"Bon cap de setmana", true},
        // English and German
        {"Kind regards", true},
        {"Thank you", true},
        {"Mit freundlichen Gr\u00fc\u00dfen", true},
        {"Viele Gr\u00fc\u00dfe", true},
        // Headings, product lists and calls to action
        {"NOVEDADES", false},
        {"VER CAT\u00c1LOGO", false},
        {"Servicios", false},
        {"Consultor\u00eda Digital", false},
        {"PONTOS", false},
        {"VER DETALHES", false},
        {"PRODUTOS", false},
        {"VER OFERTAS", false},
        {"Nouveaut\u00e9s", false},
        {"Voir le Catalogue", false},
        {"Novit\u00e0", false},
        {"Scopri di pi\u00f9", false},
        {"Novetats", false},
        {"Veure m\u00e9s", false},
        {"Horario de oficina", false},
        // A sign-off's word with any other word, or a word that only goes with one
        {"Gracias por tu compra", false},
        {"Saludos desde Sevilla", false},
        {"Muchas", false},
        {"Un", false},
        {"Bien", false},
        {"Nos vemos", false},
        {"Buen d\u00eda para comprar", false},
        {"Bonne journ\u00e9e de soldes", false},
        {"Saludos, Ana", false},
        {"", false},
        {"\u00a1!", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignOffWords::isSignOff(c.line), c.signOff) << c.line;
    }
}

}  // namespace
}  // namespace tolvane

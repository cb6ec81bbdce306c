#pragma once

// Readings of closing words as the Spanish, French, Portuguese, Italian and Catalan dictionaries
// give them, for the tests of how a closing line reads; a word not listed is one the dictionary
// does not know. Header-only, for tests.
#include <map>
#include <string>
#include <vector>

#include "platform/translation/word_analysis.h"

namespace tolvane {

inline const std::map<std::string, std::vector<WordReading>>& closingWordReadings() {
    using WordClass = WordReading::WordClass;
    const WordReading name{WordClass::properNoun, false};
    const WordReading noun{WordClass::noun, false};
    const WordReading nouns{WordClass::noun, true};
    const WordReading adverb{WordClass::adverb, false};
    const WordReading interjection{WordClass::interjection, false};
    const WordReading adjective{WordClass::adjective, false};
    const WordReading adjectives{WordClass::adjective, true};
    const WordReading determiner{WordClass::determiner, true};
    const WordReading verb{WordClass::verb, false};
    const WordReading finiteVerb{WordClass::verb, false, true};
    const WordReading preposition{WordClass::preposition, false};
    const WordReading comma{WordClass::punctuation, false};
    static const std::map<std::string, std::vector<WordReading>> words = {
        // sign-offs and thanks, and the words that go with them
        {"Saludos", {nouns}},
        {"Atentamente", {adverb}},
        {"Besos", {nouns}},
        {"Abrazos", {nouns}},
        {"Gracias", {interjection, nouns}},
        {"Cordialmente", {adverb}},
        {"Muchas", {determiner}},
        {"Cordiales", {adjectives}},
        {"Cordial", {adjective}},
        {"Cordiali", {adjectives}},
        {"saluti", {nouns}},
        {"Un", {determiner}},
        {"Saludo", {noun}},
        {"Bien", {adverb, noun}},
        {"Cordialement", {adverb}},
        {"Amitiés", {nouns}},
        {"Merci", {noun}},
        {"Abraços", {nouns}},
        {"Obrigado", {interjection, verb}},
        {"Grazie", {nouns}},
        {"Salutacions", {nouns}},
        {"Atentament", {adverb}},
        {"Petons", {nouns}},
        // first names that are common words too, and other names
        {"Mar", {noun, name}},
        {"Rosa", {noun, adjective, name}},
        {"Luz", {noun, name}},
        {"Pilar", {noun, name}},
        {"Sol", {noun, name}},
        {"Dolores", {nouns, name}},
        {"Neus", {nouns, name}},
        {"Pierre", {name, noun}},
        {"Juan", {name}},
        {"Pérez", {name}},
        {"Ana", {name}},
        {"Lucía", {name}},
        {"Carmen", {name}},
        {"Cruz", {noun, name}},
        {"de", {preposition}},
        {"la", {determiner}},
        // towns, surnames and companies read as common words only
        {"Porto", {verb}},
        {"Iglesias", {nouns}},
        {"Correos", {nouns, verb}},
        {"Ángeles", {nouns}},
        {"Reyes", {nouns}},
        {"Herrero", {noun}},
        {"Marco", {noun, verb}},
        {"Rossi", {adjectives}},
        {"Feliz", {adjective}},
        {"Navidad", {noun}},
        {",", {comma}},
        // headings of product lists and menus: plural nouns, as "Saludos" is
        {"NOVEDADES", {nouns}},
        {"OFERTAS", {nouns, finiteVerb}},
        {"Servicios", {nouns}},
        {"Productos", {nouns}},
        {"PONTOS", {nouns}},
        {"PRODUTOS", {nouns}},
        {"Servi\u00e7os", {nouns}},
        {"Nouveaut\u00e9s", {nouns}},
        {"Promotions", {nouns}},
        {"PRODOTTI", {nouns, verb}},
        {"Novit\u00e0", {noun}},
        {"Novetats", {nouns}},
        {"Serveis", {nouns}},
        {"Cumprimentos", {nouns}},
        {"Com", {preposition}},
        {"os", {determiner}},
        {"melhores", {adjectives}},
        {"cumprimentos", {nouns}},
        {"caro", {adjective}},
        {"saluto", {noun, finiteVerb}},
        {"Una", {determiner}},
        {"abra\u00e7ada", {noun, verb}},
        {"abrazo", {noun, finiteVerb}},
        {"saludo", {noun, finiteVerb}},
        {"\u00a1Hasta", {preposition}},
        {"pronto", {adverb}},
        {"GRACIAS", {interjection, nouns}},
        // the verbs of postscripts and notes, and address words that can be verbs as well
        {"llamo", {finiteVerb}},
        {"Vuelvo", {finiteVerb}},
        {"ligo-te", {finiteVerb}},
        {"rappelle", {finiteVerb}},
        {"chiamo", {finiteVerb}},
        {"truco", {finiteVerb}},
        {"Torno", {finiteVerb}},
        {"andar", {verb, noun, finiteVerb}},
        {"Paseo", {noun, finiteVerb}},
        {"\u00e9tage", {finiteVerb}},
        {"el", {determiner}},
        {"lunes", {noun}},
    };
    return words;
}

}  // namespace tolvane

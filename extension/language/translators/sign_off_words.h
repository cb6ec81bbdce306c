#pragma once

#include <string_view>

namespace tolvane {

// Whether a line is a sign-off by its words alone, in the languages mail is read in here
// (Spanish, Portuguese, Galician, French, Italian, Catalan, English, German): a closed table of
// valedictions, read without the engine. The engine's dictionary reads a heading's plural noun
// ("NOVEDADES", "PONTOS", "Servicios") exactly as it reads "Saludos", so only the words
// themselves tell a sign-off from a heading.
namespace SignOffWords {

// The line, in any case and with the punctuation around its words ("¡Un abrazo!", "Saludos,")
// set aside, is made of sign-off words: at least one that is a sign-off on its own ("Saludos",
// "Atentamente", "Cordialement", "Abraços", "saluti", "Salutacions", "Regards", "Grüße") and
// any others that go with one ("Un", "Muchas", "cordiales", "Bien", "Com os melhores",
// "Cordiali", "Una"), or it is one of a few sign-offs built of other words ("Hasta pronto",
// "Bien à vous", "Até breve", "A presto", "Fins aviat"). A heading ("Novedades", "PONTOS"), a
// call to action ("VER DETALHES", "Voir le catalogue") or a line with any other word ("Gracias
// por tu compra", "Saludos desde Sevilla") is none.
bool isSignOff(std::string_view line);

}  // namespace SignOffWords
}  // namespace tolvane

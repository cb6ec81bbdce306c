#pragma once

#include "platform/translation/word_analysis.h"

namespace tolvane {

// What the engine's dictionary tells of a closing line that could be a sign-off as well as a
// name ("Saludos" or "Mar" above the sender's name, "Rosa" alone at the end). The dictionary
// gives a first name that is also a common word a proper-noun reading beside the common one
// ("Mar", "Rosa", "Pierre"); a sign-off has none, and reads as an adverb ("Atentamente",
// "Cordialement"), an interjection ("Gracias", "Obrigado") or a plural noun ("Saludos",
// "Amitiés", "Abraços"), alone or with words that go with it ("Muchas", "Cordiales", "Bien").
namespace ClosingLineReading {

// Every word with a letter is known to the dictionary and none can be a name; every one reads as
// a sign-off's word (an adverb, an interjection or a plural noun) or a word that goes with one (a
// determiner, an adjective, a preposition or a conjunction), at least one as the former, and a
// line of several words holds a word of the second kind too: two plural nouns ("Ángeles
// Reyes", "Flores Torres") are a name.
bool readsAsSignOff(const TextAnalysis& words);

// Every word with a letter that begins with a capital can be a proper noun ("Mar", "Juan Pérez",
// "Ana de la Cruz"), and there is one.
bool readsAsName(const TextAnalysis& words);

// A line with a number says something when a word of it before the first number reads as a
// finite verb and as nothing else ("PD: te llamo el lunes 12", "Vuelvo el día 20", "PS:
// ligo-te amanhã às 10"): an address or a telephone line has no verb, a word of one that could
// be a verb has other readings too ("Paseo", "Ronda"), and the floor comes after its number
// ("2º andar", "2e étage", which the French dictionary knows only as a verb).
bool readsAsNote(const TextAnalysis& words);

}  // namespace ClosingLineReading
}  // namespace tolvane

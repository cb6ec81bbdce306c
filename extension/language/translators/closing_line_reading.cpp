/*
 * Judges from dictionary readings whether a closing line is a sign-off, a name or a note. Small
 * tests look at one reading, anyReading applies them to a word, and the three public functions
 * combine the answers over the line. A line cannot be both a sign-off and a name, since one
 * refuses any proper-noun reading on a word with letters and the other requires one. An empty line
 * is none of the three.
 */
#include "extension/language/translators/closing_line_reading.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "extension/visible_text/text_units.h"

namespace tolvane {
namespace ClosingLineReading {

namespace {

using WordClass = WordReading::WordClass;

// False for a word without readings, so an unknown word passes no test made through this.
bool anyReading(const AnalysedWord& word, bool (*test)(const WordReading&)) {
    return std::any_of(word.readings.begin(), word.readings.end(), test);
}

bool isProperNoun(const WordReading& reading) {
    return reading.wordClass == WordClass::properNoun;
}

bool isVerb(const WordReading& reading) {
    return reading.wordClass == WordClass::verb;
}

bool isFiniteVerb(const WordReading& reading) {
    return isVerb(reading) && reading.finite;
}

// What a sign-off is built around: "Atentamente", "Gracias", "Saludos".
bool isSignOffHead(const WordReading& reading) {
    return reading.wordClass == WordClass::adverb || reading.wordClass == WordClass::interjection ||
           (reading.wordClass == WordClass::noun && reading.plural);
}

bool isSingularNoun(const WordReading& reading) {
    return reading.wordClass == WordClass::noun && !reading.plural;
}

bool isDeterminer(const WordReading& reading) {
    return reading.wordClass == WordClass::determiner;
}

// What goes with the head of a sign-off: "Muchas", "Cordiales", "Bien", "com os".
bool goesWithSignOff(const WordReading& reading) {
    switch (reading.wordClass) {
        case WordClass::determiner:
        case WordClass::adjective:
        case WordClass::adverb:
        case WordClass::interjection:
        case WordClass::preposition:
        case WordClass::conjunction:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool readsAsSignOff(const TextAnalysis& words) {
    size_t count = 0;
    bool head = false;
    bool companion = false;
    bool determiner = false;
    bool singularNoun = false;
    for (const AnalysedWord& word : words) {
        if (!TextUnits::containsLetter(word.written)) continue;
        ++count;
        // One unknown word or possible name rules out the whole line, whatever its other words
        // are.
        if (word.readings.empty() || anyReading(word, isProperNoun)) return false;
        const bool asHead = anyReading(word, isSignOffHead);
        const bool asCompanion = anyReading(word, goesWithSignOff);
        const bool asSingularNoun = anyReading(word, isSingularNoun);
        if (!asHead && !asCompanion && !asSingularNoun) return false;
        head = head || asHead;
        companion = companion || asCompanion;
        determiner = determiner || anyReading(word, isDeterminer);
        // Counts only a word with no better use: a singular noun that can also be an adjective is
        // taken as a companion instead.
        singularNoun = singularNoun || (asSingularNoun && !asHead && !asCompanion);
    }
    // A singular noun heads a sign-off only after a determiner ("Un Saludo", "Un Abrazo"): alone
    // it may well be a surname ("Herrero", "Pastor").
    if (singularNoun) return determiner;
    // In "Muchas Gracias" the second word is the head and the first its companion. An adverb or
    // interjection sets both flags by itself, so a line of several words may pass with it alone,
    // while words that are only plural nouns set just head and fail.
    return head && (count == 1 || companion);
}

bool readsAsName(const TextAnalysis& words) {
    bool name = false;
    for (const AnalysedWord& word : words) {
        if (!TextUnits::containsLetter(word.written)) continue;
        // Lowercase words, such as "de" and "la" in "Ana de la Cruz", are passed over whatever
        // their readings. Letters of a script without case are not lowercase, so those words are
        // tested like capitalised ones.
        if (u_islower(static_cast<UChar32>(TextUnits::firstScalar(word.written)))) continue;
        // A capitalised word the dictionary does not know also ends here, as it has no proper-noun
        // reading.
        if (!anyReading(word, isProperNoun)) return false;
        name = true;
    }
    return name;
}

bool readsAsNote(const TextAnalysis& words) {
    for (const AnalysedWord& word : words) {
        // Tested before the verb, so a word that itself holds a number ends the search. In "PD: te
        // llamo el lunes 12" the answer comes at "llamo", before the number is reached.
        if (TextUnits::containsNumber(word.written)) return false;
        // One reading must be finite but the others may be any verb form; a single noun reading
        // beside them disqualifies the word.
        if (!word.readings.empty() && anyReading(word, isFiniteVerb) &&
            std::all_of(word.readings.begin(), word.readings.end(), isVerb)) {
            return true;
        }
    }
    return false;
}

}  // namespace ClosingLineReading
}  // namespace tolvane

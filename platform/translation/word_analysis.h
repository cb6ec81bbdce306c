#pragma once

#include <string>
#include <vector>

namespace tolvane {

// How an engine's dictionary reads one word, whatever engine stands behind the service: the word
// class of each reading it has for the word, whether that reading is plural, and whether a verb's
// reading is a finite form (one with a person: "llamo", "rappelle", not "andar" or "llamado").
struct WordReading {
    enum class WordClass {
        properNoun,  // a person's, a place's or an organisation's name
        noun,
        adjective,
        adverb,
        interjection,
        determiner,
        preposition,
        conjunction,
        pronoun,
        verb,
        numeral,
        punctuation,
        other,
    };

    WordClass wordClass = WordClass::other;
    bool plural = false;
    bool finite = false;  // a verb's form with a person

    bool operator==(const WordReading&) const = default;
};

// One word of a text as written, with every reading the dictionary has for it; none when the
// dictionary does not know the word.
struct AnalysedWord {
    std::string written;
    std::vector<WordReading> readings;

    bool operator==(const AnalysedWord&) const = default;
};

// The words of one text, in order.
using TextAnalysis = std::vector<AnalysedWord>;

}  // namespace tolvane

#include "platform/translation/apertium_analysis.h"

#include <array>
#include <string>
#include <utility>

#include "platform/translation/apertium_stream.h"

namespace tolvane {
namespace ApertiumAnalysis {

namespace {

using WordClass = WordReading::WordClass;

// The tags of the dictionaries' shared tag set that name a word class; the first tag of a
// reading is its class, the later ones its gender, number, person and the like.
constexpr std::array<std::pair<std::string_view, WordClass>, 26> kClassTags = {{
    {"np", WordClass::properNoun},      {"n", WordClass::noun},
    {"adj", WordClass::adjective},      {"adv", WordClass::adverb},
    {"preadv", WordClass::adverb},      {"ij", WordClass::interjection},
    {"det", WordClass::determiner},     {"predet", WordClass::determiner},
    {"pr", WordClass::preposition},     {"cnjcoo", WordClass::conjunction},
    {"cnjsub", WordClass::conjunction}, {"cnjadv", WordClass::conjunction},
    {"prn", WordClass::pronoun},        {"vblex", WordClass::verb},
    {"vbser", WordClass::verb},         {"vbhaver", WordClass::verb},
    {"vbmod", WordClass::verb},         {"vaux", WordClass::verb},
    {"num", WordClass::numeral},        {"cm", WordClass::punctuation},
    {"sent", WordClass::punctuation},   {"lpar", WordClass::punctuation},
    {"rpar", WordClass::punctuation},   {"lquest", WordClass::punctuation},
    {"guio", WordClass::punctuation},   {"apos", WordClass::punctuation},
}};

// The position just after the unescaped `end` that closes what starts at `pos`, or npos.
size_t skipPast(std::string_view text, size_t pos, char end) {
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '\\') {
            ++pos;
        } else if (text[pos] == end) {
            return pos + 1;
        }
    }
    return std::string_view::npos;
}

// The pieces of a unit's body between unescaped "/", escapes kept.
std::vector<std::string_view> splitReadings(std::string_view body) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t pos = 0; pos < body.size(); ++pos) {
        if (body[pos] == '\\') {
            ++pos;
        } else if (body[pos] == '/') {
            pieces.push_back(body.substr(start, pos - start));
            start = pos + 1;
        }
    }
    pieces.push_back(body.substr(start));
    return pieces;
}

// One reading: the class of its first tag, whether it is plural and whether a verb has a person
// ("llamar<vblex><pri><p1><sg>"), from its first part (the one the written word begins with,
// where several are joined by "+": "ligo-te" is "ligar<vblex><pri><p1><sg>+te<prn>...").
WordReading reading(std::string_view text) {
    WordReading result;
    bool first = true;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '\\') {
            ++pos;
            continue;
        }
        if (text[pos] == '+' && !first) break;
        if (text[pos] != '<') continue;
        const size_t end = text.find('>', pos);
        if (end == std::string_view::npos) break;
        const std::string_view tag = text.substr(pos + 1, end - pos - 1);
        if (first) result.wordClass = wordClass(tag);
        if (tag == "pl") result.plural = true;
        if (tag == "p1" || tag == "p2" || tag == "p3") {
            result.finite = result.wordClass == WordClass::verb;
        }
        first = false;
        pos = end;
    }
    return result;
}

}  // namespace

WordClass wordClass(std::string_view tag) {
    for (const auto& [name, wordClass] : kClassTags) {
        if (name == tag) return wordClass;
    }
    return WordClass::other;
}

std::optional<TextAnalysis> decode(std::string_view answer, uint64_t sequence) {
    const std::string block = ApertiumStream::sequenceBlock(sequence);
    if (answer.substr(0, block.size()) != block) return std::nullopt;
    TextAnalysis words;
    size_t pos = block.size();
    while (pos < answer.size()) {
        const char c = answer[pos];
        if (c == '\\') {
            pos += 2;
        } else if (c == '[') {
            pos = skipPast(answer, pos + 1, ']');
            if (pos == std::string_view::npos) return std::nullopt;
        } else if (c == '^') {
            const size_t end = skipPast(answer, pos + 1, '$');
            if (end == std::string_view::npos) return std::nullopt;
            const auto pieces = splitReadings(answer.substr(pos + 1, end - pos - 2));
            AnalysedWord word{ApertiumStream::unescape(pieces.front()), {}};
            for (size_t i = 1; i < pieces.size(); ++i) {
                // "*written": the dictionary does not know the word.
                if (!pieces[i].empty() && pieces[i][0] == '*') continue;
                word.readings.push_back(reading(pieces[i]));
            }
            words.push_back(std::move(word));
            pos = end;
        } else {
            ++pos;
        }
    }
    return words;
}

}  // namespace ApertiumAnalysis
}  // namespace tolvane

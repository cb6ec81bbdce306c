#include "platform/translation/apertium_answer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace tolvane {
namespace ApertiumAnswer {

namespace {

struct Marker {
    std::size_t start = 0;
    std::size_t length = 0;
    bool closing = false;
    std::string id;  // the digits
};

// An inline marker "<xN>" or "</xN>" at pos.
std::optional<Marker> markerAt(std::string_view text, std::size_t pos) {
    std::size_t i = pos;
    if (i >= text.size() || text[i] != '<') return std::nullopt;
    Marker marker;
    marker.start = pos;
    ++i;
    if (i < text.size() && text[i] == '/') {
        marker.closing = true;
        ++i;
    }
    if (i >= text.size() || text[i] != 'x') return std::nullopt;
    ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits || i >= text.size() || text[i] != '>') return std::nullopt;
    marker.id = std::string(text.substr(digits, i - digits));
    marker.length = i + 1 - pos;
    return marker;
}

std::vector<Marker> markersOf(std::string_view text) {
    std::vector<Marker> markers;
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos;
         pos = text.find('<', pos + 1)) {
        if (auto marker = markerAt(text, pos)) markers.push_back(std::move(*marker));
    }
    return markers;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether the stretch [from, to) holds anything but white space once its markers are set aside.
bool holdsWords(std::string_view text, const std::vector<Marker>& markers, std::size_t from,
                std::size_t to) {
    std::size_t next = 0;
    for (std::size_t pos = from; pos < to; ++pos) {
        while (next < markers.size() && markers[next].start + markers[next].length <= pos) ++next;
        if (next < markers.size() && markers[next].start <= pos) {
            pos = markers[next].start + markers[next].length - 1;
            continue;
        }
        if (!isSpace(text[pos])) return true;
    }
    return false;
}

struct Pair {
    const Marker* open = nullptr;
    const Marker* close = nullptr;
};

// The first opening marker of each id with the first closing marker after it.
std::map<std::string, Pair> pairsOf(const std::vector<Marker>& markers) {
    std::map<std::string, Pair> pairs;
    for (const Marker& marker : markers) {
        Pair& pair = pairs[marker.id];
        if (!marker.closing && pair.open == nullptr) pair.open = &marker;
        if (marker.closing && pair.open != nullptr && pair.close == nullptr) pair.close = &marker;
    }
    return pairs;
}

bool isTagCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '@' || c == '+' || c == ':' || c == '-';
}

bool isMark(char c) {
    return c == '#' || c == '@' || c == '*';
}

// One piece of an answer in the stream format: a format block ("[...]", the sender's own text
// or a marker, passed through every stage untouched) or one character, escaped or not.
struct Unit {
    std::size_t length = 0;
    char value = 0;  // the character; 0 for a block or a byte of a longer character
    bool block = false;
};

Unit unitAt(std::string_view answer, std::size_t pos) {
    const char c = answer[pos];
    if (c == '\\' && pos + 1 < answer.size()) return {2, answer[pos + 1], false};
    if (c != '[') return {1, c, false};
    std::size_t i = pos + 1;
    while (i < answer.size() && answer[i] != ']') i += answer[i] == '\\' ? 2 : 1;
    return {std::min(i + 1, answer.size()) - pos, 0, true};
}

// Length of an analysis tag ("<prn>", "<*prn>", escaped or not) at pos, or 0. Every "<" and ">"
// the leg's input held travelled inside a format block, so one outside a block is the engine's.
std::size_t tagLength(std::string_view answer, std::size_t pos) {
    Unit unit = unitAt(answer, pos);
    if (unit.block || unit.value != '<') return 0;
    std::size_t i = pos + unit.length;
    if (i < answer.size() && (unit = unitAt(answer, i)).value == '*' && !unit.block) {
        i += unit.length;
    }
    const std::size_t name = i;
    while (i < answer.size() && !(unit = unitAt(answer, i)).block && isTagCharacter(unit.value)) {
        i += unit.length;
    }
    if (i == name || i >= answer.size()) return 0;
    unit = unitAt(answer, i);
    if (unit.block || unit.value != '>') return 0;
    return i + unit.length - pos;
}

}  // namespace

std::string removeAnalysisTags(std::string_view answer) {
    if (answer.find('<') == std::string_view::npos) return std::string(answer);
    std::string out;
    out.reserve(answer.size());
    std::size_t pos = 0;
    std::size_t lastUnit = 0;  // where the last character written to `out` starts
    bool lastIsMark = false;   // that character is a mark outside any block
    bool afterTag = false;
    while (pos < answer.size()) {
        if (const std::size_t length = tagLength(answer, pos)) {
            // The generator's mark for a word it could not form goes with the tags.
            if (!afterTag && lastIsMark) out.resize(lastUnit);
            lastIsMark = false;
            afterTag = true;
            pos += length;
            continue;
        }
        const Unit unit = unitAt(answer, pos);
        lastUnit = out.size();
        lastIsMark = !unit.block && isMark(unit.value);
        afterTag = false;
        out.append(answer.substr(pos, unit.length));
        pos += unit.length;
    }
    return out;
}

std::string dropEmptiedMarkerPairs(std::string_view answer, std::string_view input) {
    if (answer.find("<x") == std::string_view::npos) return std::string(answer);
    const std::vector<Marker> inputMarkers = markersOf(input);
    const std::map<std::string, Pair> inputPairs = pairsOf(inputMarkers);
    const std::vector<Marker> answerMarkers = markersOf(answer);
    const std::map<std::string, Pair> answerPairs = pairsOf(answerMarkers);

    std::vector<const Marker*> dropped;
    for (const auto& [id, pair] : answerPairs) {
        if (pair.open == nullptr || pair.close == nullptr) continue;
        const auto held = inputPairs.find(id);
        if (held == inputPairs.end() || held->second.open == nullptr ||
            held->second.close == nullptr) {
            continue;
        }
        const std::size_t heldFrom = held->second.open->start + held->second.open->length;
        if (!holdsWords(input, inputMarkers, heldFrom, held->second.close->start)) continue;
        const std::size_t from = pair.open->start + pair.open->length;
        if (holdsWords(answer, answerMarkers, from, pair.close->start)) continue;
        dropped.push_back(pair.open);
        dropped.push_back(pair.close);
    }
    if (dropped.empty()) return std::string(answer);
    std::string out;
    out.reserve(answer.size());
    std::size_t pos = 0;
    for (const Marker& marker : answerMarkers) {
        bool drop = false;
        for (const Marker* candidate : dropped) drop = drop || candidate == &marker;
        if (!drop) continue;
        out.append(answer.substr(pos, marker.start - pos));
        pos = marker.start + marker.length;
    }
    out.append(answer.substr(pos));
    return out;
}

}  // namespace ApertiumAnswer
}  // namespace tolvane

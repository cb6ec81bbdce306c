#include "extension/language/translators/html_markers.h"

#include "extension/language/translators/html_character_references.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace tolvane::HtmlTranslator {

namespace {

using Kind = Segment::Part::Kind;

void appendMarker(std::string& out, const Segment::Part& part) {
    const std::string id = std::to_string(part.id);
    if (part.kind == Kind::verbatim) {
        // An empty pair: the service keeps it in place and has no words of it to translate.
        out += "<x" + id + "></x" + id + ">";
        return;
    }
    out += part.kind == Kind::open ? "<x" : "</x";
    out += id;
    out += '>';
}

// The marker number: ASCII digits only (the pattern's \d also takes other scripts' digits) and
// within range.
std::optional<std::size_t> readId(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(value);
}

// Text as the segment's place in the document reads it: escaped, or as it stands in raw text.
std::string writeText(std::string_view text, const Segment& segment) {
    return segment.rawText ? std::string(text) : escapeText(text);
}

// A text translated on its own starts with a capital, as a sentence would; inside a sentence
// ("si tu es <b>disponible</b>") it keeps the case its original began with.
std::string inOriginalCase(std::string_view translation, std::string_view original) {
    std::string out(translation);
    const std::size_t at = out.find_first_not_of(' ');
    const std::size_t from = original.find_first_not_of(" \t\n\r\f");
    if (at == std::string::npos || from == std::string_view::npos) return out;
    UChar32 first = 0;
    int32_t end = 0;
    U8_NEXT(original.data() + from, end, static_cast<int32_t>(original.size() - from), first);
    if (first < 0 || !u_islower(first)) return out;
    UChar32 translated = 0;
    int32_t length = 0;
    U8_NEXT(out.data() + at, length, static_cast<int32_t>(out.size() - at), translated);
    if (translated < 0 || !u_isupper(translated)) return out;
    // Only a capitalised word ("Available"), never one in capitals ("NASA", "A").
    const std::size_t second = at + static_cast<std::size_t>(length);
    UChar32 next = 0;
    int32_t nextLength = 0;
    if (second >= out.size()) return out;
    U8_NEXT(out.data() + second, nextLength, static_cast<int32_t>(out.size() - second), next);
    if (next < 0 || !u_islower(next)) return out;
    char lower[U8_MAX_LENGTH];
    int32_t written = 0;
    UBool failed = false;
    U8_APPEND(lower, written, U8_MAX_LENGTH, u_tolower(translated), failed);
    if (failed) return out;
    out.replace(at, static_cast<std::size_t>(length), lower, static_cast<std::size_t>(written));
    return out;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\f") == std::string_view::npos;
}

// Which pairs (by opening id) hold non-blank text in the original, directly or in a pair inside.
std::vector<bool> pairsHoldingWords(const Segment& segment, std::size_t openCount) {
    // A pair held words when worded texts were counted between its open and its close (or the
    // end, for a pair left open): one pass, whatever the nesting depth.
    std::vector<bool> held(openCount + 1, false);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // id, worded texts before it
    std::size_t wordedTexts = 0;
    const auto closeTop = [&] {
        held[stack.back().first] = wordedTexts > stack.back().second;
        stack.pop_back();
    };
    for (const Segment::Part& part : segment.parts) {
        if (part.kind == Kind::open && part.id <= openCount)
            stack.emplace_back(part.id, wordedTexts);
        if (part.kind == Kind::close && !stack.empty()) closeTop();
        if (part.kind == Kind::text && !isBlank(part.text)) ++wordedTexts;
    }
    while (!stack.empty()) closeTop();
    return held;
}

}  // namespace

const Utf8Regex& markerPattern() {
    static const auto* pattern = new Utf8Regex("<(/?)x(\\d+)>", 0);
    return *pattern;
}

std::string markerText(const Segment& segment) {
    std::string joined;
    for (const Segment::Part& part : segment.parts) {
        if (part.kind == Kind::text) {
            joined += part.text;
        } else {
            appendMarker(joined, part);
        }
    }
    return std::string(TextUnits::trimSpaces(normalizeWhitespace(joined)));
}

std::vector<std::string> runTexts(const Segment& segment) {
    std::vector<std::string> texts;
    for (const Segment::Part& part : segment.parts) {
        if (part.kind == Kind::text) texts.push_back(normalizeWhitespace(part.text));
    }
    return texts;
}

std::optional<std::string> restoreMarkers(std::string_view translated, const Segment& segment) {
    // Opening ids run 1 … n without gaps, so the tables are indexed by id.
    // A verbatim part's pair writes its HTML at the opening marker and nothing at the closing one.
    static const std::string nothing;
    std::size_t openCount = 0;
    for (const Segment::Part& part : segment.parts) {
        if ((part.kind == Kind::open || part.kind == Kind::verbatim) && part.id > openCount)
            openCount = part.id;
    }
    std::vector<const std::string*> openRaw(openCount + 1, nullptr);
    std::vector<const std::string*> closeRaw(openCount + 1, nullptr);
    for (const Segment::Part& part : segment.parts) {
        if (part.kind == Kind::open || part.kind == Kind::verbatim) openRaw[part.id] = &part.raw;
        if (part.kind == Kind::verbatim) closeRaw[part.id] = &nothing;
        if (part.kind == Kind::close && part.id <= openCount) closeRaw[part.id] = &part.raw;
    }
    std::vector<bool> openUsed(openCount + 1, false);
    std::vector<bool> closeUsed(openCount + 1, false);
    // A pair that held words in the original must hold some in the translation: an emptied link
    // or bold word means the engine put its words elsewhere, which is as broken as a lost marker.
    // Each open pair remembers how many worded texts came before it, so a pair holds words when
    // the count has grown by its close; marking every open pair per text would be quadratic in
    // the nesting depth.
    struct OpenPair {
        std::size_t id;
        std::size_t wordedTextsBefore;
    };
    std::vector<OpenPair> stack;
    const std::vector<bool> heldWords = pairsHoldingWords(segment, openCount);
    std::size_t wordedTexts = 0;

    std::string out;
    out.reserve(translated.size() + segment.originalHtml.size());
    const auto appendText = [&](std::string_view text) {
        if (!isBlank(text)) ++wordedTexts;
        out += writeText(text, segment);
    };
    std::size_t position = 0;
    // Markers, if any, are found by the pattern; a text without "<" holds none.
    std::optional<Utf8Regex::Matcher> matcher;
    if (translated.find('<') != std::string_view::npos) {
        matcher.emplace(markerPattern());
        matcher->reset(translated);
    }
    while (matcher && matcher->find()) {
        appendText(translated.substr(position, matcher->start() - position));
        position = matcher->end();
        const bool closing = matcher->groupEnd(1) > matcher->groupStart(1);
        const auto id = readId(translated.substr(matcher->groupStart(2),
                                                 matcher->groupEnd(2) - matcher->groupStart(2)));
        if (!id) return std::nullopt;
        if (!closing) {
            if (*id > openCount || openRaw[*id] == nullptr || openUsed[*id]) return std::nullopt;
            openUsed[*id] = true;
            stack.push_back({*id, wordedTexts});
            out += *openRaw[*id];
        } else {
            if (stack.empty() || stack.back().id != *id) return std::nullopt;
            if (closeRaw[*id] == nullptr || closeUsed[*id]) return std::nullopt;
            const bool holdsWords = wordedTexts > stack.back().wordedTextsBefore;
            if (heldWords[*id] && !holdsWords) return std::nullopt;
            closeUsed[*id] = true;
            stack.pop_back();
            out += *closeRaw[*id];
        }
    }
    if (!stack.empty()) return std::nullopt;
    for (std::size_t id = 1; id <= openCount; ++id) {
        if ((openRaw[id] != nullptr && !openUsed[id]) ||
            (closeRaw[id] != nullptr && !closeUsed[id])) {
            return std::nullopt;
        }
    }
    out += writeText(translated.substr(position), segment);
    return segment.leading + out + segment.trailing;
}

std::string assembleFallback(const std::vector<std::string>& translations, const Segment& segment) {
    std::string out;
    std::size_t next = 0;
    for (const Segment::Part& part : segment.parts) {
        if (part.kind != Kind::text) {
            out += part.raw;  // a tag, or HTML kept as written
            continue;
        }
        const std::string& translation =
            next < translations.size() ? translations[next++] : part.text;
        // A text the engine gave back as nothing keeps its own words: a link or a bold word is
        // never left empty.
        const std::string own = isBlank(translation) && !isBlank(part.text)
                                    ? normalizeWhitespace(part.text)
                                    : std::string();
        const std::string cased = own.empty() ? inOriginalCase(translation, part.text) : own;
        const std::string_view words = TextUnits::trimSpaces(cased);
        const std::string_view text = part.text;
        // The run's own white space around its words: line breaks and spaces as one space,
        // no-break spaces (an indent, a gap) as the sender wrote them.
        out +=
            writeText(normalizeWhitespace(text.substr(0, leadingWhiteSpaceEnd(text, 0))), segment);
        if (words.empty()) continue;  // white space between two tags
        out += writeText(words, segment);
        out +=
            writeText(normalizeWhitespace(text.substr(trailingWhiteSpaceStart(text, 0))), segment);
    }
    return segment.leading + std::string(TextUnits::trimSpaces(out)) + segment.trailing;
}

}  // namespace tolvane::HtmlTranslator

#include "extension/language/translators/html_markers.h"

#include "extension/language/translators/html_character_references.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <charconv>
#include <cstdint>

namespace tolvane::HtmlTranslator {

namespace {

using Kind = Segment::Part::Kind;

void appendMarker(std::string& out, const Segment::Part& part) {
    out += part.kind == Kind::open ? "<x" : "</x";
    out += std::to_string(part.id);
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

bool startsWithWhiteSpace(std::string_view text) {
    if (text.empty()) return false;
    const CharacterView chars(text);
    return TextUnits::isWhiteSpace(text.substr(0, chars.next(0)));
}

bool endsWithWhiteSpace(std::string_view text) {
    const CharacterView chars(text);
    std::size_t last = 0;
    bool any = false;
    for (std::size_t pos = 0; pos < text.size(); pos = chars.next(pos)) {
        last = pos;
        any = true;
    }
    return any && TextUnits::isWhiteSpace(text.substr(last));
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
    std::size_t openCount = 0;
    for (const Segment::Part& part : segment.parts) {
        if (part.kind == Kind::open && part.id > openCount) openCount = part.id;
    }
    std::vector<const std::string*> openRaw(openCount + 1, nullptr);
    std::vector<const std::string*> closeRaw(openCount + 1, nullptr);
    for (const Segment::Part& part : segment.parts) {
        if (part.kind == Kind::open) openRaw[part.id] = &part.raw;
        if (part.kind == Kind::close && part.id <= openCount) closeRaw[part.id] = &part.raw;
    }
    std::vector<bool> openUsed(openCount + 1, false);
    std::vector<bool> closeUsed(openCount + 1, false);
    std::vector<std::size_t> stack;

    std::string out;
    out.reserve(translated.size() + segment.originalHtml.size());
    std::size_t position = 0;
    // Markers, if any, are found by the pattern; a text without "<" holds none.
    std::optional<Utf8Regex::Matcher> matcher;
    if (translated.find('<') != std::string_view::npos) {
        matcher.emplace(markerPattern());
        matcher->reset(translated);
    }
    while (matcher && matcher->find()) {
        out += escapeText(translated.substr(position, matcher->start() - position));
        position = matcher->end();
        const bool closing = matcher->groupEnd(1) > matcher->groupStart(1);
        const auto id = readId(translated.substr(matcher->groupStart(2),
                                                 matcher->groupEnd(2) - matcher->groupStart(2)));
        if (!id) return std::nullopt;
        if (!closing) {
            if (*id > openCount || openRaw[*id] == nullptr || openUsed[*id]) return std::nullopt;
            openUsed[*id] = true;
            stack.push_back(*id);
            out += *openRaw[*id];
        } else {
            if (stack.empty() || stack.back() != *id) return std::nullopt;
            if (closeRaw[*id] == nullptr || closeUsed[*id]) return std::nullopt;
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
    out += escapeText(translated.substr(position));
    return segment.leading + out + segment.trailing;
}

std::string assembleFallback(const std::vector<std::string>& translations, const Segment& segment) {
    std::string out;
    std::size_t next = 0;
    for (const Segment::Part& part : segment.parts) {
        if (part.kind != Kind::text) {
            out += part.raw;
            continue;
        }
        const std::string& translation =
            next < translations.size() ? translations[next++] : part.text;
        if (startsWithWhiteSpace(part.text)) out += ' ';
        out += escapeText(TextUnits::trimSpaces(translation));
        if (endsWithWhiteSpace(part.text)) out += ' ';
    }
    return segment.leading + std::string(TextUnits::trimSpaces(out)) + segment.trailing;
}

}  // namespace tolvane::HtmlTranslator

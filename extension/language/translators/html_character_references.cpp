#include "extension/language/translators/html_character_references.h"

#include "extension/language/translators/html_ascii_character.h"
#include "extension/language/translators/html_named_references_table.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

namespace tolvane::HtmlTranslator {

namespace {

constexpr std::size_t kLongestReferenceName = 32;
constexpr std::size_t kLongestLegacyName = 6;  // "frac12", "middot" …

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Whether the whole character at pos is the ASCII character c. pos may lie anywhere: a byte that
// is only part of a larger character (after a prepended mark, before a combining one) is not c.
bool isCharacter(std::string_view text, std::size_t pos, char c) {
    return isWholeAsciiCharacter(text, pos, c);
}

std::size_t findCharacter(std::string_view text, std::size_t from, char c) {
    while (true) {
        const std::size_t hit = text.find(c, from);
        if (hit == std::string_view::npos || isCharacter(text, hit, c)) return hit;
        from = hit + 1;
    }
}

int digitValue(char c, int radix) {
    if (c >= '0' && c <= '9') return c - '0';
    if (radix == 16) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

bool isAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The numeric reference whose "#" is at hash. Returns false when no digit follows (the caller
// then treats it like a named reference); otherwise appends the character and sets end to the
// position after the digits and an optional ";".
bool decodeNumeric(std::string_view text, std::size_t hash, std::string& out, std::size_t& end) {
    std::size_t q = hash + 1;
    int radix = 10;
    if (isCharacter(text, q, 'x') || isCharacter(text, q, 'X')) {
        radix = 16;
        ++q;
    }
    const std::size_t digitsStart = q;
    std::uint64_t value = 0;
    bool overflow = false;
    while (q < text.size()) {
        const int digit = digitValue(text[q], radix);
        if (digit < 0 || !isCharacter(text, q, text[q])) break;
        if (!overflow) {
            value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu) overflow = true;
        }
        ++q;
    }
    if (q == digitsStart) return false;

    char32_t scalar = overflow ? U'\uFFFD' : static_cast<char32_t>(value);
    const auto& c1 = c1Replacements();
    if (auto it = c1.find(static_cast<std::uint32_t>(scalar)); it != c1.end()) scalar = it->second;
    if (scalar == 0 || scalar >= 0x110000 || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        scalar = U'\uFFFD';
    }
    appendUtf8(out, scalar);
    if (isCharacter(text, q, ';')) ++q;
    end = q;
    return true;
}

// The named reference whose name starts at p. Appends its text and sets end after the ";" when
// the name is known; false otherwise. Names in the table are ASCII letters and digits, so the
// scan stops at the first other byte: a name holding anything else cannot be a key. Without a
// known name and its ";", the longest legacy name the text begins with is decoded on its own, as
// browsers decode text ("&nbsp5", "&copy 2024", "&notit;").
bool decodeNamed(std::string_view text, std::size_t p, std::string& out, std::size_t& end) {
    std::size_t k = p;
    while (k < text.size() && k - p <= kLongestReferenceName && isAsciiAlphanumeric(text[k])) ++k;
    if (k == p) return false;
    const auto& table = namedReferences();
    if (k - p <= kLongestReferenceName && isCharacter(text, k, ';')) {
        const auto it = table.find(text.substr(p, k - p));
        if (it != table.end()) {
            out.append(it->second);
            end = k + 1;
            return true;
        }
    }
    const std::size_t legacy = legacyReferenceLength(text.substr(p, k - p));
    if (legacy == 0 || !isCharacter(text, p + legacy - 1, text[p + legacy - 1])) return false;
    out.append(table.at(text.substr(p, legacy)));
    end = p + legacy;
    return true;
}

}  // namespace

const std::unordered_map<std::string_view, std::string_view>& namedReferences() {
    static const auto* table = [] {
        auto* map = new std::unordered_map<std::string_view, std::string_view>();
        const auto entries = namedReferenceEntries();
        map->reserve(entries.size());
        for (const NamedReferenceEntry& entry : entries) map->emplace(entry.name, entry.text);
        return map;
    }();
    return *table;
}

std::size_t legacyReferenceLength(std::string_view name) {
    static const auto* names = [] {
        const auto legacy = legacyNamedReferenceNames();
        return new std::unordered_set<std::string_view>(legacy.begin(), legacy.end());
    }();
    for (std::size_t length = std::min(name.size(), kLongestLegacyName); length > 0; --length) {
        if (names->count(name.substr(0, length)) > 0) return length;
    }
    return 0;
}

const Utf8Regex& namedReferencePattern() {
    static const auto* pattern = new Utf8Regex("&([A-Za-z][A-Za-z0-9]{0,31});", 0);
    return *pattern;
}

const std::map<std::uint32_t, char32_t>& c1Replacements() {
    static const auto* table = new std::map<std::uint32_t, char32_t>{
        {128, 0x20AC}, {130, 0x201A}, {131, 0x0192}, {132, 0x201E}, {133, 0x2026}, {134, 0x2020},
        {135, 0x2021}, {136, 0x02C6}, {137, 0x2030}, {138, 0x0160}, {139, 0x2039}, {140, 0x0152},
        {142, 0x017D}, {145, 0x2018}, {146, 0x2019}, {147, 0x201C}, {148, 0x201D}, {149, 0x2022},
        {150, 0x2013}, {151, 0x2014}, {152, 0x02DC}, {153, 0x2122}, {154, 0x0161}, {155, 0x203A},
        {156, 0x0153}, {158, 0x017E}, {159, 0x0178},
    };
    return *table;
}

std::string decodeEntities(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    return decodeEntitiesMapped(text).text;
}

DecodedText decodeEntitiesMapped(std::string_view text) {
    DecodedText decoded;
    std::string& out = decoded.text;
    if (text.find('&') == std::string_view::npos) {
        out = text;
        return decoded;
    }
    out.reserve(text.size());
    std::size_t pos = 0;  // everything before pos is in out
    while (pos < text.size()) {
        const std::size_t amp = findCharacter(text, pos, '&');
        if (amp == std::string_view::npos) break;
        out.append(text.substr(pos, amp - pos));
        const std::size_t p = amp + 1;
        const std::size_t decodedBegin = out.size();
        std::size_t end = p;
        const bool isReference = isCharacter(text, p, '#') ? decodeNumeric(text, p, out, end)
                                                           : decodeNamed(text, p, out, end);
        if (isReference) {
            decoded.references.push_back({amp, end, decodedBegin, out.size()});
        } else {
            // Not a reference: the "&" is text, and what follows is scanned again as text.
            out += '&';
            end = p;
        }
        pos = end;
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return decoded;
}

std::size_t DecodedText::writtenOffset(std::size_t& decodedOffset, bool roundUp) const {
    // The last reference that starts before the place.
    const auto after = std::upper_bound(references.begin(), references.end(), decodedOffset,
                                        [](std::size_t offset, const Reference& reference) {
                                            return offset <= reference.decodedBegin;
                                        });
    if (after == references.begin()) return decodedOffset;
    const Reference& reference = *(after - 1);
    if (decodedOffset < reference.decodedEnd) {
        decodedOffset = roundUp ? reference.decodedEnd : reference.decodedBegin;
        return roundUp ? reference.end : reference.begin;
    }
    return reference.end + (decodedOffset - reference.decodedEnd);
}

std::string normalizeWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const CharacterView chars(text);
    bool previousWasSpace = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = chars.next(pos);
        const std::string_view character = text.substr(pos, next - pos);
        if (TextUnits::isWhiteSpace(character) && TextUnits::firstScalar(character) != 0xA0) {
            if (!previousWasSpace) out += ' ';
            previousWasSpace = true;
        } else {
            out.append(character);
            previousWasSpace = false;
        }
        pos = next;
    }
    return out;
}

std::string escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\xC2':
                if (i + 1 < text.size() && text[i + 1] == '\xA0') {
                    out += "&nbsp;";
                    ++i;
                    break;
                }
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace tolvane::HtmlTranslator

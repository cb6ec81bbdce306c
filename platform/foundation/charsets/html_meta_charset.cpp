/*
 * Scans the start of an HTML document for a meta element that names an encoding, without building
 * any tree. One index, `at`, moves forward through the bytes: the prescan loop finds a "<", and
 * the attribute reader, shared by meta elements and other tags, advances the same index by
 * reference. A meta's attributes are weighed together once its tag has ended, and the label found
 * goes through encodingForLabel. When a meta gives no encoding the scan goes on from where its
 * attributes stopped.
 */
#include "platform/foundation/charsets/html_meta_charset.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::charsets {
namespace {

constexpr size_t prescanLength = 1024;

// Vertical tab (0x0B) is not among them, unlike in the C library's isspace.
bool isSpace(uint8_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

bool isAsciiLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes from 0x80 up pass through unchanged, whatever the locale.
char lower(uint8_t c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

// Whether the bytes at `at` spell `word` (given in lower case), ignoring ASCII case.
bool startsWithIgnoringCase(const uint8_t* bytes, size_t end, size_t at, std::string_view word) {
    // Needs `at` no greater than `end`, since the unsigned difference would wrap round otherwise.
    if (end - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lower(bytes[at + i]) != word[i]) return false;
    }
    return true;
}

struct Attribute {
    std::string name;
    std::string value;
};

// One attribute of a tag (the standard's "get an attribute"), names and values in lower case;
// false when the tag ends (">") or the bytes run out first.
bool nextAttribute(const uint8_t* bytes, size_t end, size_t& at, Attribute& attribute) {
    while (at < end && (isSpace(bytes[at]) || bytes[at] == '/')) ++at;
    if (at >= end || bytes[at] == '>') return false;
    // Callers pass the same object again and again; without the reset a name without a value would
    // keep the previous value.
    attribute = {};
    // The name runs to "=" (not its first byte), a space, "/" or ">".
    while (true) {
        if (at >= end) return false;
        const uint8_t c = bytes[at];
        // A leading "=" becomes part of the name, so a name is never empty when true is returned.
        if (c == '=' && !attribute.name.empty()) {
            ++at;
            break;
        }
        if (isSpace(c)) {
            while (at < end && isSpace(bytes[at])) ++at;
            if (at >= end) return false;
            // `at` already stands on the next attribute's first byte, or on the ">" that ends the
            // tag at the next call.
            if (bytes[at] != '=') return true;  // a name without a value
            ++at;
            break;
        }
        if (c == '/' || c == '>') return true;
        attribute.name += lower(c);
        ++at;
    }
    while (at < end && isSpace(bytes[at])) ++at;
    if (at >= end) return false;
    const uint8_t first = bytes[at];
    if (first == '"' || first == '\'') {
        for (++at; at < end; ++at) {
            if (bytes[at] == first) {
                ++at;
                return true;
            }
            attribute.value += lower(bytes[at]);
        }
        return false;
    }
    // "charset=>" gives an empty value; the ">" is left for the next call to see.
    if (first == '>') return true;
    for (; at < end; ++at) {
        // A "/" does not end an unquoted value: "iso-8859-2/>" yields "iso-8859-2/", which is no
        // label.
        if (isSpace(bytes[at]) || bytes[at] == '>') return true;
        attribute.value += lower(bytes[at]);
    }
    // A value cut off by the end of the bytes does not count, as its missing part could change the
    // label.
    return false;
}

// The encoding that a Content-Type value names ("text/html; charset=utf-8"), as the standard
// extracts it from a meta element's content attribute.
std::optional<Encoding> encodingInContent(std::string_view content) {
    size_t at = 0;
    while (true) {
        // A plain search is enough, because nextAttribute has already put the value in lower case.
        const size_t found = content.find("charset", at);
        if (found == std::string_view::npos) return std::nullopt;
        at = found + 7;
        while (at < content.size() && isSpace(static_cast<uint8_t>(content[at]))) ++at;
        // The word without "=" is passed over and the search resumes behind it: in "charset;
        // charset=gbk" the first hit meets ";" and the second gives "gbk".
        if (at >= content.size() || content[at] != '=') continue;
        ++at;
        while (at < content.size() && isSpace(static_cast<uint8_t>(content[at]))) ++at;
        if (at >= content.size()) return std::nullopt;
        const char quote = content[at];
        if (quote == '"' || quote == '\'') {
            const size_t close = content.find(quote, at + 1);
            if (close == std::string_view::npos) return std::nullopt;
            return encodingForLabel(content.substr(at + 1, close - at - 1));
        }
        size_t stop = at;
        while (stop < content.size() && !isSpace(static_cast<uint8_t>(content[stop])) &&
               content[stop] != ';') {
            ++stop;
        }
        return encodingForLabel(content.substr(at, stop - at));
    }
}

// The encoding a meta element's attributes name, when they name one.
std::optional<Encoding> encodingOfMeta(const uint8_t* bytes, size_t end, size_t& at) {
    std::vector<std::string> seen;
    bool gotPragma = false;
    std::optional<bool> needPragma;
    std::optional<Encoding> charset;
    bool charsetGiven = false;  // also when its label is on no list
    Attribute attribute;
    while (nextAttribute(bytes, end, at, attribute)) {
        // The first attribute of a name counts. The repeated one is dropped here, before it can
        // change any of the flags.
        if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end()) continue;
        seen.push_back(attribute.name);
        if (attribute.name == "http-equiv") {
            if (attribute.value == "content-type") gotPragma = true;
        } else if (attribute.name == "content") {
            const std::optional<Encoding> named = encodingInContent(attribute.value);
            // A content value gives way to a charset attribute that came before it, even one with
            // an unknown label.
            if (named && !charsetGiven) {
                charset = named;
                charsetGiven = true;
                needPragma = true;
            }
        } else if (attribute.name == "charset") {
            // Replaces what a content attribute gave earlier, even with none, and lifts the need
            // for http-equiv.
            charset = encodingForLabel(attribute.value);
            charsetGiven = true;
            needPragma = false;
        }
    }
    // Decided after the last attribute, so http-equiv may stand before or after content. An unset
    // needPragma means that neither attribute offered an encoding.
    if (!needPragma || (*needPragma && !gotPragma) || !charset) return std::nullopt;
    return charset;
}

}  // namespace

std::optional<Encoding> prescanHtmlEncoding(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr) return std::nullopt;
    const size_t end = std::min(length, prescanLength);
    for (size_t at = 0; at < end; ++at) {
        if (bytes[at] != '<') continue;
        if (startsWithIgnoringCase(bytes, end, at, "<!--")) {
            // The comment ends at the first "-->", whose dashes may be those of "<!--".
            size_t close = at + 2;
            while (close + 2 < end &&
                   !(bytes[close] == '-' && bytes[close + 1] == '-' && bytes[close + 2] == '>')) {
                ++close;
            }
            // Leaves `at` on the ">", which the loop's ++at then passes. For "<!-->" at 0, close
            // is 2 and `at` becomes 4. An unclosed comment puts `at` at the end or beyond, which
            // ends the scan.
            at = close + 2;
        } else if (startsWithIgnoringCase(bytes, end, at, "<meta") && at + 5 < end &&
                   (isSpace(bytes[at + 5]) || bytes[at + 5] == '/')) {
            // Steps over "<meta" and the space or slash after it; that sixth byte keeps
            // "<metadata" from matching.
            at += 6;
            std::optional<Encoding> encoding = encodingOfMeta(bytes, end, at);
            if (encoding) {
                if (encoding->name == "UTF-16LE" || encoding->name == "UTF-16BE")
                    encoding = encodingForLabel("utf-8");
                return encoding;
            }
        } else if (at + 1 < end &&
                   (isAsciiLetter(bytes[at + 1]) ||
                    (bytes[at + 1] == '/' && at + 2 < end && isAsciiLetter(bytes[at + 2])))) {
            // Another tag: its name, then its attributes, are stepped over.
            while (at < end && !isSpace(bytes[at]) && bytes[at] != '>') ++at;
            // Attributes are read just to find the tag's real end: a ">" or a "<meta" inside a
            // quoted value must not count.
            Attribute attribute;
            while (nextAttribute(bytes, end, at, attribute)) {
            }
        } else if (at + 1 < end &&
                   (bytes[at + 1] == '!' || bytes[at + 1] == '/' || bytes[at + 1] == '?')) {
            while (at < end && bytes[at] != '>') ++at;
        }
    }
    return std::nullopt;
}

}  // namespace tolvane::charsets

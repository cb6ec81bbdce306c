#include "platform/translation/verbatim_spans.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <string>

namespace tolvane {
namespace VerbatimSpans {

namespace {

constexpr std::size_t kMaxSchemeLength = 32;

struct CodePoint {
    UChar32 value = -1;  // negative where the bytes are not well-formed
    std::size_t length = 1;
};

CodePoint codePointAt(std::string_view text, std::size_t pos) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(pos);
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    return {c, static_cast<std::size_t>(i) - pos};
}

UChar32 codePointBefore(std::string_view text, std::size_t pos) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto i = static_cast<int32_t>(pos);
    UChar32 c = 0;
    U8_PREV(bytes, 0, i, c);
    return c;
}

bool isAsciiLetter(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(UChar32 c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool isAlnum(UChar32 c) {
    return c >= 0 && (c < 0x80 ? isAsciiAlnum(c) : u_isalnum(c) != 0);
}

// Whether a stretch may start at pos: where a word may start.
bool mayStartAt(std::string_view text, std::size_t pos) {
    if (pos == 0) return true;
    const UChar32 c = codePointBefore(text, pos);
    if (c < 0) return false;
    if (c < 0x80) {
        return c <= 0x20 || c == 0x7F ||
               std::string_view("([{<>\"'`,;:").find(char(c)) != std::string_view::npos;
    }
    if (u_isUWhiteSpace(c) || c == 0x00BF || c == 0x00A1) return true;
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_START_PUNCTUATION || type == U_INITIAL_PUNCTUATION ||
           type == U_FINAL_PUNCTUATION;
}

// Whether c ends a web address or a path.
bool endsAddress(UChar32 c) {
    if (c < 0x80) {
        return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '`';
    }
    return u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_QUOTATION_MARK) || u_iscntrl(c) ||
           u_charType(c) == U_SPACE_SEPARATOR;
}

// The end of the characters from pos on that a web address or a path may hold.
std::size_t addressBodyEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const CodePoint c = codePointAt(text, pos);
        if (c.value < 0 || endsAddress(c.value)) break;
        pos += c.length;
    }
    return pos;
}

std::size_t count(std::string_view text, char c) {
    std::size_t n = 0;
    for (const char d : text) n += d == c;
    return n;
}

// The end of [start, end) without the punctuation that closes a sentence or the bracket
// around the stretch.
std::size_t trimmedEnd(std::string_view text, std::size_t start, std::size_t end) {
    while (end > start) {
        const char last = text[end - 1];
        if (std::string_view(".,;:!?*_~'").find(last) != std::string_view::npos) {
            --end;
            continue;
        }
        const std::string_view stretch = text.substr(start, end - start);
        if ((last == ')' && count(stretch, ')') > count(stretch, '(')) ||
            (last == ']' && count(stretch, ']') > count(stretch, '[')) ||
            (last == '}' && count(stretch, '}') > count(stretch, '{'))) {
            --end;
            continue;
        }
        break;
    }
    return end;
}

bool holdsAlnum(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint c = codePointAt(text, pos);
        if (isAlnum(c.value)) return true;
        pos += c.length;
    }
    return false;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Length of the prefix that makes a web address at pos ("https://", "mailto:", "www."), or 0.
std::size_t webPrefixLength(std::string_view text, std::size_t pos) {
    if (startsWithIgnoringCase(text.substr(pos), "www.")) return 4;
    if (pos >= text.size() || !isAsciiLetter(static_cast<unsigned char>(text[pos]))) return 0;
    std::size_t i = pos + 1;
    while (i < text.size() && i - pos <= kMaxSchemeLength) {
        const char c = text[i];
        if (!isAsciiAlnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-') {
            break;
        }
        ++i;
    }
    if (text.substr(i, 3) == "://") return i + 3 - pos;
    if (i < text.size() && text[i] == ':' && startsWithIgnoringCase(text.substr(pos), "mailto:") &&
        i - pos == 6) {
        return 7;
    }
    return 0;
}

std::size_t webAddressLength(std::string_view text, std::size_t pos) {
    const std::size_t prefix = webPrefixLength(text, pos);
    if (prefix == 0) return 0;
    const std::size_t end = trimmedEnd(text, pos, addressBodyEnd(text, pos + prefix));
    if (end <= pos + prefix || !holdsAlnum(text.substr(pos + prefix, end - pos - prefix))) {
        return 0;
    }
    return end - pos;
}

std::size_t filePathLength(std::string_view text, std::size_t pos) {
    const std::string_view rest = text.substr(pos);
    std::size_t prefix = 0;
    std::size_t segments = 0;
    bool backslashes = false;
    if (rest.starts_with("~/")) {
        prefix = 2;
        segments = 1;
    } else if (rest.size() >= 3 && isAsciiLetter(static_cast<unsigned char>(rest[0])) &&
               rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/')) {
        prefix = 3;
        segments = 1;
        backslashes = true;
    } else if (rest.starts_with("/")) {
        prefix = 1;
    } else {
        return 0;
    }
    const std::size_t end = trimmedEnd(text, pos, addressBodyEnd(text, pos + prefix));
    if (end <= pos + prefix) return 0;
    bool inSegment = false;
    for (std::size_t i = pos + prefix; i < end; ++i) {
        const bool separator = text[i] == '/' || (backslashes && text[i] == '\\');
        if (separator && i == pos + prefix) return 0;  // "//", "~//": no path
        if (!separator && !inSegment) ++segments;
        inSegment = !separator;
    }
    return segments >= 2 ? end - pos : 0;
}

bool isLocalPartCharacter(UChar32 c) {
    return isAlnum(c) || (c >= 0 && c < 0x80 &&
                          std::string_view("._%+-").find(char(c)) != std::string_view::npos);
}

bool isLabelCharacter(UChar32 c) {
    return isAlnum(c) || c == '-';
}

bool isLetterLabel(std::string_view label) {
    std::size_t letters = 0;
    for (std::size_t pos = 0; pos < label.size();) {
        const CodePoint c = codePointAt(label, pos);
        if (c.value < 0 || !(c.value < 0x80 ? isAsciiLetter(c.value) : u_isalpha(c.value))) {
            return false;
        }
        ++letters;
        pos += c.length;
    }
    return letters >= 2;
}

std::size_t emailAddressLength(std::string_view text, std::size_t pos) {
    std::size_t i = pos;
    while (i < text.size()) {
        const CodePoint c = codePointAt(text, i);
        if (!isLocalPartCharacter(c.value)) break;
        i += c.length;
    }
    if (i == pos || i >= text.size() || text[i] != '@' || text[pos] == '.' || text[i - 1] == '.') {
        return 0;
    }
    // Labels after the "@": the ends of every label, so that a last label that is no top-level
    // domain can be given up.
    std::vector<std::size_t> labelEnds;
    std::size_t labelStart = i + 1;
    for (;;) {
        std::size_t j = labelStart;
        while (j < text.size()) {
            const CodePoint c = codePointAt(text, j);
            if (!isLabelCharacter(c.value)) break;
            j += c.length;
        }
        if (j == labelStart) break;
        labelEnds.push_back(j);
        if (j + 1 >= text.size() || text[j] != '.') break;
        const CodePoint after = codePointAt(text, j + 1);
        if (!isLabelCharacter(after.value)) break;
        labelStart = j + 1;
    }
    while (labelEnds.size() >= 2) {
        const std::size_t end = labelEnds.back();
        const std::size_t lastStart = labelEnds[labelEnds.size() - 2] + 1;
        if (isLetterLabel(text.substr(lastStart, end - lastStart))) return end - pos;
        labelEnds.pop_back();
    }
    return 0;
}

}  // namespace

std::size_t markerLength(std::string_view text, std::size_t pos) {
    std::size_t i = pos;
    if (i >= text.size() || text[i] != '<') return 0;
    ++i;
    if (i < text.size() && text[i] == '/') ++i;
    if (i >= text.size() || text[i] != 'x') return 0;
    ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits || i >= text.size() || text[i] != '>') return 0;
    return i + 1 - pos;
}

std::vector<Span> find(std::string_view text) {
    std::vector<Span> spans;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (const std::size_t length = markerLength(text, pos)) {
            spans.push_back({pos, length, Kind::marker});
            pos += length;
            continue;
        }
        if (mayStartAt(text, pos)) {
            std::optional<Span> found;
            if (const std::size_t length = webAddressLength(text, pos)) {
                found = Span{pos, length, Kind::webAddress};
            } else if (const std::size_t length = filePathLength(text, pos)) {
                found = Span{pos, length, Kind::filePath};
            } else if (const std::size_t length = emailAddressLength(text, pos)) {
                found = Span{pos, length, Kind::emailAddress};
            }
            if (found) {
                spans.push_back(*found);
                pos += found->length;
                continue;
            }
        }
        pos += codePointAt(text, pos).length;
    }
    return spans;
}

}  // namespace VerbatimSpans
}  // namespace tolvane

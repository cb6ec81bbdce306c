/*
 * Decodes UTF-8 one scalar at a time and builds character classes, trimming, lowercasing and line
 * splitting on top of that. Single-character tests look at the first scalar, with shortcuts for
 * ASCII that avoid the ICU property lookups. Trimming works scalar by scalar from both ends, while
 * searches for a letter or number and prefix cutting step by whole characters through
 * CharacterView. Trimming and splitting return views into the caller's text, so that text must
 * outlive them; lowercasing returns a new string.
 */
#include "extension/visible_text/text_units.h"

#include "extension/visible_text/character_view.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace tolvane {

namespace TextUnits {

// Requires pos < text.size(), as the first byte is read unchecked. The position moves by at least
// one byte even on malformed input, which is what lets the loops below end.
char32_t nextScalar(std::string_view text, std::size_t& pos) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        ++pos;
        return b;
    }
    std::int32_t i = 0;
    // No UTF-8 sequence is longer than four bytes, and the short window keeps the length within 32
    // bits however long the text is.
    const std::int32_t len = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - pos, 4));
    UChar32 c;
    // On malformed input c turns negative and i covers just the bad part: for 0xC3 followed by
    // "<", one byte is consumed and the next call reads the "<".
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data() + pos), i, len, c);
    pos += static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t firstScalar(std::string_view character) {
    if (character.empty()) return U'\uFFFD';
    std::size_t pos = 0;
    return nextScalar(character, pos);
}

bool isLetter(std::string_view character) {
    if (character.empty()) return false;
    const unsigned char b = static_cast<unsigned char>(character[0]);
    // Setting bit 0x20 folds the case: "A" (0x41) becomes 0x61. The neighbours stay outside the
    // range, as "@" becomes 0x60 and "[" becomes 0x7B.
    if (b < 0x80) return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_ALPHABETIC);
}

bool isNumber(std::string_view character) {
    if (character.empty()) return false;
    const unsigned char b = static_cast<unsigned char>(character[0]);
    if (b < 0x80) return b >= '0' && b <= '9';
    // The numeric type also covers characters that are not decimal digits, such as the fraction
    // one half.
    return u_getIntPropertyValue(static_cast<UChar32>(firstScalar(character)),
                                 UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhiteSpace(std::string_view character) {
    if (character.empty()) return false;
    const unsigned char b = static_cast<unsigned char>(character[0]);
    if (b < 0x80) return b == ' ' || (b >= 0x09 && b <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_WHITE_SPACE);
}

bool isNewlineScalar(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isLineBreak(std::string_view character) {
    return !character.empty() && isNewlineScalar(firstScalar(character));
}

bool isSpaceOrTab(char32_t c) {
    if (c == 0x09 || c == 0x20) return true;
    if (c < 0x80) return false;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrLineBreak(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    // U+0085 is a control character by category, so the separator test below would miss it.
    if (c == 0x20 || c == 0x85) return true;
    if (c < 0x80) return false;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

namespace {

template <typename InSet>
std::string_view trimLeading(std::string_view text, InSet inSet) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t after = pos;
        if (!inSet(nextScalar(text, after))) break;
        // The position moves only past scalars in the set, so on a break it still points at the
        // first one to keep.
        pos = after;
    }
    return text.substr(pos);
}

// Start of the scalar that ends just before end.
std::size_t previousScalarStart(std::string_view text, std::size_t end) {
    // Requires end > 0. Walks back over at most three continuation bytes (10xxxxxx) to find a
    // possible lead byte.
    std::size_t start = end - 1;
    std::size_t steps = 0;
    while (start > 0 && steps < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
        ++steps;
    }
    // A lead byte that does not reach exactly to end means the tail was ill-formed: one byte.
    std::size_t probe = start;
    // Decoding forward confirms the guess. For the bytes C3 A9 80 with end 3, the walk reaches C3,
    // but decoding ends at 2, so the stray 80 is treated as a unit of its own.
    nextScalar(text, probe);
    return probe == end ? start : end - 1;
}

template <typename InSet>
std::string_view trimTrailing(std::string_view text, InSet inSet) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = previousScalarStart(text, end);
        std::size_t probe = start;
        if (!inSet(nextScalar(text, probe))) break;
        end = start;
    }
    return text.substr(0, end);
}

}  // namespace

std::string_view trimSpaces(std::string_view text) {
    // Leading trim runs first; a text made only of such scalars is then already empty and the
    // trailing loop does not run.
    return trimTrailing(trimLeading(text, isSpaceOrTab), isSpaceOrTab);
}

std::string_view trimWhitespaceAndLineBreaks(std::string_view text) {
    return trimTrailing(trimLeading(text, isWhitespaceOrLineBreak), isWhitespaceOrLineBreak);
}

std::string_view trimLeadingWhitespaceAndLineBreaks(std::string_view text) {
    return trimLeading(text, isWhitespaceOrLineBreak);
}

std::string lowercased(std::string_view text) {
    std::string out;
    // Pure ASCII keeps its length and needs no ICU. The cast matters where char is signed, since
    // bytes from 0x80 up would compare as negative.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(), [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        });
        return out;
    }
    // Only a first estimate, because the mapping may change the number of bytes.
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // "" is the root locale: the mapping does not depend on the user's language.
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    // Falls back to the unchanged text, so a partly filled result is not returned.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

std::string lowercasedPrefix(std::string_view text, std::size_t maxCharacters) {
    CharacterView chars(text);
    // Cutting at a character boundary keeps a base letter together with its accents; a shorter
    // text is taken whole.
    return lowercased(text.substr(0, chars.advance(0, maxCharacters)));
}

// The character must not be empty, and c must already be lowercase, because only the other side is
// folded.
bool equalsIgnoringCase(std::string_view character, char c) {
    if (character.size() == 1) {
        char x = character[0];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        return x == c;
    }
    std::size_t pos = 0;
    const char32_t scalar = nextScalar(character, pos);
    // More than one scalar means a letter with marks, which is not equal to the bare letter. A
    // single non-ASCII scalar can still match: the Kelvin sign U+212A folds to "k".
    if (pos != character.size()) return false;
    return u_foldCase(static_cast<UChar32>(scalar), U_FOLD_CASE_DEFAULT) ==
           static_cast<UChar32>(static_cast<unsigned char>(c));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // The cut is clamped to the text, so a text shorter than the prefix compares unequal, and an
    // empty prefix fits everything.
    return text.substr(0, prefix.size()) == prefix;
}

// There is one more line than there are line feeds: "a\r\nb\n" gives "a", "b" and "", and an empty
// text gives one empty line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        std::string_view line = text.substr(
            start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

// Stepping by whole characters means that scalars after the first in a cluster are not classified
// on their own.
bool containsLetter(std::string_view text) {
    const CharacterView chars(text);
    for (std::size_t pos = 0; pos < text.size(); pos = chars.next(pos)) {
        if (isLetter(chars.at(pos))) return true;
    }
    return false;
}

bool containsNumber(std::string_view text) {
    const CharacterView chars(text);
    for (std::size_t pos = 0; pos < text.size(); pos = chars.next(pos)) {
        if (isNumber(chars.at(pos))) return true;
    }
    return false;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace TextUnits

// Unlike the class tests above, this looks at every scalar, so a space carrying an accent counts
// as non-white. Malformed bytes read as U+FFFD and count too.
bool hasNonWhitespaceScalar(std::string_view character) {
    std::size_t pos = 0;
    while (pos < character.size()) {
        if (!TextUnits::isWhitespaceOrLineBreak(TextUnits::nextScalar(character, pos))) return true;
    }
    return false;
}

}  // namespace tolvane

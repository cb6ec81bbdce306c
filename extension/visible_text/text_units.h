#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// True when at least one scalar of the character lies outside the white-space-and-line-break set
// (space separators, tab, U+000A to U+000D, U+0085, U+2028, U+2029); false for a character made
// only of such scalars, and for the empty text.
bool hasNonWhitespaceScalar(std::string_view character);

// Character classes and the small text operations the visible-text rules share. A "character"
// argument is one extended grapheme cluster of UTF-8 text; its class is decided by its first
// scalar. Ill-formed UTF-8 reads as U+FFFD.
namespace TextUnits {

// Decodes the scalar at pos and moves pos past it.
char32_t nextScalar(std::string_view text, std::size_t& pos);
char32_t firstScalar(std::string_view character);

bool isLetter(std::string_view character);      // Alphabetic
bool isNumber(std::string_view character);      // any numeric type
bool isWhiteSpace(std::string_view character);  // White_Space
// First scalar is U+000A to U+000D, U+0085, U+2028 or U+2029.
bool isLineBreak(std::string_view character);
// Whether any user-perceived character of the text is a letter, a number.
bool containsLetter(std::string_view text);
bool containsNumber(std::string_view text);

bool isSpaceOrTab(char32_t scalar);             // Zs and U+0009
bool isWhitespaceOrLineBreak(char32_t scalar);  // Zs, Zl, Zp, U+0009 to U+000D, U+0085
bool isNewlineScalar(char32_t scalar);          // U+000A to U+000D, U+0085, U+2028, U+2029

std::string_view trimSpaces(std::string_view text);
std::string_view trimWhitespaceAndLineBreaks(std::string_view text);
std::string_view trimLeadingWhitespaceAndLineBreaks(std::string_view text);

// Locale-independent full Unicode lowercase mapping.
std::string lowercased(std::string_view text);
// Lowercase of the first maxCharacters characters only: enough for prefix tests on long texts.
std::string lowercasedPrefix(std::string_view text, std::size_t maxCharacters);

// Whether the character, case-folded, is the single ASCII lowercase letter or symbol c.
bool equalsIgnoringCase(std::string_view character, char c);

bool startsWith(std::string_view text, std::string_view prefix);
// The lines of a text: split at line feeds, each losing one carriage return at its end.
std::vector<std::string_view> lines(std::string_view text);
bool contains(std::string_view text, std::string_view part);

}  // namespace TextUnits
}  // namespace tolvane

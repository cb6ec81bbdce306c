#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::Utf8 {

// Reading outside text as UTF-8. Every ill-formed stretch is read as one U+FFFD per maximal
// subpart: the longest start of a well-formed sequence that the bytes make (a lone byte when
// they make none), so "\xE2\x82" is one U+FFFD and "\xC0\xAF" two. Well-formed text is unchanged.
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
inline constexpr char32_t replacementScalar = 0xFFFD;

struct Step {
    char32_t scalar;     // U+FFFD where the bytes are ill-formed
    std::size_t length;  // bytes read: the sequence, or the maximal subpart (at least 1)
    bool wellFormed;
};

// The scalar at pos (pos < text.size()).
Step next(std::string_view text, std::size_t pos);

bool isWellFormed(std::string_view text);

// The text with every maximal ill-formed subpart replaced by U+FFFD.
std::string repaired(std::string_view text);
void appendRepaired(std::string_view text, std::string& out);

}  // namespace tolvane::Utf8

#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tolvane {

namespace HtmlTextTransformer {

// Scalars that take no room on screen but would glue or split words: they count as spaces.
inline constexpr std::array<char32_t, 8> invisibleFillers = {
    U'\u034F', U'\u200B', U'\u200C', U'\u200D', U'\u2060', U'\u00AD', U'\u2007', U'\uFEFF'};

// The word-like tokens of a text, joined with single spaces: character references become spaces,
// invisible fillers become spaces, and tokens without a letter, links and addresses are dropped.
std::string languageSample(std::string_view text);

// The language sample of the text an HTML part's sender wrote (the runs visibleHtmlRuns hands
// over, joined with LF).
std::string htmlLanguageSample(std::string_view html);

// The language sample of the lines a plain-text part's sender wrote (plainVisibleText).
std::string plainTextLanguageSample(std::string_view text);

}  // namespace HtmlTextTransformer
}  // namespace tolvane

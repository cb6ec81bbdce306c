#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::Utf8 {

// Decodes UTF-8, replacing each maximal ill-formed subpart with U+FFFD (as Utf8::next reads it).
std::u32string decodeLossy(std::string_view bytes);
std::string encode(const std::u32string& text);

// The tab and the Unicode space separators (general category Zs).
bool isSpaceOrTab(char32_t c);
std::u32string trimSpaces(const std::u32string& text);

}  // namespace tolvane::Utf8

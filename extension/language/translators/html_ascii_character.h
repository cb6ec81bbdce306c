#pragma once

#include <cstddef>
#include <string_view>

#include <unicode/uchar.h>

#include "extension/visible_text/text_units.h"

namespace tolvane::HtmlTranslator {

// Whether the byte at pos is the ASCII character c standing as a whole character (extended
// grapheme cluster) of its own. An ASCII character other than CR and LF joins a neighbour only
// when a prepended mark comes before it or an extending or spacing mark (or a zero-width joiner)
// follows it, so the two neighbouring scalars decide; this avoids running a break iterator over
// the whole text when only the markup characters matter.
inline bool isWholeAsciiCharacter(std::string_view text, std::size_t pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    if (pos > 0) {
        const unsigned char before = static_cast<unsigned char>(text[pos - 1]);
        if (c == '\n' && before == '\r') return false;
        if (before >= 0x80) {
            std::size_t start = pos - 1;
            while (start > 0 && pos - start < 4 &&
                   (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
                --start;
            }
            std::size_t probe = start;
            const char32_t scalar = TextUnits::nextScalar(text, probe);
            if (probe == pos &&
                u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) ==
                    U_GCB_PREPEND) {
                return false;
            }
        }
    }
    if (pos + 1 < text.size()) {
        const unsigned char after = static_cast<unsigned char>(text[pos + 1]);
        if (c == '\r' && after == '\n') return false;
        if (after >= 0x80) {
            std::size_t probe = pos + 1;
            const int kind =
                u_getIntPropertyValue(static_cast<UChar32>(TextUnits::nextScalar(text, probe)),
                                      UCHAR_GRAPHEME_CLUSTER_BREAK);
            if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK)
                return false;
        }
    }
    return true;
}

}  // namespace tolvane::HtmlTranslator

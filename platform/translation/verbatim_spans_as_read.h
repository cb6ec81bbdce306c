#pragma once

#include <string_view>
#include <vector>

#include "platform/translation/verbatim_spans.h"

namespace tolvane {
namespace VerbatimSpans {

// The stretches of `find`, read as a reader sees the text: characters that show nothing — the
// soft hyphen, the zero-width space, non-joiner and joiner, the word joiner and the zero-width
// no-break space — are passed over, so that a link a sender's mail program broke with them
// ("https://www.casa.es/\u00ADpuerta") is one stretch. A stretch holds the invisible characters
// inside it as written and never begins or ends with one; a marker spelt with one inside is no
// marker. In text order, never overlapping.
std::vector<Span> findAsRead(std::string_view text);

// Length of the invisible character at pos (one of those above), or 0.
std::size_t invisibleCharacterLength(std::string_view text, std::size_t pos);

}  // namespace VerbatimSpans
}  // namespace tolvane

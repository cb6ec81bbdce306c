// The encoding an HTML document names for itself, found as browsers find it before they parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/charsets/charset_labels.h"

namespace tolvane::charsets {

// The HTML standard's prescan of the document's first 1,024 bytes: the first <meta> that gives
// `charset="…"`, or `http-equiv="Content-Type"` with `content="…; charset=…"`, and whose label
// is on the standard's list; comments, other tags and their attributes are stepped over. A
// UTF-16 label reads as UTF-8 there (the bytes the prescan reads are not UTF-16). None when no
// meta names an encoding.
std::optional<Encoding> prescanHtmlEncoding(const uint8_t* bytes, size_t length);

}  // namespace tolvane::charsets

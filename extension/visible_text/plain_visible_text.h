#pragma once

#include <string>
#include <string_view>

namespace tolvane {

namespace HtmlTextTransformer {

// The lines of a plain-text body that the sender wrote: trimmed, blank and ">"-quoted lines left
// out, the reply tail from a "From: " line with an address on dropped, joined with LF. In a
// forwarded message one level of ">" belongs to the forwarded text and is kept.
std::string plainVisibleText(std::string_view text);

}  // namespace HtmlTextTransformer
}  // namespace tolvane

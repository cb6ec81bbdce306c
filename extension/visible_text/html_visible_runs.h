#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tolvane {

namespace HtmlTextTransformer {

// Maps one slice of the input to the text that takes its place in the output.
using RunTransform = std::function<std::string(std::string_view slice)>;

// Rebuilds an HTML text, handing every visible text run that the sender wrote to transform, in
// document order, and copying everything else unchanged: markup, comments, script, style and head
// content, code-like pre blocks, quoted replies. A run is passed exactly as written (character
// references undecoded); inside a prose pre block each non-blank line of a run is passed on its
// own, trimmed, so the block's layout survives. A transform that returns its argument yields the
// input unchanged.
std::string visibleHtmlRuns(std::string_view html, const RunTransform& transform);

// Appends slice to output line by line: each line's leading and trailing white space and its line
// break are copied, and what lies between them, when anything does, is replaced by the
// transform's result.
void transformLines(std::string_view slice, const RunTransform& transform, std::string& output);

}  // namespace HtmlTextTransformer
}  // namespace tolvane

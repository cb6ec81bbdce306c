#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace tolvane {

class LookAheadBudget;

namespace HtmlTextTransformer {

// The text a reader sees of an HTML text, as one line of words: tags, comments, script, style,
// head and code-like pre blocks are left out, every run of white space becomes one space, and the
// ends are trimmed. Character references stay as written; tags add no space of their own.
std::string visibleText(std::string_view html);

}  // namespace HtmlTextTransformer

// The same walk, stopping once more than maxCharacters characters have been gathered (before the
// final trim). Callers that only look at the first few hundred characters of the visible text use
// it, so that a look-ahead never reads further than it needs. Pre blocks are tested within the
// caller's look-ahead budget; one that does not fit counts as code. The bytes walked are charged
// to the budget as well.
std::string visibleTextPrefix(std::string_view html, std::size_t maxCharacters,
                              LookAheadBudget& budget);

}  // namespace tolvane

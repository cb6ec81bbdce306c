/*
 * Filters a plain-text body line by line. Whether the text opens with a forward marker is settled
 * once, before the loop, and changes how lines are read: a forward loses one ">" per line and is
 * never cut at a "From: " line, while any other text ends at the first such line that looks like a
 * reply header.
 */
#include "extension/visible_text/plain_visible_text.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/quote_rules.h"
#include "extension/visible_text/text_units.h"

namespace tolvane {

namespace HtmlTextTransformer {
namespace {

bool beginsWithQuoteMarker(std::string_view line) {
    if (line.empty() || line[0] != '>') return false;
    const CharacterView chars(line);
    // The ">" must be a whole character; if the character view joins later bytes to it, the line
    // is ordinary text.
    return chars.next(0) == 1;
}

bool startsReplyTail(std::string_view line) {
    return TextUnits::startsWith(line, "From: ") &&
           line.find_first_of("@<") != std::string_view::npos;
}

}  // namespace

std::string plainVisibleText(std::string_view text) {
    const bool forwarded = isForwardedHeader(text);
    std::string kept;
    kept.reserve(text.size());
    bool first = true;
    std::size_t pieceStart = 0;
    std::size_t p = 0;
    // Splitting goes scalar by scalar: every newline scalar ends a piece, so CR LF leaves an empty
    // piece between its two halves.
    while (pieceStart <= text.size()) {
        std::size_t pieceEnd = text.size();
        // One past the end means no newline was found and stops the outer loop. For "a\n" the
        // pieces start at 0 and 2, the second is empty, and then pieceStart becomes 3.
        std::size_t next = text.size() + 1;
        while (p < text.size()) {
            const std::size_t scalarStart = p;
            if (TextUnits::isNewlineScalar(TextUnits::nextScalar(text, p))) {
                pieceEnd = scalarStart;
                next = p;
                break;
            }
        }
        std::string_view line =
            TextUnits::trimSpaces(text.substr(pieceStart, pieceEnd - pieceStart));
        pieceStart = next;
        if (forwarded && beginsWithQuoteMarker(line)) {
            // "> hi" becomes "hi" and is kept; ">> hi" becomes "> hi" and is skipped below as a
            // deeper quote.
            line = TextUnits::trimSpaces(line.substr(1));
        } else if (!forwarded && startsReplyTail(line)) {
            break;
        }
        if (line.empty() || beginsWithQuoteMarker(line)) continue;
        if (!first) kept.push_back('\n');
        kept.append(line);
        first = false;
    }
    return std::string(TextUnits::trimWhitespaceAndLineBreaks(kept));
}

}  // namespace HtmlTextTransformer
}  // namespace tolvane

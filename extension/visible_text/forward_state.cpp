/*
 * Judges, run by run, whether a forwarded message has shown anything beyond its header lines.
 * observeRun skips runs quoted too deeply, cuts off a leading forward marker, then tests the
 * remaining lines against the known header prefixes. It relies on active, quoteDepth and
 * forwardInQuote being current at each call, and sets bodySeen without ever clearing it.
 */
#include "extension/visible_text/forward_state.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/quote_rules.h"
#include "extension/visible_text/text_units.h"

#include <algorithm>
#include <string>

namespace tolvane {

namespace HtmlTextTransformer {
namespace {

// More characters than the longest header prefix or marker: enough for every prefix test.
constexpr std::size_t kPrefixTestCharacters = 64;

// Position of the first character for which test holds, or npos.
template <typename Test>
std::size_t findCharacter(const CharacterView& chars, Test test) {
    std::size_t p = 0;
    while (p < chars.size()) {
        const std::size_t after = chars.next(p);
        if (test(chars.text().substr(p, after - p))) return p;
        p = after;
    }
    return std::string_view::npos;
}

}  // namespace

void ForwardState::observeRun(std::string_view run) {
    if (!active) return;
    if (quoteDepth > (forwardInQuote ? 1 : 0)) return;

    std::string_view t = TextUnits::trimWhitespaceAndLineBreaks(run);
    if (isForwardedHeader(t)) {
        const CharacterView chars(t);
        if (TextUnits::startsWith(TextUnits::lowercasedPrefix(t, kPrefixTestCharacters),
                                  "---------- forwarded message")) {
            const std::size_t lineBreak = findCharacter(chars, TextUnits::isLineBreak);
            // The kept text starts at the line break, so the loop below meets an empty first line
            // and skips it; a marker with no line after it leaves nothing to judge.
            t = lineBreak == std::string_view::npos ? std::string_view() : t.substr(lineBreak);
        } else {
            const std::size_t colon =
                findCharacter(chars, [](std::string_view c) { return c == ":"; });
            if (colon != std::string_view::npos) t = t.substr(colon + 1);
        }
    }

    const CharacterView chars(t);
    std::size_t lineStart = 0;
    std::size_t p = 0;
    // Judges the line from lineStart up to end. One line without a header prefix is enough, so a
    // header value wrapped onto its own line counts as body.
    const auto look = [&](std::size_t end) {
        if (end == lineStart) return;
        const std::string_view line = TextUnits::trimSpaces(t.substr(lineStart, end - lineStart));
        if (line.empty()) return;
        const std::string head = TextUnits::lowercasedPrefix(line, kPrefixTestCharacters);
        if (std::none_of(
                forwardHeaderPrefixes.begin(), forwardHeaderPrefixes.end(),
                [&](std::string_view prefix) { return TextUnits::startsWith(head, prefix); })) {
            bodySeen = true;
        }
    };
    while (p < t.size() && !bodySeen) {
        const std::size_t after = chars.next(p);
        if (TextUnits::isLineBreak(t.substr(p, after - p))) {
            look(p);
            lineStart = after;
        }
        p = after;
    }
    // The last line has no break after it to trigger the check: in "ab\ncd" the loop judges "ab"
    // at 2 and, if that is a header line, this call judges "cd".
    if (!bodySeen) look(t.size());
}

}  // namespace HtmlTextTransformer
}  // namespace tolvane

/*
 * Decides whether text is forwarded or quoted from three kinds of evidence: a marker at its start,
 * the class or id of an element, and reply wording soon after a position. Input is lowercased
 * before it is compared, so the marker and name tables must hold lowercase entries. The reply test
 * looks at visible text and charges its reading to a look-ahead budget: startsQuotedReply creates
 * one for a single question, while a walk that asks repeatedly passes its own to
 * quotedReplyStartsWindow.
 */
#include "extension/visible_text/quote_rules.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/look_ahead_budget.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <unicode/regex.h>

#include <algorithm>
#include <string>

namespace tolvane {
namespace {

constexpr std::size_t kReplyHeadCharacters = 300;
// Enough visible characters to be sure of the first kReplyHeadCharacters after trimming and
// lowercasing; the walk need not read further.
constexpr std::size_t kReplyVisibleCharacters = 2 * kReplyHeadCharacters + 16;
// Longer than every forward marker, so a prefix of this many characters settles the test.
constexpr std::size_t kMarkerTestCharacters = 64;

// Group 1 is the attribute name; the value lands in group 2, 3 or 4, depending on whether it is
// double-quoted, single-quoted or bare. The leading alternatives keep "data-class=" from matching,
// yet accept a name that directly follows the closing quote of another attribute, as in
// dir="ltr"class=x.
const Utf8Regex& classIdAttributePattern() {
    static const Utf8Regex pattern(
        "(?:^|[\\s\"'/])(class|id)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))",
        UREGEX_CASE_INSENSITIVE);
    return pattern;
}

template <std::size_t N>
bool startsWithAny(std::string_view text, const std::array<std::string_view, N>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) {
        return TextUnits::startsWith(text, prefix);
    });
}

// Prefixes can be stacked, so they are removed in a loop: "x_x_name" becomes "name".
std::string_view withoutExchangePrefixes(std::string_view token) {
    while (TextUnits::startsWith(token, "x_")) token.remove_prefix(2);
    return token;
}

bool isQuoteClass(std::string_view token) {
    token = withoutExchangePrefixes(token);
    return std::find(HtmlTextTransformer::quoteClassNames.begin(),
                     HtmlTextTransformer::quoteClassNames.end(),
                     token) != HtmlTextTransformer::quoteClassNames.end();
}

// Unlike a class, an id also counts when it merely begins with quoteIdPrefix, so ids with a
// varying ending are recognised.
bool isQuoteId(std::string_view token) {
    token = withoutExchangePrefixes(token);
    return std::find(HtmlTextTransformer::quoteIdNames.begin(),
                     HtmlTextTransformer::quoteIdNames.end(),
                     token) != HtmlTextTransformer::quoteIdNames.end() ||
           TextUnits::startsWith(token, HtmlTextTransformer::quoteIdPrefix);
}

bool hasQuoteClassToken(std::string_view value) {
    const CharacterView chars(value);
    std::size_t tokenStart = 0;
    std::size_t p = 0;
    while (p < value.size()) {
        const std::size_t after = chars.next(p);
        if (TextUnits::isWhiteSpace(value.substr(p, after - p))) {
            // With several spaces in a row p equals tokenStart, and the empty token is passed
            // over.
            if (p > tokenStart && isQuoteClass(value.substr(tokenStart, p - tokenStart))) {
                return true;
            }
            tokenStart = after;
        }
        p = after;
    }
    return p > tokenStart && isQuoteClass(value.substr(tokenStart, p - tokenStart));
}

}  // namespace

namespace HtmlTextTransformer {

// The marker has to come first, after leading white space only; one further down does not make the
// text a forward.
bool isForwardedHeader(std::string_view text) {
    const std::string head = TextUnits::lowercasedPrefix(
        TextUnits::trimLeadingWhitespaceAndLineBreaks(text), kMarkerTestCharacters);
    return startsWithAny(head, forwardMarkers);
}

bool startsQuotedReply(std::string_view html, std::size_t position) {
    // Clamping keeps substr from throwing when the position lies past the end; the window is then
    // empty.
    position = std::min(position, html.size());
    const CharacterView chars(html);
    const std::size_t end = chars.advance(position, kReplyWindowCharacters);
    LookAheadBudget budget(html.size());
    return quotedReplyStartsWindow(html.substr(position, end - position), budget);
}

bool isQuoteContainer(std::string_view attributeText) {
    Utf8Regex::Matcher matcher(classIdAttributePattern());
    matcher.reset(attributeText);
    while (matcher.find()) {
        const auto group = [&](int n) {
            return attributeText.substr(matcher.groupStart(n),
                                        matcher.groupEnd(n) - matcher.groupStart(n));
        };
        const bool isClass = TextUnits::lowercased(group(1)) == "class";
        int valueGroup = 0;
        for (int n = 2; n <= 4 && valueGroup == 0; ++n) {
            // Asks whether the group took part, not whether it has text, so class="" selects group
            // 2 with an empty value.
            if (matcher.groupMatched(n)) valueGroup = n;
        }
        if (valueGroup == 0) continue;
        const std::string value = TextUnits::lowercased(group(valueGroup));
        // A class value is a list in which one matching token is enough, while an id is compared
        // as a single trimmed value. If neither fits, the search goes on to the next attribute.
        if (isClass ? hasQuoteClassToken(value) : isQuoteId(TextUnits::trimSpaces(value))) {
            return true;
        }
    }
    return false;
}

}  // namespace HtmlTextTransformer

bool quotedReplyStartsWindow(std::string_view window, LookAheadBudget& budget) {
    // With no allowance left the answer is yes, which makes the HTML walk copy the rest of the
    // document untouched.
    if (budget.exhausted()) return true;
    const std::string visible = visibleTextPrefix(window, kReplyVisibleCharacters, budget);
    const std::string lower = TextUnits::lowercased(visible);
    const CharacterView lowerChars(lower);
    // The 300 characters are counted on the lowercased copy because lowercasing can change byte
    // lengths. The view points into lower, which must outlive it.
    const std::string_view head =
        std::string_view(lower).substr(0, lowerChars.advance(0, kReplyHeadCharacters));
    for (std::string_view separator : HtmlTextTransformer::replySeparators) {
        if (TextUnits::contains(head, separator)) return true;
    }
    // Separators may stand anywhere in the head, but a "from" prefix counts only at its very
    // start, where ordinary prose is less likely to match.
    return startsWithAny(head, HtmlTextTransformer::replyFromPrefixes);
}

}  // namespace tolvane

#include "extension/visible_text/html_visible_text.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/code_log_filter.h"
#include "extension/visible_text/html_markup.h"
#include "extension/visible_text/html_tag_scanner.h"
#include "extension/visible_text/look_ahead_budget.h"
#include "extension/visible_text/text_units.h"

#include <algorithm>

namespace tolvane {

namespace HtmlTextTransformer {

std::string visibleText(std::string_view html) {
    LookAheadBudget budget(html.size());
    return visibleTextPrefix(html, std::numeric_limits<std::size_t>::max(), budget);
}

}  // namespace HtmlTextTransformer

std::string visibleTextPrefix(std::string_view html, std::size_t maxCharacters,
                              LookAheadBudget& budget) {
    const CharacterView chars(html);
    const HtmlTagScanner scanner(chars);
    PreBlockEnds preEnds(chars);
    const std::size_t n = html.size();
    std::string_view raw;  // the raw-text element the walk is inside, or empty
    bool inHead = false;
    bool inHeadTitle = false;  // inside a title element of the open head
    bool inCodePre = false;
    bool lastWasSpace = false;
    std::size_t emitted = 0;
    std::string out;

    std::size_t p = 0;
    while (p < n && emitted <= maxCharacters) {
        const bool inScriptOrStyle = raw == "script" || raw == "style";
        if (chars.is(p, '<') && scanner.isTagStart(p, raw)) {
            const std::size_t j = p + 1;
            if (HtmlTextTransformer::opensComment(html, j)) {
                const std::size_t end = HtmlTextTransformer::commentEnd(html, j + 3);
                if (end == std::string_view::npos) break;
                p = end;
                continue;
            }
            if (HtmlTextTransformer::opensBogusComment(html, j)) {
                const std::size_t end = HtmlTextTransformer::bogusCommentEnd(html, j);
                p = end < n ? end + 1 : n;
                continue;
            }
            const std::size_t end = HtmlTextTransformer::tagEnd(html, j);
            const std::size_t afterTag = end < n ? end + 1 : n;
            const HtmlTagName tag = scanner.readTagName(j);
            // Inside raw text the only markup is its end tag; outside, a start tag may open it.
            raw = tag.isEnd ? std::string_view()
                            : HtmlTextTransformer::rawTextElementOpenedAt(html, j);
            // A head left open ends where the body's content begins, as browsers end it.
            if (inHead && endsDocumentHead(tag)) {
                inHead = false;
                inHeadTitle = false;
            }
            if (tag.name == "head") {
                inHead = !tag.isEnd;
                inHeadTitle = false;
            } else if (tag.name == "title") {
                inHeadTitle = inHead && !tag.isEnd;
            } else if (tag.name == "pre") {
                inCodePre = true;
                if (tag.isEnd) {
                    inCodePre = false;
                } else {
                    const std::size_t blockEnd = preEnds.endFrom(afterTag);
                    if (budget.spend(blockEnd - afterTag)) {
                        inCodePre =
                            !preBlockContentIsProse(html.substr(afterTag, blockEnd - afterTag));
                    }
                }
            }
            if (tag.reachedEnd) break;
            p = afterTag;
            continue;
        }
        if (inScriptOrStyle || inHead || inCodePre) {
            // Hidden text: nothing is kept up to the next piece of markup, unless it is text in
            // the head (outside its title), which is body content that ends the head.
            const std::size_t runEnd = scanner.nextTagStart(chars.next(p), raw);
            const bool endsHead = inHead && !inScriptOrStyle && !inCodePre && !inHeadTitle &&
                                  endsDocumentHead(html.substr(p, runEnd - p));
            if (!endsHead) {
                p = runEnd;
                continue;
            }
            inHead = false;
        }
        const std::size_t after = chars.next(p);
        const std::string_view c = html.substr(p, after - p);
        if (hasNonWhitespaceScalar(c)) {
            out.append(c);
            lastWasSpace = false;
            ++emitted;
        } else if (!lastWasSpace) {
            out.push_back(' ');
            lastWasSpace = true;
            ++emitted;
        }
        p = after;
    }
    budget.charge(std::min(p, n));
    return std::string(TextUnits::trimWhitespaceAndLineBreaks(out));
}

}  // namespace tolvane

#pragma once

#include <cstdint>
#include <string_view>

namespace tolvane {

namespace HtmlTextTransformer {

// What the visible-run walk knows about a forwarded message: whether the document is one, which
// quote holds the forwarded content, and whether text beyond the forward header has been seen.
struct ForwardState {
    bool active = false;          // the document is a forwarded message
    std::int64_t quoteDepth = 0;  // the walk's current quote depth
    bool forwardInQuote = false;  // the open top-level quote holds the forwarded message
    bool bodySeen = false;        // a handed-over run held more than forward header lines

    // Notes a visible run at the current depth; sets bodySeen when it holds a line that is not
    // part of a forward header block.
    void observeRun(std::string_view run);
};

}  // namespace HtmlTextTransformer
}  // namespace tolvane

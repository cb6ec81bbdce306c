// The text a reader sees of arbitrary HTML and plain text, and the language samples built from
// it: never a crash, and the walks keep the promises their callers build on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/language_sample.h"
#include "extension/visible_text/look_ahead_budget.h"
#include "extension/visible_text/plain_visible_text.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

// Spaces are counted as a reader sees characters: a space that carries a combining mark is one
// character with the mark, not a space.
bool hasEdgeSpace(const std::string& text) {
    if (text.empty()) return false;
    const tolvane::CharacterView characters(text);
    std::size_t last = 0;
    for (std::size_t p = 0; p < text.size(); p = characters.next(p)) last = p;
    return characters.is(0, ' ') || characters.is(last, ' ');
}

bool hasTwoSpacesInARow(const std::string& text) {
    const tolvane::CharacterView characters(text);
    bool afterSpace = false;
    for (std::size_t p = 0; p < text.size(); p = characters.next(p)) {
        const bool space = characters.is(p, ' ');
        if (space && afterSpace) return true;
        afterSpace = space;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    using namespace tolvane::HtmlTextTransformer;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // One line of words, trimmed.
    const std::string visible = visibleText(input);
    check(visible.find('\n') == std::string::npos, "the visible text is one line");
    check(!hasEdgeSpace(visible), "the visible text is trimmed");
    check(!hasTwoSpacesInARow(visible), "no two spaces in a row in the visible text");

    LookAheadBudget budget(size);
    visibleTextPrefix(input, 300, budget);

    // Runs handed over unchanged give the input back byte for byte, and every run is a slice of
    // the input in document order.
    std::size_t searchFrom = 0;
    bool inOrder = true;
    const std::string same = visibleHtmlRuns(input, [&](std::string_view run) {
        const std::size_t at = input.find(run, searchFrom);
        if (at == std::string_view::npos) {
            inOrder = false;
        } else {
            searchFrom = at + run.size();
        }
        return std::string(run);
    });
    check(same == input, "runs handed back unchanged give the input back");
    check(inOrder, "every run is a slice of the input in document order");

    // Runs replaced by nothing leave the markup: never more bytes than the input.
    const std::string markup =
        visibleHtmlRuns(input, [](std::string_view) { return std::string(); });
    check(markup.size() <= size, "the markup alone is no longer than the input");

    const std::string plain = plainVisibleText(input);
    check(plain.size() <= size, "the plain visible text is no longer than the input");

    for (const std::string& sample :
         {languageSample(input), htmlLanguageSample(input), plainTextLanguageSample(input)}) {
        check(!hasEdgeSpace(sample), "a language sample is trimmed");
    }
    return 0;
}

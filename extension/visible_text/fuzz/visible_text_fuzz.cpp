// The text a reader sees of arbitrary HTML and plain text, and the language samples built from
// it: never a crash, and the walks keep the promises their callers build on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/language_sample.h"
#include "extension/visible_text/look_ahead_budget.h"
#include "extension/visible_text/plain_visible_text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool hasEdgeSpace(const std::string& text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    using namespace tolvane::HtmlTextTransformer;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // One line of words, trimmed.
    const std::string visible = visibleText(input);
    check(visible.find('\n') == std::string::npos);
    check(!hasEdgeSpace(visible));
    check(visible.find("  ") == std::string::npos);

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
    check(same == input);
    check(inOrder);

    // Runs replaced by nothing leave the markup: never more bytes than the input.
    const std::string markup =
        visibleHtmlRuns(input, [](std::string_view) { return std::string(); });
    check(markup.size() <= size);

    const std::string plain = plainVisibleText(input);
    check(plain.size() <= size);

    for (const std::string& sample :
         {languageSample(input), htmlLanguageSample(input), plainTextLanguageSample(input)}) {
        check(!hasEdgeSpace(sample));
    }
    return 0;
}

#pragma once

#include <functional>
#include <optional>
#include <string>

#include "extension/language/translators/text_translator.h"
#include "extension/language/translators/translation_outcome.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/crypto.h"

namespace tolvane::HtmlTranslator {

struct Result {
    // The translated part; none when it was not translated; the input itself when there was
    // nothing to translate.
    std::optional<std::string> html;
    // Texts sent to the service: one per translatable segment, plus the run texts of the
    // per-run fallback.
    int segmentCount = 0;
    // Characters (grapheme clusters) a reader sees in the first request's texts: the markers
    // that stand for inline tags are not counted.
    int characterCount = 0;
    // Segments whose markers did not come back intact and were rebuilt run by run.
    int markerFallbacks = 0;
    TranslationOutcome outcome;
};

// Translates the visible text of one HTML part and returns the same HTML with everything outside
// that text unchanged (tags and attributes, comments, scripts, styles, quoted replies). All
// segments go to `translator` in one batch; segments whose markers are lost are sent once more,
// run by run, in a second batch. `timeout` (seconds) bounds the whole call, preparation
// included, on `clock`; `characterLimit` (none for no limit) caps the first request's characters.
// `makeUuid` gives the random identifiers of the placeholders (tests give fixed ones).
Result translate(const std::string& html, const std::string& source, const std::string& target,
                 double timeout, TextTranslator& translator, std::optional<int> characterLimit,
                 const Clock& clock,
                 const std::function<std::string()>& makeUuid = Crypto::uuidString);

}  // namespace tolvane::HtmlTranslator

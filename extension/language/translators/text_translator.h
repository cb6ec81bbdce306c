#pragma once

#include <optional>
#include <string>
#include <vector>

#include "extension/language/translators/translation_outcome.h"
#include "platform/translation/word_analysis.h"

namespace tolvane {

// The engine's reading of the words of each text asked about (one analysis per text, in order),
// or none; how long the asking took, in milliseconds; and whether the caller stopped waiting
// for it (an engine that has no reading answers none at once, one slower than the time given
// runs out of it).
struct TextAnalysisOutcome {
    std::optional<std::vector<TextAnalysis>> analyses;
    double elapsedMs = 0;
    bool timedOut = false;
};

// The one way translation is asked for. When the outcome has `texts`, it holds exactly one entry
// per input text, in input order.
class TextTranslator {
  public:
    virtual ~TextTranslator() = default;

    // `source` is the translation-service code of the plan, `target` the base language as stored;
    // `timeout` is in seconds. Never throws: failures are reported in the outcome.
    virtual TranslationOutcome translate(const std::vector<std::string>& texts,
                                         const std::string& source, const std::string& target,
                                         double timeout) = 0;

    // How the engine that would translate from `source` into `target` reads the words of each
    // text, waiting at most `timeout` seconds. A translator without such a reading answers none,
    // and so does one that fails or runs out of time: callers decide without it.
    virtual TextAnalysisOutcome analyse(const std::vector<std::string>& /*texts*/,
                                        const std::string& /*source*/,
                                        const std::string& /*target*/, double /*timeout*/) {
        return {};
    }
};

}  // namespace tolvane

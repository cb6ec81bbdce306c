#pragma once

#include <string>
#include <vector>

#include "extension/language/translators/translation_outcome.h"

namespace tolvane {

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
};

}  // namespace tolvane

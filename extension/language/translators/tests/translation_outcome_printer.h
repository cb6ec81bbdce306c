#pragma once

// Readable failure messages for outcomes (one definition for every test file of the folder).
#include <ostream>

#include "extension/language/translators/translation_outcome.h"

namespace tolvane {

inline void PrintTo(const TranslationOutcome& o, std::ostream* os) {
    *os << "{texts: ";
    if (o.texts) {
        *os << "[";
        for (const auto& t : *o.texts) *os << '"' << t << "\" ";
        *os << "]";
    } else {
        *os << "none";
    }
    *os << ", pairStatus: " << o.pairStatus << ", error: " << o.error.value_or("none")
        << ", timedOut: " << o.timedOut << ", elapsedMs: " << o.elapsedMs << "}";
}

}  // namespace tolvane

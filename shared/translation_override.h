#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/date.h"

namespace tolvane {

// One user choice for a message or a sender: a forced decision, a corrected source language, or
// both, with the time it was made.
struct TranslationOverride {
    enum class Mode { never, always };

    std::optional<Mode> mode;
    std::optional<std::string> language;
    Date updated;

    bool operator==(const TranslationOverride&) const = default;

    bool isEmpty() const { return !mode && !language; }
    // "<mode or ->/<language or ->", e.g. "never/fr"; the time is not part of it.
    std::string signature() const;

    static const char* modeText(Mode mode);
    static std::optional<Mode> modeFromText(const std::string& text);

    // The stored form: {"mode": ..., "language": ..., "updated": <seconds since 2001>}.
    nlohmann::json toJSON() const;
    static std::optional<TranslationOverride> fromJSON(const nlohmann::json& json);
};

}  // namespace tolvane

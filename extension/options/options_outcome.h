#pragma once

#include <optional>
#include <string>

#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// A plan reason ("translate:es") split at its first colon; a reason without a colon has no detail.
struct PlanReason {
    std::string kind;
    std::optional<std::string> detail;

    static PlanReason split(const std::string& reason);
};

// Whether the mail client's banner for a message carried "Translate" rather than "Options".
bool bannerShowsTranslateButton(const std::string& planReason, bool hasOverride);

// What a message will show under a set of choices: the rules the banner follows, run forward so
// the popup can predict the message after the reload its save asks for.
struct OptionsOutcome {
    struct Result {
        enum class Kind { original, translated, unchanged };
        Kind kind = Kind::unchanged;
        std::string reason;  // for `original`: the plan-reason kind that explains it

        bool operator==(const Result&) const = default;
        static Result original(std::string why) { return {Kind::original, std::move(why)}; }
        static Result translated() { return {Kind::translated, {}}; }
        static Result unchanged() { return {Kind::unchanged, {}}; }
    };

    std::string plan;
    std::optional<TranslationOverride::Mode> emailMode;
    std::optional<TranslationOverride::Mode> senderMode;
    std::optional<TranslationSettings::LanguageMode> languageMode;
    std::optional<std::string> sourceLanguage;
    std::optional<std::string> correctedLanguage;
    std::optional<std::string> baseLanguage;
    bool lowConfidence = false;

    bool operator==(const OptionsOutcome&) const = default;

    Result expectedResult() const;
    // The per-message mode to store so that the message ends up translated or as written; none
    // whenever the rules without a per-message mode already give that.
    std::optional<TranslationOverride::Mode> emailModeFor(bool wantTranslated) const;
};

}  // namespace tolvane

/*
 * Predicts what happens to a message from its plan reason, the user's modes and the languages.
 * expectedResult runs ordered checks in which the first match decides, and emailModeFor reruns it
 * without the email's own mode to see whether an override is needed.
 */
#include "extension/options/options_outcome.h"

namespace tolvane {

// Only the first colon splits: "not_switched_on:de" gives that kind with detail "de". Without a
// colon there is no detail; a trailing colon gives an empty one.
PlanReason PlanReason::split(const std::string& reason) {
    auto colon = reason.find(':');
    if (colon == std::string::npos) return {reason, std::nullopt};
    return {reason.substr(0, colon), reason.substr(colon + 1)};
}

bool bannerShowsTranslateButton(const std::string& planReason, bool hasOverride) {
    auto [kind, detail] = PlanReason::split(planReason);
    return kind == "not_switched_on" && !hasOverride && detail &&
           TranslationSettings::translatableCode(*detail).has_value();
}

OptionsOutcome::Result OptionsOutcome::expectedResult() const {
    using Mode = TranslationOverride::Mode;
    auto [kind, detail] = PlanReason::split(plan);
    // The email's own mode outranks the sender's.
    auto mode = emailMode ? emailMode : senderMode;
    if (kind == "translation_off" || kind == "translating" || kind.empty()) {
        return Result::unchanged();
    }
    if (!correctedLanguage &&
        (kind == "base_language" || kind == "unsupported" || kind == "no_language")) {
        return Result::unchanged();
    }
    if (mode == Mode::never) return Result::original("user_never");
    // A corrected language wins over the detected one, and the reason's detail is the last resort.
    auto source = correctedLanguage ? correctedLanguage : sourceLanguage ? sourceLanguage : detail;
    if (!source) return Result::original("no_language");
    if (baseLanguage && *baseLanguage == *source) return Result::original("base_language");
    if (!languageMode) return Result::original("unsupported");
    if (kind == "other_language" && !correctedLanguage) return Result::original("other_language");
    // Placed after the language checks, so "always" overrides low confidence, length and the
    // language's mode, but not a missing or base language.
    if (mode == Mode::always) return Result::translated();
    if ((lowConfidence || kind == "low_confidence") && !correctedLanguage) {
        return Result::original("low_confidence");
    }
    if (kind == "too_long") return Result::original("too_long");
    switch (*languageMode) {
        case TranslationSettings::LanguageMode::automatic:
            return Result::translated();
        case TranslationSettings::LanguageMode::onRequest:
            return Result::original("not_switched_on");
        case TranslationSettings::LanguageMode::never:
            return Result::original("never_language");
    }
    return Result::unchanged();
}

std::optional<TranslationOverride::Mode> OptionsOutcome::emailModeFor(bool wantTranslated) const {
    OptionsOutcome automatic = *this;
    automatic.emailMode.reset();
    auto result = automatic.expectedResult();
    if (wantTranslated) {
        // No override is stored when the automatic result already matches; an unchanged result
        // matches neither wish and gets an explicit mode.
        if (result.kind == Result::Kind::translated) return std::nullopt;
        return TranslationOverride::Mode::always;
    }
    if (result.kind == Result::Kind::original) return std::nullopt;
    return TranslationOverride::Mode::never;
}

}  // namespace tolvane

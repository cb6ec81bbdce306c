#pragma once

#include <optional>
#include <string>
#include <utility>

#include "extension/language/detection/plan_reason.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The once-only hint a banner may carry; stored and compared by its raw text.
enum class BannerHint { none, options, enableLanguage };

namespace BannerHintValues {
const char* rawValue(BannerHint hint);
std::optional<BannerHint> fromRawValue(const std::string& raw);
}  // namespace BannerHintValues

// The banner's sentence and button title, decided from a message's plan reason. Pure functions:
// every text is looked up in the banner catalogue at the moment of the call.
namespace BannerPolicy {

struct Input {
    std::optional<PlanReason> plan{};  // none when the record names no reason this build knows
    bool translated = false;
    std::optional<std::string> language;  // read only when the plan reason has no detail
    bool hasOverride = false;
    TranslationSettings settings;
    BannerHint hint = BannerHint::none;
    bool optionsButtonVisible = false;
    // The language whose pack a failed translation is missing; named only when one is.
    std::optional<std::string> missingLanguage{};
};

// None when the message gets no banner.
std::optional<std::string> bannerText(const Input& input);
std::string buttonTitle(const std::optional<PlanReason>& reason, bool hasOverride);
bool showsTranslateButton(const std::optional<PlanReason>& reason, bool hasOverride);
bool isNeverLanguage(const std::optional<PlanReason>& reason);

}  // namespace BannerPolicy

// What a message will show for a set of choices in the options popup, and which per-message
// choice gives the result the user asks for.
struct OptionsOutcome {
    struct Result {
        enum class Kind { original, translated, unchanged };
        Kind kind = Kind::unchanged;
        std::optional<PlanReason::Kind> reason;  // only for original

        static Result original(PlanReason::Kind reason) { return {Kind::original, reason}; }
        static Result translated() { return {Kind::translated, {}}; }
        static Result unchanged() { return {Kind::unchanged, {}}; }
        bool operator==(const Result&) const = default;
    };

    std::optional<PlanReason> plan;
    std::optional<TranslationOverride::Mode> emailMode{};
    std::optional<TranslationOverride::Mode> senderMode{};
    std::optional<TranslationSettings::LanguageMode> languageMode{};
    std::optional<std::string> sourceLanguage{};
    std::optional<std::string> correctedLanguage{};
    std::optional<std::string> baseLanguage{};
    bool lowConfidence = false;

    bool operator==(const OptionsOutcome&) const = default;

    Result expectedResult() const;
    std::optional<TranslationOverride::Mode> emailModeFor(bool wantTranslated) const;
};

}  // namespace tolvane

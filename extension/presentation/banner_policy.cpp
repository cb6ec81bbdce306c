#include "extension/presentation/banner_policy.h"

#include "extension/presentation/banner_texts.h"
#include "platform/foundation/enum_table.h"

namespace tolvane {

namespace BannerHintValues {

namespace {

constexpr auto hints = makeEnumTable<BannerHint>({
    {BannerHint::none, "none"},
    {BannerHint::options, "options"},
    {BannerHint::enableLanguage, "enableLanguage"},
});

}  // namespace

const char* rawValue(BannerHint hint) {
    return hints.textOr(hint, "none");
}

std::optional<BannerHint> fromRawValue(const std::string& raw) {
    return hints.value(raw);
}

}  // namespace BannerHintValues

namespace BannerPolicy {

namespace {

using Kind = PlanReason::Kind;

// The sentence for a message left as written, shown because the user chose it or asked
// for a banner on every message.
std::string shownSentence(std::optional<Kind> kind, const std::string& name,
                          const std::string& baseName) {
    if (kind == Kind::baseLanguage) return BannerTexts::format("Written in %@", baseName);
    if (kind == Kind::notSwitchedOn || kind == Kind::otherLanguage || kind == Kind::neverLanguage)
        return BannerTexts::format("%@ · not translated", name);
    if (kind == Kind::unsupported) return BannerTexts::format("%@ can't be translated", name);
    if (kind == Kind::noLanguage) return BannerTexts::text("Language not detected");
    return BannerTexts::text("Not translated");
}

std::optional<Kind> kindOf(const std::optional<PlanReason>& reason) {
    if (!reason) return std::nullopt;
    return reason->kind;
}

std::optional<std::string> languageOf(const std::optional<PlanReason>& reason) {
    if (!reason) return std::nullopt;
    return reason->language;
}

}  // namespace

std::optional<std::string> bannerText(const Input& input) {
    if (!input.settings.enabled) return std::nullopt;
    const std::optional<Kind> kind = kindOf(input.plan);
    const std::optional<std::string> detail = languageOf(input.plan);
    std::string name;
    if (detail)
        name = TranslationSettings::displayName(*detail);
    else if (input.language)
        name = TranslationSettings::displayName(*input.language);
    else
        name = BannerTexts::text("this language");

    if (kind == Kind::translate) {
        if (!input.translated) return BannerTexts::format("Couldn't translate from %@", name);
        if (input.hint == BannerHint::options && input.optionsButtonVisible)
            return BannerTexts::format(
                "Translated from %@ · Click Options to see the original or change the language",
                name);
        return BannerTexts::format("Translated from %@", name);
    }
    if (kind == Kind::translating) return BannerTexts::format("Translating from %@…", name);
    if (kind == Kind::userNever) return BannerTexts::text("Not translated (your choice)");
    if (kind == Kind::lowConfidence) return BannerTexts::format("Not sure this is %@", name);
    if (kind == Kind::tooLong) return BannerTexts::text("Too long to translate automatically");
    if (!input.hasOverride) {
        if (kind == Kind::notSwitchedOn)
            return input.optionsButtonVisible ? BannerTexts::format("Written in %@", name)
                                              : BannerTexts::format("%@ · not translated", name);
        if (kind == Kind::unsupported)
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (kind == Kind::otherLanguage && detail &&
            !TranslationSettings::translatableCode(*detail))
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (!input.settings.alwaysShowBanner) return std::nullopt;
    }
    const std::string sentence =
        shownSentence(kind, name, TranslationSettings::displayName(input.settings.baseLanguage));
    if (input.hasOverride) return BannerTexts::format("%@ (your choice)", sentence);
    return sentence;
}

bool showsTranslateButton(const std::optional<PlanReason>& reason, bool hasOverride) {
    const std::optional<std::string> detail = languageOf(reason);
    return kindOf(reason) == Kind::notSwitchedOn && !hasOverride && detail &&
           TranslationSettings::translatableCode(*detail).has_value();
}

std::string buttonTitle(const std::optional<PlanReason>& reason, bool hasOverride) {
    return BannerTexts::text(showsTranslateButton(reason, hasOverride) ? "Translate" : "Options");
}

bool isNeverLanguage(const std::optional<PlanReason>& reason) {
    return kindOf(reason) == Kind::neverLanguage;
}

}  // namespace BannerPolicy

OptionsOutcome::Result OptionsOutcome::expectedResult() const {
    using Mode = TranslationOverride::Mode;
    using Kind = PlanReason::Kind;
    const std::optional<Kind> kind = plan ? std::optional(plan->kind) : std::nullopt;
    const std::optional<std::string> detail = plan ? plan->language : std::nullopt;
    const auto mode = emailMode ? emailMode : senderMode;
    if (!kind || kind == Kind::translationOff || kind == Kind::translating)
        return Result::unchanged();
    if (!correctedLanguage &&
        (kind == Kind::baseLanguage || kind == Kind::unsupported || kind == Kind::noLanguage))
        return Result::unchanged();
    if (mode == Mode::never) return Result::original(Kind::userNever);
    const auto source = correctedLanguage ? correctedLanguage
                        : sourceLanguage  ? sourceLanguage
                                          : detail;
    if (!source) return Result::original(Kind::noLanguage);
    if (baseLanguage && *baseLanguage == *source) return Result::original(Kind::baseLanguage);
    if (!languageMode) return Result::original(Kind::unsupported);
    if (kind == Kind::otherLanguage && !correctedLanguage)
        return Result::original(Kind::otherLanguage);
    if (mode == Mode::always) return Result::translated();
    if ((lowConfidence || kind == Kind::lowConfidence) && !correctedLanguage)
        return Result::original(Kind::lowConfidence);
    if (kind == Kind::tooLong) return Result::original(Kind::tooLong);
    switch (*languageMode) {
        case TranslationSettings::LanguageMode::automatic:
            return Result::translated();
        case TranslationSettings::LanguageMode::onRequest:
            return Result::original(Kind::notSwitchedOn);
        case TranslationSettings::LanguageMode::never:
            break;
    }
    return Result::original(Kind::neverLanguage);
}
std::optional<TranslationOverride::Mode> OptionsOutcome::emailModeFor(bool wantTranslated) const {
    OptionsOutcome automatic = *this;
    automatic.emailMode.reset();
    const Result result = automatic.expectedResult();
    if (wantTranslated) {
        if (result.kind == Result::Kind::translated) return std::nullopt;
        return TranslationOverride::Mode::always;
    }
    if (result.kind == Result::Kind::original) return std::nullopt;
    return TranslationOverride::Mode::never;
}

}  // namespace tolvane

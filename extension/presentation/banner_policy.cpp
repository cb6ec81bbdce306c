#include "extension/presentation/banner_policy.h"

#include "extension/presentation/banner_texts.h"

namespace tolvane {

namespace BannerHintValues {

const char* rawValue(BannerHint hint) {
    switch (hint) {
        case BannerHint::options:
            return "options";
        case BannerHint::enableLanguage:
            return "enableLanguage";
        case BannerHint::none:
            break;
    }
    return "none";
}

std::optional<BannerHint> fromRawValue(const std::string& raw) {
    if (raw == "none") return BannerHint::none;
    if (raw == "options") return BannerHint::options;
    if (raw == "enableLanguage") return BannerHint::enableLanguage;
    return std::nullopt;
}

}  // namespace BannerHintValues

namespace BannerPolicy {

namespace {

// Step 8: the sentence for a message left as written, shown because the user chose it or asked
// for a banner on every message.
std::string shownSentence(const std::string& kind, const std::string& name,
                          const std::string& baseName) {
    if (kind == "base_language") return BannerTexts::format("Written in %@", baseName);
    if (kind == "not_switched_on" || kind == "other_language" || kind == "never_language")
        return BannerTexts::format("%@ · not translated", name);
    if (kind == "unsupported") return BannerTexts::format("%@ can't be translated", name);
    if (kind == "no_language") return BannerTexts::text("Language not detected");
    return BannerTexts::text("Not translated");
}

}  // namespace

std::pair<std::string, std::optional<std::string>> splitReason(const std::string& reason) {
    const auto colon = reason.find(':');
    if (colon == std::string::npos) return {reason, std::nullopt};
    return {reason.substr(0, colon), reason.substr(colon + 1)};
}

std::optional<std::string> bannerText(const Input& input) {
    if (!input.settings.enabled) return std::nullopt;
    const auto [kind, detail] = splitReason(input.plan);
    std::string name;
    if (detail)
        name = TranslationSettings::displayName(*detail);
    else if (input.language)
        name = TranslationSettings::displayName(*input.language);
    else
        name = BannerTexts::text("this language");

    if (kind == "translate") {
        if (!input.translated && input.missingLanguage) {
            return BannerTexts::format("Couldn't translate from %@ · %@ needs a one-time download",
                                       name,
                                       TranslationSettings::displayName(*input.missingLanguage));
        }
        if (!input.translated) return BannerTexts::format("Couldn't translate from %@", name);
        if (input.hint == BannerHint::options && input.optionsButtonVisible)
            return BannerTexts::format(
                "Translated from %@ · Click Options to see the original or change the language",
                name);
        return BannerTexts::format("Translated from %@", name);
    }
    if (kind == "translating") return BannerTexts::format("Translating from %@…", name);
    if (kind == "user_never") return BannerTexts::text("Not translated (your choice)");
    if (kind == "low_confidence") return BannerTexts::format("Not sure this is %@", name);
    if (kind == "too_long") return BannerTexts::text("Too long to translate automatically");
    if (!input.hasOverride) {
        if (kind == "not_switched_on")
            return input.optionsButtonVisible ? BannerTexts::format("Written in %@", name)
                                              : BannerTexts::format("%@ · not translated", name);
        if (kind == "unsupported")
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (kind == "other_language" && detail && !TranslationSettings::translatableCode(*detail))
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (!input.settings.alwaysShowBanner) return std::nullopt;
    }
    const std::string sentence =
        shownSentence(kind, name, TranslationSettings::displayName(input.settings.baseLanguage));
    if (input.hasOverride) return BannerTexts::format("%@ (your choice)", sentence);
    return sentence;
}

bool showsTranslateButton(const std::string& reason, bool hasOverride) {
    const auto [kind, detail] = splitReason(reason);
    return kind == "not_switched_on" && !hasOverride && detail &&
           TranslationSettings::translatableCode(*detail).has_value();
}

std::string buttonTitle(const std::string& reason, bool hasOverride) {
    return BannerTexts::text(showsTranslateButton(reason, hasOverride) ? "Translate" : "Options");
}

bool isNeverLanguage(const std::string& reason) {
    return splitReason(reason).first == "never_language";
}

}  // namespace BannerPolicy

OptionsOutcome::Result OptionsOutcome::expectedResult() const {
    using Mode = TranslationOverride::Mode;
    const auto [kind, detail] = BannerPolicy::splitReason(plan);
    const auto mode = emailMode ? emailMode : senderMode;
    if (kind == "translation_off" || kind == "translating" || kind.empty())
        return Result::unchanged();
    if (!correctedLanguage &&
        (kind == "base_language" || kind == "unsupported" || kind == "no_language"))
        return Result::unchanged();
    if (mode == Mode::never) return Result::original("user_never");
    const auto source = correctedLanguage ? correctedLanguage
                        : sourceLanguage  ? sourceLanguage
                                          : detail;
    if (!source) return Result::original("no_language");
    if (baseLanguage && *baseLanguage == *source) return Result::original("base_language");
    if (!languageMode) return Result::original("unsupported");
    if (kind == "other_language" && !correctedLanguage) return Result::original("other_language");
    if (mode == Mode::always) return Result::translated();
    if ((lowConfidence || kind == "low_confidence") && !correctedLanguage)
        return Result::original("low_confidence");
    if (kind == "too_long") return Result::original("too_long");
    switch (*languageMode) {
        case TranslationSettings::LanguageMode::automatic:
            return Result::translated();
        case TranslationSettings::LanguageMode::onRequest:
            return Result::original("not_switched_on");
        case TranslationSettings::LanguageMode::never:
            break;
    }
    return Result::original("never_language");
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

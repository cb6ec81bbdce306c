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
    //: Banner line for an email left as written; %@ is the email's language.
    if (kind == "base_language") return BannerTexts::format("Written in %@", baseName);
    if (kind == "not_switched_on" || kind == "other_language" || kind == "never_language")
        //: Banner line; %@ is the email's language, which is not translated.
        return BannerTexts::format("%@ · not translated", name);
    //: Banner line; %@ is the email's language, for which no translation exists.
    if (kind == "unsupported") return BannerTexts::format("%@ can't be translated", name);
    //: Banner line when the email's language could not be detected.
    if (kind == "no_language") return BannerTexts::localized("Language not detected");
    //: Banner line for an email that was not translated, with no more to say.
    return BannerTexts::localized("Not translated");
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
        //: Stands for the language's name in banner lines when it is not known.
        name = BannerTexts::localized("this language");

    if (kind == "translate") {
        if (!input.translated && input.missingLanguage) {
            //: Banner line when translating failed for a missing language pack; the first %@ is
            //: the email's language, the second the language to download.
            return BannerTexts::format("Couldn't translate from %@ · %@ needs a one-time download",
                                       name,
                                       TranslationSettings::displayName(*input.missingLanguage));
        }
        //: Banner line when translating failed; %@ is the email's language.
        if (!input.translated) return BannerTexts::format("Couldn't translate from %@", name);
        if (input.hint == BannerHint::options && input.optionsButtonVisible)
            //: Banner line of a translated email with a hint to the Options button; %@ is the
            //: original language.
            return BannerTexts::format(
                "Translated from %@ · Click Options to see the original or change the language",
                name);
        //: Banner line of a translated email; %@ is the language it was written in.
        return BannerTexts::format("Translated from %@", name);
    }
    //: Banner line while the email is being translated; %@ is its language.
    if (kind == "translating") return BannerTexts::format("Translating from %@…", name);
    //: Banner line when the user chose not to translate this email.
    if (kind == "user_never") return BannerTexts::localized("Not translated (your choice)");
    //: Banner line when the detected language is uncertain; %@ is the guessed language.
    if (kind == "low_confidence") return BannerTexts::format("Not sure this is %@", name);
    //: Banner line for an email too long to translate without being asked.
    if (kind == "too_long") return BannerTexts::localized("Too long to translate automatically");
    if (!input.hasOverride) {
        if (kind == "not_switched_on")
            return input.optionsButtonVisible ? BannerTexts::format("Written in %@", name)
                                              : BannerTexts::format("%@ · not translated", name);
        if (kind == "unsupported")
            //: Banner line; %@ is the email's language, which the translation engine does not
            //: offer.
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (kind == "other_language" && detail && !TranslationSettings::translatableCode(*detail))
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (!input.settings.alwaysShowBanner) return std::nullopt;
    }
    const std::string sentence =
        shownSentence(kind, name, TranslationSettings::displayName(input.settings.baseLanguage));
    //: Banner line when the user set the language by hand; %@ is that language.
    if (input.hasOverride) return BannerTexts::format("%@ (your choice)", sentence);
    return sentence;
}

bool showsTranslateButton(const std::string& reason, bool hasOverride) {
    const auto [kind, detail] = splitReason(reason);
    return kind == "not_switched_on" && !hasOverride && detail &&
           TranslationSettings::translatableCode(*detail).has_value();
}

std::string buttonTitle(const std::string& reason, bool hasOverride) {
    return BannerTexts::localized(showsTranslateButton(reason, hasOverride) ? "Translate"
                                                                            : "Options");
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

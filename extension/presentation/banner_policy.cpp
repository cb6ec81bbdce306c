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
    //: Banner line for an email left as written; %@ is the email's language.
    if (kind == Kind::baseLanguage) return BannerTexts::format("Written in %@", baseName);
    if (kind == Kind::notSwitchedOn || kind == Kind::otherLanguage || kind == Kind::neverLanguage)
        //: Banner line; %@ is the email's language, which is not translated.
        return BannerTexts::format("%@ · not translated", name);
    //: Banner line; %@ is the email's language, for which no translation exists.
    if (kind == Kind::unsupported) return BannerTexts::format("%@ can't be translated", name);
    //: Banner line when the email's language could not be detected.
    if (kind == Kind::noLanguage) return BannerTexts::localized("Language not detected");
    //: Banner line for an email that was not translated, with no more to say.
    return BannerTexts::localized("Not translated");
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
        //: Stands for the language's name in banner lines when it is not known.
        name = BannerTexts::localized("this language");

    if (kind == Kind::translate) {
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
    if (kind == Kind::translating) return BannerTexts::format("Translating from %@…", name);
    //: Banner line when the user chose not to translate this email.
    if (kind == Kind::userNever) return BannerTexts::localized("Not translated (your choice)");
    //: Banner line when the detected language is uncertain; %@ is the guessed language.
    if (kind == Kind::lowConfidence) return BannerTexts::format("Not sure this is %@", name);
    //: Banner line for an email too long to translate without being asked.
    if (kind == Kind::tooLong) return BannerTexts::localized("Too long to translate automatically");
    if (!input.hasOverride) {
        if (kind == Kind::notSwitchedOn)
            return input.optionsButtonVisible ? BannerTexts::format("Written in %@", name)
                                              : BannerTexts::format("%@ · not translated", name);
        if (kind == Kind::unsupported)
            //: Banner line; %@ is the email's language, which the translation engine does not
            //: offer.
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (kind == Kind::otherLanguage && detail &&
            !TranslationSettings::translatableInto(*detail, input.settings.baseLanguage))
            return BannerTexts::format("%@ · Apple can't translate it", name);
        if (!input.settings.alwaysShowBanner) return std::nullopt;
    }
    const std::string sentence =
        shownSentence(kind, name, TranslationSettings::displayName(input.settings.baseLanguage));
    //: Banner line when the user set the language by hand; %@ is that language.
    if (input.hasOverride) return BannerTexts::format("%@ (your choice)", sentence);
    return sentence;
}

bool showsTranslateButton(const std::optional<PlanReason>& reason, bool hasOverride) {
    const std::optional<std::string> detail = languageOf(reason);
    return kindOf(reason) == Kind::notSwitchedOn && !hasOverride && detail &&
           TranslationSettings::translatableCode(*detail).has_value();
}

std::string buttonTitle(const std::optional<PlanReason>& reason, bool hasOverride) {
    if (showsTranslateButton(reason, hasOverride))
        //: Banner button: translates this email now.
        return BannerTexts::localized("Translate");
    //: Banner button: opens the options popup for this email.
    return BannerTexts::localized("Options");
}

bool isNeverLanguage(const std::optional<PlanReason>& reason) {
    return kindOf(reason) == Kind::neverLanguage;
}

}  // namespace BannerPolicy

OptionsOutcome::Result OptionsOutcome::expectedResult() const {
    using Mode = TranslationOverride::Mode;
    using Kind = PlanReason::Kind;
    if (!plan) return Result::unchanged();
    const Kind kind = plan->kind;
    const std::optional<std::string>& detail = plan->language;
    const auto mode = emailMode ? emailMode : senderMode;
    if (kind == Kind::translationOff || kind == Kind::translating) return Result::unchanged();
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

/*
 * Settles whether a message is translated by running checks in a fixed order and returning at the
 * first that decides. That order is the precedence: the master switch beats an override, and an
 * `always` override beats the never list and low confidence, but not the base language or an
 * unsupported one. shouldDetectLanguage repeats the checks that make a detected language
 * irrelevant to plan, so a change to one may need the same change in the other.
 */
#include "extension/language/detection/translation_policy.h"

#include <algorithm>

#include "shared/language_codes.h"

namespace tolvane {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

bool hasMode(const std::optional<TranslationOverride>& override, TranslationOverride::Mode mode) {
    return override && override->mode == mode;
}

}  // namespace

TranslationPolicy::Plan TranslationPolicy::plan(const std::optional<LanguageDecision>& decision,
                                                const std::optional<TranslationOverride>& override,
                                                const TranslationSettings& settings) {
    using Mode = TranslationOverride::Mode;
    using Kind = PlanReason::Kind;
    if (!settings.enabled) return Plan::skip(Kind::translationOff);
    if (hasMode(override, Mode::never)) return Plan::skip(Kind::userNever);

    // A language the user set by hand replaces whatever detection concluded.
    std::optional<LanguageDecision> effective = decision;
    if (override && override->language)
        effective = LanguageDecision::userLanguage(*override->language);
    if (!effective) return Plan::skip(Kind::noLanguage);

    // The other and listed kinds dereference code() without a check, so a decision of either kind
    // must carry a code; unknown is answered without reading it.
    switch (effective->kind.tag()) {
        case LanguageDecision::Kind::Tag::other:
            return Plan::skip(Kind::otherLanguage, *effective->code());
        case LanguageDecision::Kind::Tag::unknown:
            return Plan::skip(Kind::noLanguage);
        case LanguageDecision::Kind::Tag::listed:
            break;
    }
    const std::string code = *effective->code();

    // This stands before the `always` check, so even a message set to be always translated is
    // skipped when it is already in the base language.
    if (code == LanguageCodes::detectionForm(settings.baseLanguage)) {
        return Plan::skip(Kind::baseLanguage);
    }
    // A language the service knows but cannot bring into the base is as untranslatable as one it
    // does not know: offering to translate it would only end in a failure.
    const std::optional<std::string> serviceCode =
        TranslationSettings::translatableInto(code, settings.baseLanguage);
    if (!serviceCode) return Plan::skip(Kind::unsupported, code);
    // By now a service code exists, so the override can skip the remaining checks on lists and
    // confidence.
    if (hasMode(override, Mode::always)) return Plan::translate(code, *serviceCode);
    // Read before translateLanguages, so a language in both lists is skipped.
    if (settings.neverLanguages && contains(*settings.neverLanguages, code)) {
        return Plan::skip(Kind::neverLanguage, code);
    }
    // A doubtful detection is skipped even when its language is switched on for translation.
    if (effective->isLowConfidence) return Plan::skip(Kind::lowConfidence, code);
    if (contains(settings.translateLanguages, code)) return Plan::translate(code, *serviceCode);
    return Plan::skip(Kind::notSwitchedOn, code);
}

std::optional<int> TranslationPolicy::characterLimit(
    const std::optional<TranslationOverride>& override) {
    if (hasMode(override, TranslationOverride::Mode::always)) return std::nullopt;
    return maxCharacters;
}

bool TranslationPolicy::tooLongBySize(std::size_t textBytes, std::optional<int> characterLimit) {
    if (!characterLimit) return false;
    // A negative limit is raised to 0 before the cast, which would otherwise make it a huge size.
    // With a limit of 100 the bound is 6400 bytes: 6400 passes and 6401 is too long.
    return textBytes > std::size_t(std::max(*characterLimit, 0)) * bytesPerCharacter;
}

bool TranslationPolicy::shouldDetectLanguage(const std::optional<TranslationOverride>& override,
                                             const TranslationSettings& settings) {
    if (!settings.enabled) return false;
    if (hasMode(override, TranslationOverride::Mode::never)) return false;
    // plan replaces the detected language with this one, so detecting would be wasted work.
    if (override && override->language) return false;
    return true;
}

}  // namespace tolvane

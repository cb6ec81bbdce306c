/*
 * Works out, from plain values alone, which sample language the welcome screen shows, what each
 * side of its card says and which codes its picker lists. Nothing is kept between calls, so
 * WelcomeScreen::render can ask again on every store change.
 */
#include "app/onboarding/welcome_screen_model.h"

#include <algorithm>

#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/sample_text.h"
#include "shared/translation_settings.h"

namespace tolvane {

std::optional<std::string> WelcomeScreenModel::sampleSource(
    const std::string& base, const std::vector<std::string>& suggestions) {
    const std::vector<std::string> offered = TranslationSettings::offeredLanguages(base);
    // A code must pass both tests: a sample exists for it, and it is offered for this base.
    auto shows = [&](const std::string& code) {
        return SampleText::table().count(code) != 0 &&
               std::find(offered.begin(), offered.end(), code) != offered.end();
    };
    for (const auto& code : suggestions) {
        if (shows(code)) return code;
    }
    for (const std::string code : {"es", "fr"}) {
        if (shows(code)) return code;
    }
    // Reached only when no suggestion, nor "es" or "fr", passed; the table's own order then
    // decides.
    for (const auto& [code, email] : SampleText::table()) {
        if (shows(code)) return code;
    }
    return std::nullopt;
}

WelcomeScreenModel::Card WelcomeScreenModel::card(const std::string& source,
                                                  const std::string& target, bool translated) {
    // Only the email switches language; the name stays the source's. From "es" to "en", the
    // translated side pairs the "en" email with the name of "es".
    const auto& email = SampleText::email(translated ? target : source);
    const std::string name = TranslationSettings::displayName(source);
    return Card{translated ? "character.bubble.fill" : "character.bubble",
                //: Onboarding, Welcome step: start of the sample banner, followed by a language
                //: name (ends with a space).
                translated ? OnboardingTexts::localized("Translated from ") + name : name,
                email.subject, email.body};
}

std::vector<std::string> WelcomeScreenModel::pickerEntries(const std::vector<std::string>& options,
                                                           const std::string& base) {
    // With an empty list, render() would find no entry for the base and leave the picker without a
    // selection.
    if (options.empty()) return {base};
    return options;
}

}  // namespace tolvane

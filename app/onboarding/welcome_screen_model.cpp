#include "app/onboarding/welcome_screen_model.h"

#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/sample_text.h"
#include "shared/translation_settings.h"

namespace tolvane {

std::string WelcomeScreenModel::sampleSource(const std::string& base,
                                             const std::vector<std::string>& suggestions) {
    const std::string b = TranslationSettings::normalizedLanguage(base);
    for (const auto& code : suggestions) {
        if (SampleText::table().count(code) != 0 && code != b) return code;
    }
    return b == "es" ? "fr" : "es";
}

WelcomeScreenModel::Card WelcomeScreenModel::card(const std::string& source,
                                                  const std::string& target, bool translated) {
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
    if (options.empty()) return {base};
    return options;
}

}  // namespace tolvane

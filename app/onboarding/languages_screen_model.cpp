#include "app/onboarding/languages_screen_model.h"

#include "app/onboarding/onboarding_texts.h"
#include "shared/translation_settings.h"

namespace tolvane {

std::string LanguagesScreenModel::heading() {
    //: Onboarding, Languages step: headline.
    return OnboardingTexts::localized("Which languages do you get email in?");
}

std::string LanguagesScreenModel::explanation(const std::string& base) {
    const std::string name = TranslationSettings::displayName(base);
    //: Onboarding, Languages step: subtitle; both %@ are the language emails are translated into.
    return OnboardingTexts::format(
        "Tolvane translates them into %@, automatically or when you ask. Emails already in %@ "
        "are never touched.",
        {name, name});
}

std::string LanguagesScreenModel::downloadNote(const std::string& base) {
    //: Onboarding, Languages step: note on downloads; %@ is the other language of the download's
    //: pair.
    return OnboardingTexts::format(
        "Each language is a one-time download, usually one to three minutes. macOS asks once per "
        "language: click Download, then Done. Its window also lists %@; that's expected.",
        {TranslationSettings::displayName(base)});
}

LanguagesScreenModel::Chip LanguagesScreenModel::chip(const std::string& code, bool selected,
                                                      bool ready) {
    return Chip{TranslationSettings::displayName(code),
                selected ? "checkmark.circle.fill" : "circle",
                //: Onboarding, Languages step: status of a language that is on the computer.
                ready ? OnboardingTexts::localized("Downloaded") : std::string()};
}

std::string LanguagesScreenModel::continueTitle(size_t pending) {
    //: Onboarding: button that goes to the next step.
    if (pending == 0) return OnboardingTexts::localized("Continue");
    //: Onboarding, Languages step: main button; %lld is how many languages will be downloaded.
    return OnboardingTexts::format("Download %lld and Continue", {std::to_string(pending)});
}

bool LanguagesScreenModel::continueEnabled(size_t selectedCount, bool confirming) {
    return selectedCount > 0 && !confirming;
}

bool LanguagesScreenModel::notifyEnabled(size_t pending) {
    return pending > 0;
}

bool LanguagesScreenModel::showsDownloadNote(size_t pending) {
    return pending > 0;
}

bool LanguagesScreenModel::showsModeRows(size_t selectedCount) {
    return selectedCount > 0;
}

}  // namespace tolvane

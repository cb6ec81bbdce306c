#include "app/settings/download_end_text.h"

#include "app/settings/settings_texts.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

std::string joined(const std::vector<std::string>& packages) {
    std::string text;
    for (const auto& package : packages) {
        if (!text.empty()) text += ", ";
        text += package;
    }
    return text;
}

// A reason as a sentence of its own, ended once.
std::string sentence(std::string reason) {
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\n')) reason.pop_back();
    if (!reason.empty() && reason.back() != '.') reason += '.';
    return reason;
}

}  // namespace

std::string downloadEndText(const std::string& code, const LanguagePackError& error) {
    using Code = LanguagePackError::Code;
    const std::string name = TranslationSettings::displayName(code);
    switch (error.code) {
        case Code::cancelled:
            return SettingsTexts::format("The download of %@ was cancelled.", {name});
        case Code::refused:
            return SettingsTexts::format(
                "The download of %@ was not authorized. Try again and enter your password when "
                "asked.",
                {name});
        case Code::serviceMissing:
            if (error.packages.empty()) {
                return SettingsTexts::localized(
                    "Tolvane can't install languages here: the package service isn't running.");
            }
            return SettingsTexts::format(
                "Tolvane can't install languages here: the package service isn't running. To "
                "translate %@, install %@ with your package manager.",
                {name, joined(error.packages)});
        case Code::unavailable:
            return SettingsTexts::format("%@ can't be downloaded here: %@",
                                         {name, sentence(error.message)});
        case Code::failed:
            return SettingsTexts::format("The download of %@ failed: %@",
                                         {name, sentence(error.message)});
    }
    return {};
}

}  // namespace tolvane

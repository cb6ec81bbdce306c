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
            //: Why a language download ended; %@ is the language.
            return SettingsTexts::format("The download of %@ was cancelled.", {name});
        case Code::refused:
            //: Why a language download ended: the password prompt was refused; %@ is the language.
            return SettingsTexts::format(
                "The download of %@ was not authorized. Try again and enter your password when "
                "asked.",
                {name});
        case Code::serviceMissing:
            if (error.packages.empty()) {
                //: Why a language download could not start: the system's package service is absent.
                return SettingsTexts::localized(
                    "Tolvane can't install languages here: the package service isn't running.");
            }
            //: Why a language download could not start; the first %@ is the language, the second
            //: the names of the system packages to install by hand.
            return SettingsTexts::format(
                "Tolvane can't install languages here: the package service isn't running. To "
                "translate %@, install %@ with your package manager.",
                {name, joined(error.packages)});
        case Code::unavailable:
            //: Why a language download ended; the first %@ is the language, the second the reason.
            return SettingsTexts::format("%@ can't be downloaded here: %@",
                                         {name, sentence(error.message)});
        case Code::failed:
            //: Why a language download failed; the first %@ is the language, the second the reason.
            return SettingsTexts::format("The download of %@ failed: %@",
                                         {name, sentence(error.message)});
    }
    return {};
}

}  // namespace tolvane

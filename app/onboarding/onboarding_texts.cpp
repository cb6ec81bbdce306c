#include "app/onboarding/onboarding_texts.h"

#include <unordered_map>

#include "shared/text_catalogue.h"

namespace tolvane::OnboardingTexts {

namespace {

const std::unordered_map<std::string, std::string>& english() {
    static const std::unordered_map<std::string, std::string> table = {
        {"Translated on this Mac. Your emails never leave it.",
         "Translated on this computer. Your emails never leave it."},
        {"Each language is a one-time download, usually one to three minutes. macOS asks once per "
         "language: click Download, then Done. Its window also lists %@; that's expected.",
         "Each language is a one-time download, usually one to three minutes. Tolvane asks once "
         "per language: click Download. Its window also lists %@; that's expected."},
        {"Quit Mail with ⌘Q, then open it again.", "Quit Mail with Ctrl+Q, then open it again."},
        {"Everything is translated on this Mac. Your emails never leave it.",
         "Everything is translated on this computer. Your emails never leave it."},
    };
    return table;
}

}  // namespace

std::string localized(const std::string& key) {
    auto it = english().find(key);
    return it == english().end() ? key : it->second;
}

std::string format(const std::string& key, const std::vector<std::string>& values) {
    return TextCatalogue::fill(localized(key), values);
}

}  // namespace tolvane::OnboardingTexts

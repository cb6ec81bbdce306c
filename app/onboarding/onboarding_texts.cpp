#include "app/onboarding/onboarding_texts.h"

#include <unordered_map>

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
    const std::string text = localized(key);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t length = 0;
        if (text.compare(i, 2, "%@") == 0) length = 2;
        if (text.compare(i, 4, "%lld") == 0) length = 4;
        if (length == 0) {
            out += text[i];
            continue;
        }
        if (next < values.size()) out += values[next];
        ++next;
        i += length - 1;
    }
    return out;
}

}  // namespace tolvane::OnboardingTexts

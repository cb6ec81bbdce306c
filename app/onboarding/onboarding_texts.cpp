#include "app/onboarding/onboarding_texts.h"

namespace tolvane {

const TextCatalogue& OnboardingTexts::catalogue() {
    static const TextCatalogue table({
        {"Translated on this Mac. Your emails never leave it.",
         "Translated on this computer. Your emails never leave it."},
        {"Each language is a one-time download, usually one to three minutes. macOS asks once per "
         "language: click Download, then Done. Its window also lists %@; that's expected.",
         "Each language is a one-time download, usually one to three minutes. Tolvane asks once "
         "per language: click Download. Its window also lists %@; that's expected."},
        {"Quit Mail with ⌘Q, then open it again.", "Quit Mail with Ctrl+Q, then open it again."},
        {"Everything is translated on this Mac. Your emails never leave it.",
         "Everything is translated on this computer. Your emails never leave it."},
    });
    return table;
}

}  // namespace tolvane

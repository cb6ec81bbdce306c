/*
 * Creates one text catalogue on first use and keeps returning it.
 */
#include "app/onboarding/onboarding_texts.h"

namespace tolvane {

const TextCatalogue& OnboardingTexts::catalogue() {
    static const TextCatalogue texts("OnboardingTexts");
    return texts;
}

}  // namespace tolvane

#pragma once

#include "shared/text_catalogue.h"

namespace tolvane {

// The onboarding screens' string catalogue: every text is keyed by its English wording, and the
// English entry differs from its key only where the key names another platform's computer, keys
// or system prompt; there it tells a Linux user the truth.
struct OnboardingTexts : CatalogueTexts<OnboardingTexts> {
    static const TextCatalogue& catalogue();
};

}  // namespace tolvane

#pragma once

#include <string>
#include <vector>

#include "app/onboarding/onboarding_state.h"

namespace tolvane {

// The root view's one rule besides choosing the step's screen.
struct OnboardingViewModel {
    // The download strip stands under the mail and proof screens once languages were requested.
    static bool showsDownloadStrip(OnboardingState::Step step,
                                   const std::vector<std::string>& requestedLanguages);
};

}  // namespace tolvane

/*
 * Decides strip visibility by enum order, so a step inserted between languages and done would show
 * it too.
 */
#include "app/onboarding/onboarding_view_model.h"

namespace tolvane {

bool OnboardingViewModel::showsDownloadStrip(OnboardingState::Step step,
                                             const std::vector<std::string>& requestedLanguages) {
    using Step = OnboardingState::Step;
    return step > Step::languages && step < Step::done && !requestedLanguages.empty();
}

}  // namespace tolvane

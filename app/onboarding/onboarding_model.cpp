#include "app/onboarding/onboarding_model.h"

namespace tolvane {

OnboardingModel::OnboardingModel(std::shared_ptr<UserDefaults> defaults, Track track,
                                 QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), track_(std::move(track)) {
    if (defaults_) state_ = OnboardingState::load(*defaults_);
    isActive_ = OnboardingState::shouldShow(state_);
}

void OnboardingModel::setActive(bool active) {
    if (active == isActive_) return;
    isActive_ = active;
    emit isActiveChanged(active);
}

void OnboardingModel::reopenMailStep() {
    state_.step = OnboardingState::Step::mail;
    if (defaults_) state_.save(*defaults_);
    if (track_) {
        track_("onboarding_step",
               {{"step", PropertyValue(std::string("mail"))}, {"reopened", PropertyValue(true)}});
    }
    setActive(true);
}

}  // namespace tolvane

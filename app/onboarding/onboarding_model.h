#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "app/onboarding/onboarding_state.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// The first-run flow's model. So far what the shell uses: whether the flow is shown instead of the
// settings window, and reopening it at the Mail step. Main thread only.
class OnboardingModel : public QObject {
    Q_OBJECT

  public:
    using Track = std::function<void(const std::string&, const PropertyValue::Dictionary&)>;

    // `defaults` is the application's own store; `track` records usage events (null records none).
    OnboardingModel(std::shared_ptr<UserDefaults> defaults, Track track, QObject* parent = nullptr);

    bool isActive() const { return isActive_; }
    void setActive(bool active);
    const OnboardingState& state() const { return state_; }

    // Back (or forward) to the Mail step, saved; records "onboarding_step" and shows the flow.
    void reopenMailStep();

  signals:
    void isActiveChanged(bool active);

  private:
    std::shared_ptr<UserDefaults> defaults_;
    Track track_;
    OnboardingState state_;
    bool isActive_ = false;
};

}  // namespace tolvane

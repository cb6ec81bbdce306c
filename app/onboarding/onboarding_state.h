#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// The first-run progress, stored as JSON under "TolvaneOnboarding.State" in the application's own
// defaults (dates in seconds since 2001-01-01).
struct OnboardingState {
    enum class Step { welcome, languages, mail, proof, done };

    static constexpr const char* defaultsKey = "TolvaneOnboarding.State";

    Step step = Step::welcome;
    std::vector<std::string> requestedLanguages;
    std::optional<Date> startedAt;
    std::optional<Date> completedAt;

    bool operator==(const OnboardingState&) const = default;

    // The stored state, or the default one when it is absent or unreadable.
    static OnboardingState load(const UserDefaults& defaults);
    bool save(UserDefaults& defaults) const;
    // Whether the first-run flow is to be shown (so far: until it was completed).
    static bool shouldShow(const OnboardingState& state);

    static const char* rawValue(Step step);
    static std::optional<Step> stepFromRawValue(const std::string& raw);
};

}  // namespace tolvane

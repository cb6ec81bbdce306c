#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"
#include "shared/extension_status.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The first-run progress of one user, stored as JSON under "TolvaneOnboarding.State" in the
// application's own defaults (never in the shared suite; dates in seconds since 2001-01-01). Steps
// are ordered: welcome < languages < mail < proof < done.
struct OnboardingState {
    enum class Step { welcome, languages, mail, proof, done };

    static constexpr const char* defaultsKey = "TolvaneOnboarding.State";

    Step step = Step::welcome;
    std::vector<std::string> requestedLanguages;
    std::optional<Date> startedAt;
    std::optional<Date> completedAt;

    bool operator==(const OnboardingState&) const = default;

    // The stored state, or the default one when it is absent or unreadable (also a half-written
    // file, an unknown step or a missing "step" or "requestedLanguages").
    static OnboardingState load(const UserDefaults& defaults);
    // False (and nothing written) when the state cannot be stored.
    bool save(UserDefaults& defaults) const;
    std::string toJSON() const;
    static std::optional<OnboardingState> fromJSON(const std::string& json);

    bool isCompleted() const { return completedAt.has_value(); }
    // Forward only: stamps `startedAt` on the first call and `completedAt` on the first reach of
    // done, then saves (also when nothing changed).
    void advance(Step target, Date now, UserDefaults& defaults);

    // Whether onboarding is shown at start-up. A user who set the system up without it (the
    // extension translated, or it was seen with languages active) is stored as done at `now` and
    // not shown; `state` itself is left as it was.
    static bool shouldShow(const OnboardingState& state, const ExtensionStatus& status,
                           const TranslationSettings& settings, UserDefaults& defaults, Date now);

    static const char* rawValue(Step step);
    static std::optional<Step> stepFromRawValue(const std::string& raw);
};

}  // namespace tolvane

#pragma once

#include "platform/foundation/user_defaults.h"

namespace tolvane {

// Whether the first-run state stored under "TolvaneOnboarding.State" in `defaults` has a start or
// completion date. A missing or undecodable record is the default state, which has neither.
bool storedOnboardingHasBegun(const UserDefaults& defaults);

}  // namespace tolvane

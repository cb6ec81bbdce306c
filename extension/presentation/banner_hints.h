#pragma once

#include <map>
#include <optional>
#include <string>

#include "extension/language/detection/plan_reason.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// The once-only Options hint: granted to the first message shown translated, remembered in the
// shared defaults so that the same message keeps it on every later decode.
namespace BannerHints {

struct State {
    std::optional<std::string> optionsMessage;
    std::map<std::string, std::string> languagePrompts;  // kept as loaded, never read here
    bool operator==(const State&) const = default;
};

inline constexpr const char* stateKey = "TolvaneHints.State";

// The stored state, or the empty state when nothing readable is stored.
State loadState(const UserDefaults& defaults);
bool shouldShowOptionsHint(const std::optional<PlanReason>& planReason, bool translated,
                           const std::string& messageKey, UserDefaults& defaults);

}  // namespace BannerHints
}  // namespace tolvane

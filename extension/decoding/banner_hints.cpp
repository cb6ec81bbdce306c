/*
 * Gives fixed answers whatever the arguments: a default state and no options hint.
 */
#include "extension/decoding/banner_hints.h"

namespace tolvane::BannerHints {
State loadState(const UserDefaults&) { return {}; }
bool shouldShowOptionsHint(const std::string&, bool, const std::string&, UserDefaults&) {
    return false;
}
}  // namespace tolvane::BannerHints

#pragma once

// The popup explains and predicts a message's result with the banner's own rules, so the two can
// never disagree.
#include <optional>
#include <string>

#include "extension/presentation/banner_policy.h"

namespace tolvane {

// A plan reason split at its first colon ("never_language:fr" → kind, detail).
struct PlanReason {
    std::string kind;
    std::optional<std::string> detail;
    static PlanReason split(const std::string& reason) {
        auto [kind, detail] = BannerPolicy::splitReason(reason);
        return {std::move(kind), std::move(detail)};
    }
};

inline bool bannerShowsTranslateButton(const std::string& planReason, bool hasOverride) {
    return BannerPolicy::showsTranslateButton(planReason, hasOverride);
}

}  // namespace tolvane

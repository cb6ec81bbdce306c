#pragma once

// The popup explains and predicts a message's result with the banner's own rules, so the two can
// never disagree.
#include <optional>
#include <string>

#include "extension/presentation/banner_policy.h"

namespace tolvane {

inline bool bannerShowsTranslateButton(const std::optional<PlanReason>& planReason,
                                       bool hasOverride) {
    return BannerPolicy::showsTranslateButton(planReason, hasOverride);
}

}  // namespace tolvane

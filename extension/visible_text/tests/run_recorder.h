#pragma once

#include "extension/visible_text/html_visible_runs.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

// A transform that records every slice it is handed and puts it back wrapped in "[[" "]]", so
// a test sees both which slices went out and where their replacements landed.
struct RunRecorder {
    std::vector<std::string> slices;

    HtmlTextTransformer::RunTransform wrap() {
        return [this](std::string_view slice) {
            slices.emplace_back(slice);
            return "[[" + std::string(slice) + "]]";
        };
    }
    HtmlTextTransformer::RunTransform identity() {
        return [this](std::string_view slice) {
            slices.emplace_back(slice);
            return std::string(slice);
        };
    }
};

}  // namespace tolvane::testing

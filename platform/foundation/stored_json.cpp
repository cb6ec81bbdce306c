/*
 * Measures how deep JSON nests, so that stored text is refused before a value is built from it.
 * parse() scans the raw text first and hands it to the parser only when the depth is within
 * bounds; nestingDepth() answers the same question for a value that already exists.
 */
#include "platform/foundation/stored_json.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolvane::StoredJSON {

size_t nestingDepthOfText(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets after it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // The answer is then limit + 1: "[[[" with a limit of 2 gives 3.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket leaves the depth at 0, as the unsigned count would wrap
            // below it.
            --depth;
        }
    }
    return deepest;
}

size_t nestingDepth(const nlohmann::json& value, size_t limit) {
    size_t deepest = 0;
    // Each entry carries the number of levels around it, so an outermost empty array enters with 0
    // and counts as 1.
    std::vector<std::pair<const nlohmann::json*, size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        if (!item->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        if (deepest > limit) return deepest;
        for (const auto& child : *item) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

std::optional<nlohmann::json> parse(std::string_view text) {
    if (nestingDepthOfText(text) > maxDepth) return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace tolvane::StoredJSON

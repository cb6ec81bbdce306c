#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane {

// Compact JSON text, or none when the value cannot be encoded (text that is not valid UTF-8):
// callers take their "encoding failed" path instead of throwing.
inline std::optional<std::string> encodeCompactJSON(const nlohmann::json& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Parsed JSON, or none for malformed text.
inline std::optional<nlohmann::json> decodeJSON(const std::string& text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace tolvane

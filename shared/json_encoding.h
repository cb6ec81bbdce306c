#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tolvane {

// Compact JSON text, or none when the value cannot be encoded (text that is not valid UTF-8):
// callers take their "encoding failed" path instead of throwing.
std::optional<std::string> encodeCompactJSON(const nlohmann::json& value);

// Parsed JSON, or none for malformed text and for text nested too deeply to walk safely.
std::optional<nlohmann::json> decodeJSON(const std::string& text);

// A JSON integer that fits a signed 64-bit value. The parser keeps 2^63 ... 2^64-1 as unsigned,
// and reading those as signed would wrap them to negative numbers.
bool isInt64(const nlohmann::json& value);

// a + b, held at the ends of the range instead of overflowing.
inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

}  // namespace tolvane

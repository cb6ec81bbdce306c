/*
 * Wraps JSON writing and parsing so that failure comes back as an empty optional, and tells
 * whether a number can be read as int64_t.
 */
#include "shared/json_encoding.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/stored_json.h"

namespace tolvane {

std::optional<std::string> encodeCompactJSON(const nlohmann::json& value) {
    try {
        // The strict handler throws on invalid UTF-8 instead of replacing or dropping bytes; the
        // catch turns that into none.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> decodeJSON(const std::string& text) {
    return StoredJSON::parse(text);
}

bool isInt64(const nlohmann::json& value) {
    // Unsigned values need the range test: 9223372036854775807 passes, 9223372036854775808 does
    // not.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
    return value.is_number_integer();
}

}  // namespace tolvane

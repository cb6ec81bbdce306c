/*
 * Looks up a key in a JSON value and hands its content out only when the stored type and range
 * suit the caller. The public reads all go through member and then add their own tests. A failed
 * read gives an empty result without telling a missing key from a bad value.
 */
#include "extension/pipeline/context_record_reader.h"

#include <cmath>

namespace tolvane {
namespace ContextRecordReader {

namespace {

// The pointer refers into the given object, so it is good only while that object lives and the
// entry stays in place.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> flag(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<int64_t> integer(const nlohmann::json& object, const char* key, int64_t minimum,
                               int64_t maximum) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) return std::nullopt;
    std::optional<int64_t> whole;
    // Must come before the signed test, because is_number_integer also holds for unsigned values:
    // 9223372036854775808 would then be read as a negative number instead of being refused.
    if (value->is_number_unsigned()) {
        const uint64_t raw = value->get<uint64_t>();
        if (raw <= uint64_t(std::numeric_limits<int64_t>::max())) whole = int64_t(raw);
    } else if (value->is_number_integer()) {
        whole = value->get<int64_t>();
    } else if (value->is_number_float()) {
        const double raw = value->get<double>();
        // 2^63 is exactly representable; everything below it converts without overflow.
        if (std::isfinite(raw) && std::trunc(raw) == raw && raw >= -9223372036854775808.0 &&
            raw < 9223372036854775808.0)
            whole = static_cast<int64_t>(raw);
    }
    if (!whole || *whole < minimum || *whole > maximum) return std::nullopt;
    return whole;
}

std::optional<double> number(const nlohmann::json& object, const char* key, double minimum,
                             double maximum) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double raw = value->get<double>();
    // NaN compares false with both bounds, so without the finite test it would pass as in range.
    if (!std::isfinite(raw) || raw < minimum || raw > maximum) return std::nullopt;
    return raw + 0.0;  // -0.0 reads as 0
}

const nlohmann::json* object(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

}  // namespace ContextRecordReader
}  // namespace tolvane

#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane {

// Typed reads of a context record's values. The record comes back from the mail client and from
// cache files, so any value may be of another type or out of range: each read answers none then,
// and a number reaches an integer conversion only when it is finite, whole and inside the range.
namespace ContextRecordReader {

std::optional<std::string> text(const nlohmann::json& object, const char* key);
std::optional<bool> flag(const nlohmann::json& object, const char* key);
// A whole number in [minimum, maximum]; a JSON floating-point value counts when it is finite and
// whole (so -0.0 reads as 0).
std::optional<int64_t> integer(const nlohmann::json& object, const char* key,
                               int64_t minimum = std::numeric_limits<int64_t>::min(),
                               int64_t maximum = std::numeric_limits<int64_t>::max());
// A finite number in [minimum, maximum].
std::optional<double> number(const nlohmann::json& object, const char* key,
                             double minimum = -std::numeric_limits<double>::max(),
                             double maximum = std::numeric_limits<double>::max());
// An object value, or none.
const nlohmann::json* object(const nlohmann::json& object, const char* key);

}  // namespace ContextRecordReader
}  // namespace tolvane

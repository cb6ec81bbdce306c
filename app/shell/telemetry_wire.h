#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/property_value.h"

namespace tolvane {

// The statistics endpoint speaks plain JSON: strings, numbers, Booleans, lists and objects.
// Anything else (data, a number that is not finite, text that is not UTF-8) cannot be sent.
namespace TelemetryWire {

std::optional<nlohmann::json> toJSON(const PropertyValue& value);
std::optional<nlohmann::json> toJSON(const PropertyValue::Dictionary& dictionary);
// Compact JSON text; none when the value cannot be encoded.
std::optional<std::string> encode(const nlohmann::json& body);

}  // namespace TelemetryWire
}  // namespace tolvane

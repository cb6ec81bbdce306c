/*
 * Turns property values into JSON and the JSON into the text of a request. The two toJSON
 * overloads call each other to walk nested arrays and dictionaries, and one value without a JSON
 * form makes the whole result none. Text is checked only in encode, so a caller has to handle
 * failure at both steps.
 */
#include "app/shell/telemetry_wire.h"

#include <cmath>

namespace tolvane::TelemetryWire {

std::optional<nlohmann::json> toJSON(const PropertyValue::Dictionary& dictionary) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : dictionary) {
        auto member = toJSON(value);
        if (!member) return std::nullopt;
        object[key] = std::move(*member);
    }
    return object;
}

std::optional<nlohmann::json> toJSON(const PropertyValue& value) {
    if (const auto* b = value.get<bool>()) return nlohmann::json(*b);
    if (const auto* i = value.get<int64_t>()) return nlohmann::json(*i);
    if (const auto* d = value.get<double>()) {
        // JSON has no infinity or NaN, and the library would write null in their place.
        if (!std::isfinite(*d)) return std::nullopt;
        return nlohmann::json(*d);
    }
    if (const auto* s = value.get<std::string>()) return nlohmann::json(*s);
    if (const auto* array = value.get<PropertyValue::Array>()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& element : *array) {
            auto member = toJSON(element);
            if (!member) return std::nullopt;
            list.push_back(std::move(*member));
        }
        return list;
    }
    if (const auto* dictionary = value.get<PropertyValue::Dictionary>()) return toJSON(*dictionary);
    return std::nullopt;  // data
}

std::optional<std::string> encode(const nlohmann::json& body) {
    try {
        return body.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // text that is not UTF-8
    }
}

}  // namespace tolvane::TelemetryWire

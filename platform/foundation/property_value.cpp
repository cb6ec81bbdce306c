/*
 * Reads property values as other kinds and converts them to and from JSON. Writing and reading
 * mirror each other: most kinds map directly, while bytes, which JSON lacks, become base64 text
 * under a tag key. A dictionary that happens to look like a tag is wrapped on writing and
 * unwrapped on reading, so both directions must agree on the tag shapes.
 */
#include "platform/foundation/property_value.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/crypto.h"
#include "platform/foundation/stored_json.h"

namespace tolvane {

namespace {

constexpr const char* kDataTag = "$data";
// A dictionary that would read back as a tag is wrapped in this one.
constexpr const char* kDictionaryTag = "$dictionary";

// The wrapper's own key counts too: {"$dictionary": 1} is written as {"$dictionary":
// {"$dictionary": 1}}, and reading removes just the outer layer. With a second key present a
// dictionary is never taken for a tag, so it needs no wrapping.
bool looksLikeTag(const PropertyValue::Dictionary& dictionary) {
    return dictionary.size() == 1 &&
           (dictionary.count(kDataTag) == 1 || dictionary.count(kDictionaryTag) == 1);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::optional<int64_t> PropertyValue::asInteger() const {
    if (auto* v = get<int64_t>()) return *v;
    if (auto* v = get<double>()) {
        // NaN would pass both range checks below, and casting it to an integer is undefined.
        if (!std::isfinite(*v)) return std::nullopt;
        // Out-of-range doubles saturate rather than overflow.
        if (*v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
        // The bound is 2^63, which a double holds exactly, unlike the largest int64_t.
        if (*v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
        // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(*v);
    }
    return std::nullopt;
}

// A string outside the listed words gives none rather than false, so a caller can tell an
// unreadable setting from one that is off. Letter case does not matter, but surrounding spaces do.
std::optional<bool> PropertyValue::asBool() const {
    if (auto* v = get<bool>()) return *v;
    if (auto* v = get<int64_t>()) return *v != 0;
    if (auto* v = get<double>()) return *v != 0.0;
    if (auto* v = get<std::string>()) {
        std::string text = lowercased(*v);
        if (text == "yes" || text == "true" || text == "1") return true;
        if (text == "no" || text == "false" || text == "0") return false;
    }
    return std::nullopt;
}

nlohmann::json PropertyValue::toJSON() const {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Data>) {
                return nlohmann::json{
                    {kDataTag, Base64::encode(std::string_view(
                                   reinterpret_cast<const char*>(v.data()), v.size()))}};
            } else if constexpr (std::is_same_v<T, Array>) {
                nlohmann::json array = nlohmann::json::array();
                for (const auto& item : v) array.push_back(item.toJSON());
                return array;
            } else if constexpr (std::is_same_v<T, Dictionary>) {
                nlohmann::json object = nlohmann::json::object();
                for (const auto& [key, item] : v) object[key] = item.toJSON();
                // The test looks at the original dictionary, after its items have been converted;
                // nested dictionaries were wrapped by their own calls.
                if (looksLikeTag(v)) return nlohmann::json{{kDictionaryTag, std::move(object)}};
                return object;
            } else {
                return nlohmann::json(v);
            }
        },
        storage_);
}

// Keeps its own stack of pointers into this value, each with the number of containers around it.
// For [[1]] the outer array at depth 0 gives 1, the inner at depth 1 gives 2, and the scalar adds
// nothing. With a limit of 1 the walk returns 2 at that point, so a result above the limit means
// "too deep", not the full depth.
size_t PropertyValue::nestingDepth(size_t limit) const {
    size_t deepest = 0;
    std::vector<std::pair<const PropertyValue*, size_t>> pending{{this, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (auto* array = value->get<Array>()) {
            deepest = std::max(deepest, depth + 1);
            if (deepest > limit) return deepest;
            for (const auto& item : *array) pending.emplace_back(&item, depth + 1);
        } else if (auto* dictionary = value->get<Dictionary>()) {
            deepest = std::max(deepest, depth + 1);
            if (deepest > limit) return deepest;
            for (const auto& [key, item] : *dictionary) pending.emplace_back(&item, depth + 1);
        }
    }
    return deepest;
}

std::optional<PropertyValue> PropertyValue::fromJSON(const nlohmann::json& json) {
    return fromJSON(json, StoredJSON::maxDepth);
}

// `depthLeft` is how many levels of arrays and objects may still be opened; scalars use none. With
// 1 left, [1] is read but [[1]] is refused, since the inner array finds 0.
std::optional<PropertyValue> PropertyValue::fromJSON(const nlohmann::json& json, size_t depthLeft) {
    if (json.is_structured()) {
        if (depthLeft == 0) return std::nullopt;
        --depthLeft;
    }
    switch (json.type()) {
        case nlohmann::json::value_t::boolean:
            return PropertyValue(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return PropertyValue(json.get<int64_t>());
        // The JSON parser stores non-negative integers as unsigned, so ordinary numbers such as 5
        // arrive here. Those above the int64_t range become doubles and may lose their low digits.
        case nlohmann::json::value_t::number_unsigned: {
            auto n = json.get<uint64_t>();
            if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return PropertyValue(static_cast<int64_t>(n));
            }
            return PropertyValue(static_cast<double>(n));
        }
        case nlohmann::json::value_t::number_float:
            return PropertyValue(json.get<double>());
        case nlohmann::json::value_t::string:
            return PropertyValue(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            Array array;
            array.reserve(json.size());
            for (const auto& item : json) {
                auto value = fromJSON(item, depthLeft);
                // One item without a value form fails the whole conversion, so a caller never gets
                // a partly filled array.
                if (!value) return std::nullopt;
                array.push_back(std::move(*value));
            }
            return PropertyValue(std::move(array));
        }
        case nlohmann::json::value_t::object: {
            if (json.size() == 1 && json.contains(kDataTag)) {
                const auto& encoded = json[kDataTag];
                // A lone data tag whose content is not valid base64 text is an error; it is not
                // read as an ordinary dictionary.
                if (!encoded.is_string()) return std::nullopt;
                auto bytes = Base64::decode(encoded.get_ref<const std::string&>());
                if (!bytes) return std::nullopt;
                return PropertyValue(Data(bytes->begin(), bytes->end()));
            }
            // Unwrapping only redirects this pointer, so a wrapper and the object inside it use
            // one level together. The inner members are not tested for tags again, which lets a
            // wrapped {"$data": "x"} come back as a dictionary.
            const nlohmann::json* members = &json;
            if (json.size() == 1 && json.contains(kDictionaryTag)) {
                members = &json[kDictionaryTag];
                if (!members->is_object()) return std::nullopt;
            }
            Dictionary dictionary;
            for (const auto& [key, item] : members->items()) {
                auto value = fromJSON(item, depthLeft);
                if (!value) return std::nullopt;
                dictionary.emplace(key, std::move(*value));
            }
            return PropertyValue(std::move(dictionary));
        }
        // JSON null ends here, as there is no kind to hold it; inside an array or object it
        // therefore fails the whole value.
        default:
            return std::nullopt;
    }
}

}  // namespace tolvane

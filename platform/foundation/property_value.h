#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tolvane {

using Data = std::vector<uint8_t>;

// A user-defaults value that keeps its kind: data, bool, integer, double, string, array or
// dictionary (a property list, in the platform's terms).
class PropertyValue {
  public:
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;
    using Storage = std::variant<Data, bool, int64_t, double, std::string, Array, Dictionary>;

    PropertyValue() : storage_(Dictionary{}) {}
    PropertyValue(Data v) : storage_(std::move(v)) {}
    PropertyValue(bool v) : storage_(v) {}
    PropertyValue(int v) : storage_(int64_t{v}) {}
    PropertyValue(int64_t v) : storage_(v) {}
    PropertyValue(double v) : storage_(v) {}
    PropertyValue(std::string v) : storage_(std::move(v)) {}
    PropertyValue(const char* v) : storage_(std::string(v)) {}
    PropertyValue(Array v) : storage_(std::move(v)) {}
    PropertyValue(Dictionary v) : storage_(std::move(v)) {}

    const Storage& storage() const { return storage_; }
    bool operator==(const PropertyValue&) const = default;

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(storage_);
    }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }

    // A number (integer or double) as an integer; none for other kinds.
    std::optional<int64_t> asInteger() const;
    // A bool, or a number read as a bool (non-zero), or the strings "YES"/"true"/"1" and
    // "NO"/"false"/"0" as the platform reads them; none for other kinds.
    std::optional<bool> asBool() const;

    // How deeply arrays and dictionaries nest (a scalar is 0, an empty array 1); counting stops
    // once it passes `limit`. Walks without recursion, so any value can be measured.
    size_t nestingDepth(size_t limit) const;

    // The on-disk form: JSON where data is tagged as {"$data": "<base64>"}. Recurses once per
    // level: measure a value of unknown depth first.
    nlohmann::json toJSON() const;
    // None for JSON that has no value form, and for JSON nested deeper than `StoredJSON::maxDepth`
    // levels (a deeper value could not be walked safely).
    static std::optional<PropertyValue> fromJSON(const nlohmann::json& json);

  private:
    static std::optional<PropertyValue> fromJSON(const nlohmann::json& json, size_t depthLeft);

    Storage storage_;
};

}  // namespace tolvane

/*
 * Sends values through toJSON() and back through fromJSON(), feeds fromJSON() input it must
 * reject, and checks asInteger() and asBool() against a table. The tests share no state, so their
 * order does not matter.
 */
#include "platform/foundation/property_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

namespace tolvane {
namespace {

TEST(PropertyValueTest, EveryKindSurvivesTheJSONForm) {
    PropertyValue::Dictionary nested{
        {"data", PropertyValue(Data{0, 1, 254, 255})},
        {"list", PropertyValue(PropertyValue::Array{1, "two", 3.5, true})}};
    // The large negative integer is -(2^53 + 1), which a double cannot hold exactly, so a detour
    // through floating point would show up as a changed value.
    const std::vector<PropertyValue> values = {
        PropertyValue(true),
        PropertyValue(false),
        PropertyValue(int64_t{-9007199254740993}),
        PropertyValue(2.0),  // a double stays a double even when whole
        PropertyValue(0.1),
        PropertyValue("text with \"quotes\" and ü"),
        PropertyValue(Data{}),
        PropertyValue(Data{'a', 0, 'b'}),
        PropertyValue(PropertyValue::Array{}),
        PropertyValue(nested),
        // Dictionaries shaped like the data tag keep their kind.
        PropertyValue(PropertyValue::Dictionary{{"$data", PropertyValue("QUJD")}}),
        PropertyValue(PropertyValue::Dictionary{{"$dictionary", PropertyValue(1)}}),
    };
    for (const auto& value : values) {
        auto json = value.toJSON();
        // Going through text matters: a kind lost in printing, such as 2.0 written as 2, would not
        // show if the in-memory JSON were read back directly.
        auto back = PropertyValue::fromJSON(nlohmann::json::parse(json.dump()));
        ASSERT_TRUE(back.has_value()) << json.dump();
        EXPECT_EQ(*back, value) << json.dump();
    }
    EXPECT_EQ(PropertyValue(Data{'A', 'B', 'C'}).toJSON(),
              nlohmann::json::parse(R"({"$data":"QUJD"})"));
    EXPECT_EQ(PropertyValue(7).toJSON(), nlohmann::json(7));
}

TEST(PropertyValueTest, NullAndMalformedTagsReadAsNone) {
    // "QUJ" is not a multiple of four characters and "!" is outside the base64 alphabet. A null or
    // bad tag inside a container makes the whole value none, not just that element.
    for (const char* text : {"null", R"({"$data":5})", R"({"$data":"QUJ"})", R"({"$data":"Q!JD"})",
                             R"([1,null])", R"({"a":{"$data":null}})", R"({"$dictionary":[1]})"}) {
        EXPECT_FALSE(PropertyValue::fromJSON(nlohmann::json::parse(text)).has_value()) << text;
    }
    // This is 2^64 - 1, too large for int64_t, so it has to become a double rather than wrap to
    // -1.
    auto big = PropertyValue::fromJSON(nlohmann::json::parse("18446744073709551615"));
    ASSERT_TRUE(big.has_value());
    EXPECT_TRUE(big->is<double>());
}

TEST(PropertyValueTest, IntegerAndBoolReadingsFollowThePlatform) {
    struct Case {
        PropertyValue value;
        std::optional<int64_t> integer;
        std::optional<bool> boolean;
    };
    // Doubles truncate toward zero, so -3.9 gives -3, and 1e300 saturates. NaN has no integer but
    // still counts as true, and "1" is a boolean but no integer.
    const std::vector<Case> cases = {
        {PropertyValue(42), 42, true},
        {PropertyValue(0), 0, false},
        {PropertyValue(3.9), 3, true},
        {PropertyValue(-3.9), -3, true},
        {PropertyValue(1e300), INT64_MAX, true},
        {PropertyValue(std::nan("")), std::nullopt, true},
        {PropertyValue(true), std::nullopt, true},
        {PropertyValue("YES"), std::nullopt, true},
        {PropertyValue("true"), std::nullopt, true},
        {PropertyValue("1"), std::nullopt, true},
        {PropertyValue("NO"), std::nullopt, false},
        {PropertyValue("false"), std::nullopt, false},
        {PropertyValue("0"), std::nullopt, false},
        {PropertyValue("maybe"), std::nullopt, std::nullopt},
        {PropertyValue(Data{1}), std::nullopt, std::nullopt},
        {PropertyValue(PropertyValue::Array{}), std::nullopt, std::nullopt},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].value.asInteger(), cases[i].integer) << "case " << i;
        EXPECT_EQ(cases[i].value.asBool(), cases[i].boolean) << "case " << i;
    }
}

}  // namespace
}  // namespace tolvane

/*
 * Checks the nesting limit at each stage: counting depth in raw text, parsing, and converting
 * parsed JSON to a PropertyValue. The tests take StoredJSON::maxDepth as the boundary, so they
 * follow the limit if it changes.
 */
#include "platform/foundation/stored_json.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/property_value.h"

namespace tolvane {
namespace {

// Wraps a single 1 in the given number of levels, so the depth equals `levels`: nested(2) gives
// [[1]]. Passing other openers and closers builds nested objects.
std::string nested(size_t levels, const std::string& open = "[", const std::string& close = "]") {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += open;
    text += "1";
    for (size_t i = 0; i < levels; ++i) text += close;
    return text;
}

TEST(StoredJSONTest, NestingIsCountedOutsideStringsOnly) {
    struct Case {
        const char* text;
        size_t depth;
    };
    // In the fifth text the escaped quote keeps "[[" inside the string, while the escaped
    // backslash lets the next quote close its string, so [2] counts and the depth is 2. In the
    // last, unmatched closers do not take the count below zero.
    const Case cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a":[1,{"b":[]}]})", 4},
        {R"(["[[[[", "}}"])", 1},
        {R"(["\"[[", "\\", [2]])", 2},
        {"]]][[", 2},  // malformed text gives a number too; the parser refuses it later
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredJSON::nestingDepthOfText(c.text), c.depth) << c.text;
    EXPECT_EQ(StoredJSON::nestingDepthOfText(nested(20'000), 64), 65u);  // stops counting early
}

TEST(StoredJSONTest, ParsingRefusesTextNestedBeyondTheLimit) {
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"at the limit", nested(StoredJSON::maxDepth), true},
        {"one past the limit", nested(StoredJSON::maxDepth + 1), false},
        {"objects past the limit", nested(StoredJSON::maxDepth + 1, R"({"k":)", "}"), false},
        // 20,000 levels in 40 KB: would exhaust the stack of every walk over it.
        {"twenty thousand levels", nested(20'000), false},
        {"malformed", "{\"a\":", false},
    };
    for (const auto& c : cases) {
        auto parsed = StoredJSON::parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.parses) << c.name;
        if (parsed) {
            // Only the text at the limit parses, so the exact depth can be expected here.
            EXPECT_EQ(StoredJSON::nestingDepth(*parsed), StoredJSON::maxDepth) << c.name;
        }
    }
}

TEST(StoredJSONTest, ValuesDeeperThanTheLimitHaveNoValueForm) {
    // Built without the parser, as a caller could.
    nlohmann::json deep = 1;
    for (size_t i = 0; i < 1'000; ++i) deep = nlohmann::json::array({std::move(deep)});
    // The count stops one past the limit, so a result of maxDepth + 1 means "too deep", not the
    // real 1,000 levels.
    EXPECT_EQ(StoredJSON::nestingDepth(deep), StoredJSON::maxDepth + 1);
    EXPECT_FALSE(PropertyValue::fromJSON(deep).has_value());

    auto atLimit = StoredJSON::parse(nested(StoredJSON::maxDepth));
    ASSERT_TRUE(atLimit);
    auto value = PropertyValue::fromJSON(*atLimit);
    ASSERT_TRUE(value);
    // The bound of 1,000 lies above maxDepth, so this is the true depth and not a count cut short.
    EXPECT_EQ(value->nestingDepth(1'000), StoredJSON::maxDepth);
    EXPECT_EQ(PropertyValue(1).nestingDepth(10), 0u);
    EXPECT_EQ(PropertyValue(PropertyValue::Array{}).nestingDepth(10), 1u);
}

}  // namespace
}  // namespace tolvane

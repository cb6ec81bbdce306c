/*
 * Checks a constexpr table that maps enum values to texts and back, both at compile time and at
 * run time.
 */
#include "platform/foundation/enum_table.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

enum class Colour { red, green, blue, unlisted };

// The last enumerator has no row, so the tests can look up a value without a text.
constexpr auto kColours = makeEnumTable<Colour>({
    {Colour::red, "red"},
    {Colour::green, "green"},
    {Colour::blue, "blue"},
});

// These also prove that lookups work in constant expressions; a mismatch stops the build.
static_assert(kColours.entries().size() == 3);
static_assert(kColours.text(Colour::green) == "green");
static_assert(kColours.value("blue") == Colour::blue);

TEST(EnumTable, EveryValueRoundTripsThroughItsText) {
    for (const auto& [value, text] : kColours.entries()) {
        EXPECT_EQ(kColours.text(value), text);
        EXPECT_EQ(kColours.value(kColours.text(value)), value) << text;
    }
}

TEST(EnumTable, RefusesTextsItDoesNotHoldAndNamesNoValueItLeavesOut) {
    for (const char* text : {"", "Red", "red ", "purple", "gree"})
        EXPECT_EQ(kColours.value(text), std::nullopt) << '"' << text << '"';
    EXPECT_EQ(kColours.text(Colour::unlisted), "");
    EXPECT_STREQ(kColours.textOr(Colour::unlisted, "red"), "red");
    EXPECT_STREQ(kColours.textOr(Colour::blue, "red"), "blue");
}

}  // namespace
}  // namespace tolvane

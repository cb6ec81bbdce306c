/*
 * Checks the UTF-8 reader from two sides. A table of inputs runs through both the repair and the
 * well-formedness check, so the two must agree on each row. A separate walk calls the stepping
 * function by hand and compares the scalar and length of each step, which the repaired text alone
 * would not show.
 */
#include "platform/foundation/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

// Spelled as bytes instead of taken from replacementCharacter, so a wrong constant there fails
// these cases.
constexpr const char* R = "\xEF\xBF\xBD";

struct RepairCase {
    std::string input;
    std::string expected;
};

TEST(Utf8Test, EachMaximalIllFormedSubpartBecomesOneReplacement) {
    // "a\xFF" is split from "b" because a hex escape takes in every hex digit that follows it.
    const std::vector<RepairCase> cases = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"ñ é 中 😀", "ñ é 中 😀"},
        {"a\xFF"
         "b",
         std::string("a") + R + "b"},
        {"\x80\xBF", std::string(R) + R},                  // lone continuations: one each
        {"\xC0\xAF", std::string(R) + R},                  // overlong lead never starts anything
        {"\xE0\x80\x80", std::string(R) + R + R},          // overlong: second byte out of range
        {"\xED\xA0\x80", std::string(R) + R + R},          // surrogate
        {"\xF4\x90\x80\x80", std::string(R) + R + R + R},  // past U+10FFFF
        {"\xE2\x82", R},                                   // cut off: one stretch
        {"\xE2\x82"
         "x",
         std::string(R) + "x"},
        {"\xF0\x9F\x98"
         "a\xF0\x9F\x98\x80",
         std::string(R) + "a😀"},
        {"\xF5\x80", std::string(R) + R},
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::repaired(c.input), c.expected) << c.input;
        // Repair changes a row's text exactly when it is ill-formed, so comparing the two strings
        // gives the expected verdict.
        EXPECT_EQ(Utf8::isWellFormed(c.input), c.input == c.expected) << c.input;
    }
}

TEST(Utf8Test, StepsReadScalarsAndBadStretches) {
    const std::string text = "a\xC3\xB1\xE2\x82\xF0\x9F\x98\x80";
    std::vector<std::pair<char32_t, size_t>> steps;
    for (size_t pos = 0; pos < text.size();) {
        const Utf8::Step step = Utf8::next(text, pos);
        steps.emplace_back(step.scalar, step.length);
        pos += step.length;
    }
    // F0 cannot continue E2 82, so that stretch ends at length 2 and F0 starts the next step.
    const std::vector<std::pair<char32_t, size_t>> expected = {
        {U'a', 1}, {U'ñ', 2}, {0xFFFD, 2}, {U'😀', 4}};
    EXPECT_EQ(steps, expected);
}

}  // namespace
}  // namespace tolvane

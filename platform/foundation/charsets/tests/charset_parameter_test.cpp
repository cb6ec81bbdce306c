/*
 * Feeds lists of parameters to a CharsetParameter in the order given and compares the charset it
 * settles on. The first test covers how the forms are decoded, joined and ranked; the second
 * covers which names are accepted at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/charsets/charset_parameter.h"

namespace tolvane::charsets {
namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// In "''%75tf-8" the prefix is empty and %75 is 7 * 16 + 5 = 117, the "u". In "utf%2-8%" neither
// "%" has two hex digits after it, so both stay. With pieces 0 and 2 the empty slot 1 ends the
// joining at "utf".
TEST(CharsetParameter, ReadsThePlainAndTheRfc2231Forms) {
    struct Case {
        const char* name;
        Parameters parameters;  // names in lower case, values unquoted
        std::string charset;
    } cases[] = {
        {"plain", {{"charset", "utf-8"}}, "utf-8"},
        {"none", {{"format", "flowed"}}, ""},
        {"extended", {{"charset*", "utf-8''utf-8"}}, "utf-8"},
        {"extended with a language", {{"charset*", "us-ascii'en'ISO-8859-2"}}, "ISO-8859-2"},
        {"extended, percent-encoded", {{"charset*", "''%75tf-8"}}, "utf-8"},
        {"extended without the apostrophes", {{"charset*", "utf-8"}}, "utf-8"},
        {"encoded pieces", {{"charset*0*", "utf-8''ut"}, {"charset*1*", "f%2D8"}}, "utf-8"},
        {"plain pieces out of order", {{"charset*1", "f-8"}, {"charset*0", "ut"}}, "utf-8"},
        {"mixed pieces", {{"charset*0*", "''windows"}, {"charset*1", "-1251"}}, "windows-1251"},
        {"pieces stop at a gap", {{"charset*0", "utf"}, {"charset*2", "-8"}}, "utf"},
        {"no first piece", {{"charset*1", "utf-8"}}, ""},
        {"a piece numbered 01 is none", {{"charset*0", "utf"}, {"charset*01", "-8"}}, "utf"},
        {"the plain form wins",
         {{"charset*", "utf-8''utf-8"}, {"charset", "iso-8859-1"}},
         "iso-8859-1"},
        {"an empty plain form is none", {{"charset", ""}, {"charset*", "''utf-8"}}, "utf-8"},
        {"the last plain form wins", {{"charset", "a"}, {"charset", "b"}}, "b"},
        {"a bad escape stays", {{"charset*", "''utf%2-8%"}}, "utf%2-8%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, since values offered earlier would stay in it.
        CharsetParameter parameter;
        // The result of offer() is not checked here, as the "none" case passes a name it refuses.
        for (const auto& [name, value] : c.parameters) parameter.offer(name, value);
        EXPECT_EQ(parameter.value(), c.charset);
    }
}

TEST(CharsetParameter, TakesOnlyFormsOfTheCharsetParameter) {
    CharsetParameter parameter;
    EXPECT_FALSE(parameter.offer("boundary", "x"));
    EXPECT_FALSE(parameter.offer("charsets", "x"));
    EXPECT_FALSE(parameter.offer("charset*x", "x"));
    EXPECT_FALSE(parameter.offer("charset*123", "x"));
    EXPECT_TRUE(parameter.offer("charset*99", "x"));  // a form, past the pieces read
    // Neither the refused names nor the piece numbered 99 left anything behind.
    EXPECT_EQ(parameter.value(), "");
}

}  // namespace
}  // namespace tolvane::charsets

#include "shared/text_catalogue.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(TextCatalogueTest, FillsPlaceholders) {
    struct Case {
        std::string pattern;
        std::vector<std::string> values;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Translated from %@", {"Spanish"}, "Translated from Spanish"},
        {"%lld languages, %@", {"12", "French"}, "12 languages, French"},
        {"%2$@ before %1$@", {"one", "two"}, "two before one"},
        {"%1$lld then %@", {"3", "next"}, "3 then next"},
        {"100%% here", {}, "100% here"},
        {"a lone % sign and %d", {"x"}, "a lone % sign and %d"},
        {"missing %@ and %@", {"first"}, "missing first and "},
        {"%9$@ beyond", {"a"}, " beyond"},
        {"ends with %", {}, "ends with %"},
        {"ends with %1$", {"a"}, "ends with %1$"},
        {"", {"unused"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextCatalogue::fill(c.pattern, c.values), c.expected) << c.pattern;
}

}  // namespace
}  // namespace tolvane

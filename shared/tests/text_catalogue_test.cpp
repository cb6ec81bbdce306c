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

TEST(TextCatalogueTest, AnEntryStandsForItsKeyAndEveryOtherKeyForItself) {
    const TextCatalogue catalogue({{"Apple can't translate %@", "Apertium can't translate %@"},
                                   {"%lld% sure", "%lld%% sure"}});
    EXPECT_EQ(catalogue.localized("Apple can't translate %@"), "Apertium can't translate %@");
    EXPECT_EQ(catalogue.localized("Open Mail"), "Open Mail");
    EXPECT_EQ(catalogue.localized(""), "");
    EXPECT_EQ(catalogue.format("Apple can't translate %@", {"Basque"}),
              "Apertium can't translate Basque");
    EXPECT_EQ(catalogue.format("%lld% sure", {"87"}), "87% sure")
        << "the entry's pattern is filled";
    EXPECT_EQ(catalogue.format("Download %@", {"Catalan"}), "Download Catalan");
}

}  // namespace
}  // namespace tolvane

/*
 * Checks how a catalogue turns a key into text: it asks the installed lookup with its own name and
 * the key, falls back to the key when the answer is empty, and for a format then fills the
 * placeholders from a list of values. The lookup is set through a static call and outlives a
 * single test, so the tests that install one hold a LookupReset.
 */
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
    // Unnumbered placeholders take the values in turn, and a numbered one moves that turn on:
    // after %1$lld takes "3", %@ takes "next". A placeholder past the last value becomes empty
    // text, while an incomplete or unknown one stays as written.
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

// Clears the installed lookup when a test ends, so tests do not see each other's.
struct LookupReset {
    ~LookupReset() { TextCatalogue::setLookup({}); }
};

TEST(TextCatalogueTest, AKeyStandsForItselfUntilALookupTranslatesIt) {
    LookupReset reset;
    const TextCatalogue catalogue("SettingsTexts");
    EXPECT_EQ(catalogue.localized("Apple can't translate %@"), "Apple can't translate %@")
        << "without a lookup, a key is its own text";

    std::vector<std::string> asked;
    // The empty string returned for other keys means no translation, so "Open Mail" comes back as
    // itself.
    TextCatalogue::setLookup([&](const char* context, const std::string& key) -> std::string {
        asked.push_back(std::string(context) + "|" + key);
        if (key == "Apple can't translate %@") return "Apertium can't translate %@";
        if (key == "%lld% sure") return "%lld%% sure";
        return {};
    });
    EXPECT_EQ(catalogue.localized("Apple can't translate %@"), "Apertium can't translate %@");
    EXPECT_EQ(catalogue.localized("Open Mail"), "Open Mail") << "no translation: the key";
    EXPECT_EQ(catalogue.localized(""), "");
    EXPECT_EQ(catalogue.format("Apple can't translate %@", {"Basque"}),
              "Apertium can't translate Basque");
    // The pattern filled is the translated "%lld%% sure": 87 replaces %lld and %% becomes one
    // percent sign.
    EXPECT_EQ(catalogue.format("%lld% sure", {"87"}), "87% sure")
        << "the translation's pattern is filled";
    EXPECT_EQ(catalogue.format("Download %@", {"Catalan"}), "Download Catalan");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "SettingsTexts|Apple can't translate %@")
        << "the catalogue's name is the context";
}

TEST(TextCatalogueTest, EveryLookupAsksAgainSoANewLocaleShowsAtOnce) {
    LookupReset reset;
    const TextCatalogue catalogue("OptionsTexts");
    std::string language = "en";
    // The lambda reads language by reference, so assigning "de" changes the next answer without a
    // new setLookup. A catalogue that kept its first answer would fail the second check.
    TextCatalogue::setLookup([&](const char*, const std::string& key) -> std::string {
        return language == "de" && key == "Show Original" ? "Original anzeigen" : "";
    });
    EXPECT_EQ(catalogue.localized("Show Original"), "Show Original");
    language = "de";
    EXPECT_EQ(catalogue.localized("Show Original"), "Original anzeigen");
    TextCatalogue::setLookup({});
    EXPECT_EQ(catalogue.localized("Show Original"), "Show Original");
}

}  // namespace
}  // namespace tolvane

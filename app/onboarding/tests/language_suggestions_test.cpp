/*
 * Tests which languages are suggested from the region, the preferred languages and the keyboards.
 * The first test feeds a table of cases through a fake system and compares the exact list, order
 * included. The second asks the real system, whose answers differ from machine to machine, so it
 * checks only what must hold for each of them.
 */
#include "app/onboarding/language_suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/onboarding/tests/onboarding_fixture.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using Strings = std::vector<std::string>;

TEST(LanguageSuggestionsTest, SuggestsFromRegionPreferredLanguagesAndKeyboards) {
    struct Case {
        const char* name;
        std::string base;
        std::optional<std::string> region;
        Strings preferred;
        Strings keyboards;
        Strings expected;
    };
    // In the case of languages passed over, Czech from the region, "ru" and "hu" are skipped, "ca"
    // and "fr" are taken, and "de" is not looked at because it is fifth. Among the keyboards "ja"
    // is skipped and "it" takes the third and last place, so "pt" is left out.
    const std::vector<Case> cases = {
        {"region first, the base never", "es", "FR", {"es-ES", "en"}, {}, {"fr", "en"}},
        {"at most three", "en", "FR", {"es", "it", "pt"}, {"ru"}, {"fr", "es", "it"}},
        {"only the first four preferred",
         "en",
         std::nullopt,
         {"en", "en-GB", "en-US", "en-AU", "es"},
         {},
         {}},
        {"keyboards after the preferred", "en", std::nullopt, {"en"}, {"ca", "gl"}, {"ca", "gl"}},
        {"variants collapse", "en", std::nullopt, {"es-ES"}, {"es-MX", "es"}, {"es"}},
        {"Bokmål is suggested as no", "sv", "NO", {"nb-NO"}, {}, {"no"}},
        {"what cannot reach the base is passed over without using a place",
         "en",
         "CZ",
         {"ru", "ca", "hu", "fr", "de"},
         {"ja", "it", "pt"},
         {"ca", "fr", "it"}},
        {"into English, Swedish comes through Icelandic",
         "en",
         std::nullopt,
         {"nb-NO", "sv-SE"},
         {},
         {"sv"}},
        {"into Spanish, Swedish would need a third leg; Breton comes through French",
         "es",
         "SE",
         {"sv", "br", "de"},
         {"en"},
         {"br", "en"}},
        {"a region without a likely language", "en", "ZZ", {"sv"}, {}, {"sv"}},
        {"the base with a region", "pt-BR", std::nullopt, {"pt-PT", "es"}, {}, {"es"}},
        {"nothing to go on", "en", std::nullopt, {"en"}, {}, {}},
    };
    for (const auto& c : cases) {
        // A new fake for each case, so no region or language carries over from the one before.
        test_support::FakeSuggestionSystem system;
        system.regionValue = c.region;
        system.preferred = c.preferred;
        system.keyboards = c.keyboards;
        EXPECT_EQ(LanguageSuggestions::suggest(c.base, system), c.expected) << c.name;
    }
}

TEST(LanguageSuggestionsTest, TheRealSystemGivesTranslatableLanguagesWithoutError) {
    const Strings translatable = TranslationSettings::translatableLanguages("en");
    const Strings suggested = LanguageSuggestions::suggest("en");
    // An empty list passes as well, since nothing is known of the machine's region or languages.
    EXPECT_LE(suggested.size(), 3u);
    for (const auto& code : suggested) {
        EXPECT_NE(code, "en");
        EXPECT_NE(std::find(translatable.begin(), translatable.end(), code), translatable.end())
            << code;
    }
    const auto& system = LanguageSuggestions::systemDefault();
    // The fake system's table gives the same answer for this identifier, so the cases above rest
    // on a form the real system also produces.
    EXPECT_EQ(system.maximalIdentifier("und-ES"), "es-Latn-ES");
    for (const auto& language : system.keyboardLanguages()) EXPECT_FALSE(language.empty());
}

}  // namespace
}  // namespace tolvane

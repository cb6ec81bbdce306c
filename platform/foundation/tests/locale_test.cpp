/*
 * Tests how the current locale and the preferred languages are derived from environment variables,
 * and how language identifiers are completed, shortened and named. Each test starts with the four
 * locale variables unset, then sets the ones it needs or overrides the locale directly. Such an
 * override wins over the environment until TearDown clears it, which keeps the tests independent
 * of each other and of the machine's settings.
 */
#include "platform/foundation/locale.h"

#include <gtest/gtest.h>

#include "temp_home.h"

namespace tolvane {
namespace {

class LocaleTest : public TemporaryHomeTest {
  protected:
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            home.setEnvironment(name, std::nullopt);
    }
    void TearDown() override { Locale::setCurrentForTesting(""); }
};

TEST_F(LocaleTest, CurrentIdentifierComesFromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // LC_ALL wins over LC_MESSAGES, and that over LANG. The encoding after the dot is dropped and
    // the underscore becomes a hyphen, so sv_SE.UTF-8 gives sv-SE. The modifier in sr_RS@latin
    // turns into the script Latn, placed before the region. C, POSIX and values that name no
    // language, such as 123, fall back to en-US.
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, "en-US"},
        {nullptr, nullptr, "sv_SE.UTF-8", "sv-SE"},
        {nullptr, "de_DE.UTF-8", "sv_SE.UTF-8", "de-DE"},
        {"fr_CA.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "fr-CA"},
        {"", nullptr, "pt_BR", "pt-BR"},
        {nullptr, nullptr, "C", "en-US"},
        {nullptr, nullptr, "POSIX", "en-US"},
        {nullptr, nullptr, "C.UTF-8", "en-US"},
        {nullptr, nullptr, "nb", "nb"},
        {nullptr, nullptr, "sr_RS@latin", "sr-Latn-RS"},
        {nullptr, nullptr, "123", "en-US"},
    };
    for (const auto& c : cases) {
        // A null value removes the variable, so nothing set by the previous case carries over into
        // this one.
        auto set = [&](const char* name, const char* value) {
            home.setEnvironment(name, value ? std::optional<std::string>(value) : std::nullopt);
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(Locale::currentIdentifier(), c.expected) << (c.lang ? c.lang : "(none)");
    }
    // The override is returned as given, while the environment still holds the values of the last
    // case.
    Locale::setCurrentForTesting("zh-Hant-TW");
    EXPECT_EQ(Locale::currentIdentifier(), "zh-Hant-TW");
    EXPECT_EQ(Locale::currentLanguage().languageCode, "zh");
    Locale::setCurrentForTesting("");
    EXPECT_EQ(Locale::currentIdentifier(), "en-US");  // back to the environment (LANG=123)
}

TEST_F(LocaleTest, PreferredLanguagesFromLanguageThenTheLocale) {
    using List = std::vector<std::string>;
    struct Case {
        const char* language;
        const char* lang;
        List expected;
    };
    // The entries of LANGUAGE come first, in their order, and the locale follows unless it is
    // already listed. With de:en_GB:en and de_DE, both de and de-DE stay, since they are different
    // identifiers. LC_ALL and LC_MESSAGES remain unset from SetUp, so LANG alone decides the
    // locale here.
    const std::vector<Case> cases = {
        {nullptr, nullptr, {"en-US"}},
        {nullptr, "de_DE.UTF-8", {"de-DE"}},
        {"de:en_GB:en", "de_DE.UTF-8", {"de", "en-GB", "en", "de-DE"}},
        {"sv:sv:de_DE", "de_DE.UTF-8", {"sv", "de-DE"}},       // each once
        {"::C:123:pt_BR", "de_DE.UTF-8", {"pt-BR", "de-DE"}},  // empty and odd entries skipped
        {"de:fr", "C.UTF-8", {"en-US"}},  // the C library ignores LANGUAGE under C
        {"de:fr", nullptr, {"en-US"}},
    };
    for (const auto& c : cases) {
        home.setEnvironment("LANGUAGE",
                            c.language ? std::optional<std::string>(c.language) : std::nullopt);
        home.setEnvironment("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        EXPECT_EQ(Locale::preferredLanguages(), c.expected) << (c.language ? c.language : "-");
    }
}

TEST_F(LocaleTest, MaximalIdentifierAddsLikelySubtags) {
    // und stands for an undetermined language, so the region has to supply it: ES leads to es and
    // then to the script Latn. When the region is no help either, as with ZZ, the result is
    // en-Latn-US. Text that is no identifier gives no value instead of that default.
    EXPECT_EQ(Locale::maximalIdentifier("und-ES"), "es-Latn-ES");
    EXPECT_EQ(Locale::maximalIdentifier("und-DE"), "de-Latn-DE");
    EXPECT_EQ(Locale::maximalIdentifier("zh-TW"), "zh-Hant-TW");
    EXPECT_EQ(Locale::maximalIdentifier("pt_BR"), "pt-Latn-BR");
    EXPECT_EQ(Locale::maximalIdentifier("und"), "en-Latn-US");
    EXPECT_EQ(Locale::maximalIdentifier("und-ZZ"), "en-Latn-US");
    EXPECT_EQ(Locale::maximalIdentifier("!!"), std::nullopt);
}

TEST_F(LocaleTest, LanguageFactsOfAnIdentifier) {
    using O = std::optional<std::string>;
    struct Case {
        const char* identifier;
        O languageCode;
        O script;
        O region;
        const char* minimal;
    };
    // A missing script is filled in with the likely one, but a missing region stays empty: zh
    // gives Hans and no region. The minimal form drops what can be inferred, so zh-Hans-CN becomes
    // zh, while zh-Hant becomes zh-TW because the region already implies the script. sr-Latn keeps
    // its script, as plain sr would mean Cyrillic. Input that cannot be parsed comes back
    // unchanged as the minimal form.
    const std::vector<Case> cases = {
        {"es", "es", "Latn", std::nullopt, "es"},
        {"zh", "zh", "Hans", std::nullopt, "zh"},
        {"zh-TW", "zh", "Hant", "TW", "zh-TW"},
        {"zh-Hant", "zh", "Hant", std::nullopt, "zh-TW"},
        {"zh-Hant-TW", "zh", "Hant", "TW", "zh-TW"},
        {"zh-Hans-CN", "zh", "Hans", "CN", "zh"},
        {"pt_BR", "pt", "Latn", "BR", "pt"},
        {"sr-Latn", "sr", "Latn", std::nullopt, "sr-Latn"},
        {"nb", "nb", "Latn", std::nullopt, "nb"},
        {"no", "no", "Latn", std::nullopt, "no"},
        {"en-GB", "en", "Latn", "GB", "en-GB"},
        {"", std::nullopt, std::nullopt, std::nullopt, ""},
        {"123", std::nullopt, std::nullopt, std::nullopt, "123"},
        {"not a tag!", std::nullopt, std::nullopt, std::nullopt, "not a tag!"},
    };
    for (const auto& c : cases) {
        // The identifier is passed in, so these results do not depend on the current locale.
        auto language = Locale::language(c.identifier);
        EXPECT_EQ(language.languageCode, c.languageCode) << c.identifier;
        EXPECT_EQ(language.script, c.script) << c.identifier;
        EXPECT_EQ(language.region, c.region) << c.identifier;
        EXPECT_EQ(language.minimalIdentifier, c.minimal) << c.identifier;
    }
}

TEST_F(LocaleTest, LocalizedNamesInTheCurrentLanguage) {
    Locale::setCurrentForTesting("en-US");
    EXPECT_EQ(Locale::localizedName("sv"), "Swedish");
    EXPECT_EQ(Locale::localizedName("zh-Hant"), "Chinese (Traditional)");
    EXPECT_EQ(Locale::localizedName("pt-BR"), "Portuguese (Brazil)");
    EXPECT_FALSE(Locale::localizedName("").has_value());
    EXPECT_FALSE(Locale::localizedName("123").has_value());
    // qq has the form of a language code but no known name. The result is then empty, not the code
    // itself, so a caller can choose its own fallback.
    EXPECT_FALSE(Locale::localizedName("qq").has_value());
    // The names are written in the current language, so the same sv now reads svenska, not
    // Swedish.
    Locale::setCurrentForTesting("sv-SE");
    EXPECT_EQ(Locale::localizedName("sv"), "svenska");
    EXPECT_EQ(Locale::localizedName("de"), "tyska");
}

}  // namespace
}  // namespace tolvane

#include "extension/options/options_outcome.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using Mode = TranslationOverride::Mode;
using LanguageMode = TranslationSettings::LanguageMode;
using Result = OptionsOutcome::Result;

TEST(PlanReasonTest, SplitsAtTheFirstColonOnly) {
    EXPECT_EQ(PlanReason::split("translate:es").kind, "translate");
    EXPECT_EQ(PlanReason::split("translate:es").detail, "es");
    EXPECT_EQ(PlanReason::split("a:b:c").detail, "b:c");
    EXPECT_EQ(PlanReason::split("translate:").detail, "");
    EXPECT_FALSE(PlanReason::split("no_language").detail.has_value());
}

struct OutcomeCase {
    const char* name;
    OptionsOutcome outcome;
    Result expected;
};

TEST(OptionsOutcomeTest, ExpectedResultFollowsTheBannerRules) {
    const OutcomeCase cases[] = {
        {"off",
         {"translation_off", Mode::always, {}, LanguageMode::automatic, "es", {}, "en"},
         Result::unchanged()},
        {"base without correction",
         {"base_language:en", Mode::always, {}, {}, "en", {}, "en"},
         Result::unchanged()},
        {"email always beats sender never",
         {"not_switched_on:it", Mode::always, Mode::never, LanguageMode::onRequest, "it", {}, "en"},
         Result::translated()},
        {"sender never",
         {"not_switched_on:it", {}, Mode::never, LanguageMode::onRequest, "it", {}, "en"},
         Result::original("user_never")},
        {"low confidence corrected",
         {"low_confidence:es", {}, {}, LanguageMode::automatic, "es", "fr", "en"},
         Result::translated()},
        {"low confidence",
         {"translate:es", {}, {}, LanguageMode::automatic, "es", {}, "en", true},
         Result::original("low_confidence")},
        {"corrected to base",
         {"translate:es", {}, {}, LanguageMode::automatic, "es", "en", "en"},
         Result::original("base_language")},
        {"no language mode",
         {"translate:xx", {}, {}, {}, "xx", {}, "en"},
         Result::original("unsupported")},
        {"other language",
         {"other_language:pt", Mode::always, {}, LanguageMode::onRequest, "pt", {}, "en"},
         Result::original("other_language")},
        {"too long",
         {"too_long:es", {}, {}, LanguageMode::automatic, "es", {}, "en"},
         Result::original("too_long")},
        {"on request",
         {"not_switched_on:it", {}, {}, LanguageMode::onRequest, "it", {}, "en"},
         Result::original("not_switched_on")},
        {"never language",
         {"never_language:it", {}, {}, LanguageMode::never, "it", {}, "en"},
         Result::original("never_language")},
        {"nothing known",
         {"translate", {}, {}, LanguageMode::automatic, {}, {}, "en"},
         Result::original("no_language")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.expectedResult(), c.expected) << c.name;
    }
}

TEST(OptionsOutcomeTest, EmailModeIsPinnedOnlyWhenTheRulesDoNotGiveTheWish) {
    OptionsOutcome unchanged{"translation_off"};
    EXPECT_EQ(unchanged.emailModeFor(true), Mode::always);
    EXPECT_EQ(unchanged.emailModeFor(false), Mode::never);

    OptionsOutcome automatic{"translate:es", Mode::never, {},  LanguageMode::automatic,
                             "es",           {},          "en"};
    EXPECT_EQ(automatic.emailModeFor(true), std::nullopt);
    EXPECT_EQ(automatic.emailModeFor(false), Mode::never);

    OptionsOutcome onRequest{"not_switched_on:it", {}, {}, LanguageMode::onRequest, "it", {}, "en"};
    EXPECT_EQ(onRequest.emailModeFor(true), Mode::always);
    EXPECT_EQ(onRequest.emailModeFor(false), std::nullopt);
}

TEST(OptionsOutcomeTest, BannerOffersTranslateOnlyForAnUntouchedTranslatableOnRequestLanguage) {
    EXPECT_TRUE(bannerShowsTranslateButton("not_switched_on:it", false));
    EXPECT_FALSE(bannerShowsTranslateButton("not_switched_on:it", true));
    EXPECT_FALSE(bannerShowsTranslateButton("not_switched_on", false));
    EXPECT_FALSE(bannerShowsTranslateButton("not_switched_on:zz-none", false));
    EXPECT_FALSE(bannerShowsTranslateButton("translate:it", false));
}

}  // namespace
}  // namespace tolvane

/*
 * Tests the rules that predict, from a plan reason and the user's choices, whether an email ends
 * up translated, stays original with a reason, or is left unchanged. The same prediction decides
 * whether a wish for one email needs its own override, which the second test covers. The last test
 * covers the separate rule for the banner's button. Plain values go in and come out, so no
 * application, clock or fixture is needed.
 */
#include "extension/options/options_outcome.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using Mode = TranslationOverride::Mode;
using LanguageMode = TranslationSettings::LanguageMode;
using Result = OptionsOutcome::Result;
using Kind = PlanReason::Kind;

// One row of the table; the name is printed on failure, since the loop runs on past a failed row.
struct OutcomeCase {
    const char* name;
    // Filled by position: plan reason, email override, sender override, language mode, detected
    // language, corrected language, base language and the low confidence flag. Empty braces mean
    // not set, so swapping two neighbours of the same type would compile and test another rule.
    OptionsOutcome outcome;
    Result expected;
};

// The rows fix which rule wins. Translation switched off gives unchanged even with an email set to
// always, and that same override beats a sender's never but not the other_language reason. A
// correction replaces the detected language: es corrected to fr is translated despite low
// confidence, while es corrected to en, the base, stays original.
TEST(OptionsOutcomeTest, ExpectedResultFollowsTheBannerRules) {
    const OutcomeCase cases[] = {
        {"off",
         {PlanReason::parse("translation_off"),
          Mode::always,
          {},
          LanguageMode::automatic,
          "es",
          {},
          "en"},
         Result::unchanged()},
        {"base without correction",
         {PlanReason::parse("base_language:en"), Mode::always, {}, {}, "en", {}, "en"},
         Result::unchanged()},
        {"email always beats sender never",
         {PlanReason::parse("not_switched_on:it"),
          Mode::always,
          Mode::never,
          LanguageMode::onRequest,
          "it",
          {},
          "en"},
         Result::translated()},
        {"sender never",
         {PlanReason::parse("not_switched_on:it"),
          {},
          Mode::never,
          LanguageMode::onRequest,
          "it",
          {},
          "en"},
         Result::original(Kind::userNever)},
        {"low confidence corrected",
         {PlanReason::parse("low_confidence:es"),
          {},
          {},
          LanguageMode::automatic,
          "es",
          "fr",
          "en"},
         Result::translated()},
        {"low confidence",
         {PlanReason::parse("translate:es"), {}, {}, LanguageMode::automatic, "es", {}, "en", true},
         Result::original(Kind::lowConfidence)},
        {"corrected to base",
         {PlanReason::parse("translate:es"), {}, {}, LanguageMode::automatic, "es", "en", "en"},
         Result::original(Kind::baseLanguage)},
        {"no language mode",
         {PlanReason::parse("translate:xx"), {}, {}, {}, "xx", {}, "en"},
         Result::original(Kind::unsupported)},
        {"other language",
         {PlanReason::parse("other_language:pt"),
          Mode::always,
          {},
          LanguageMode::onRequest,
          "pt",
          {},
          "en"},
         Result::original(Kind::otherLanguage)},
        {"too long",
         {PlanReason::parse("too_long:es"), {}, {}, LanguageMode::automatic, "es", {}, "en"},
         Result::original(Kind::tooLong)},
        {"on request",
         {PlanReason::parse("not_switched_on:it"), {}, {}, LanguageMode::onRequest, "it", {}, "en"},
         Result::original(Kind::notSwitchedOn)},
        {"never language",
         {PlanReason::parse("never_language:it"), {}, {}, LanguageMode::never, "it", {}, "en"},
         Result::original(Kind::neverLanguage)},
        {"nothing known",
         {PlanReason::parse("translate"), {}, {}, LanguageMode::automatic, {}, {}, "en"},
         Result::original(Kind::noLanguage)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.expectedResult(), c.expected) << c.name;
    }
}

TEST(OptionsOutcomeTest, EmailModeIsPinnedOnlyWhenTheRulesDoNotGiveTheWish) {
    // An unchanged outcome promises neither result, so both wishes have to be pinned.
    OptionsOutcome unchanged{PlanReason::parse("translation_off")};
    EXPECT_EQ(unchanged.emailModeFor(true), Mode::always);
    EXPECT_EQ(unchanged.emailModeFor(false), Mode::never);

    // The email's own never is left out of the question: the automatic language mode alone already
    // translates es, so a wish to translate needs no override, and a wish for the original does.
    OptionsOutcome automatic{PlanReason::parse("translate:es"),
                             Mode::never,
                             {},
                             LanguageMode::automatic,
                             "es",
                             {},
                             "en"};
    EXPECT_EQ(automatic.emailModeFor(true), std::nullopt);
    EXPECT_EQ(automatic.emailModeFor(false), Mode::never);

    // The mirror case: on request leaves it original by itself, so here the wish to translate is
    // the one pinned.
    OptionsOutcome onRequest{
        PlanReason::parse("not_switched_on:it"), {}, {}, LanguageMode::onRequest, "it", {}, "en"};
    EXPECT_EQ(onRequest.emailModeFor(true), Mode::always);
    EXPECT_EQ(onRequest.emailModeFor(false), std::nullopt);
}

TEST(OptionsOutcomeTest, BannerOffersTranslateOnlyForAnUntouchedTranslatableOnRequestLanguage) {
    // The one combination that shows the button. Each line below changes a single thing: the flag,
    // a missing language, a language that can't be translated, and another plan reason.
    EXPECT_TRUE(bannerShowsTranslateButton(PlanReason::parse("not_switched_on:it"), false));
    EXPECT_FALSE(bannerShowsTranslateButton(PlanReason::parse("not_switched_on:it"), true));
    EXPECT_FALSE(bannerShowsTranslateButton(PlanReason::parse("not_switched_on"), false));
    EXPECT_FALSE(bannerShowsTranslateButton(PlanReason::parse("not_switched_on:zz-none"), false));
    EXPECT_FALSE(bannerShowsTranslateButton(PlanReason::parse("translate:it"), false));
}

}  // namespace
}  // namespace tolvane

/*
 * Pins, mostly through tables, what the banner says, which title its button has, and what result
 * the options popup should expect. Each row parses a plan reason such as "translate:es" into a
 * kind and a detail, adds the user's choices and settings, and compares the answer with a literal
 * or composed value. The sentence tests go through BannerPolicy::bannerText, while the last test
 * asks OptionsOutcome both for the coming result and for the email mode that a wanted result
 * needs. Rows share no state, so their order does not affect the results.
 */
#include "extension/presentation/banner_policy.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using Mode = TranslationOverride::Mode;
using LanguageMode = TranslationSettings::LanguageMode;
using OutcomeResult = OptionsOutcome::Result;

// Expected sentences take language names from the same lookup as the settings, so the table checks
// wording and leaves the names themselves to SpanishSentencesReadAsWritten.
std::string name(const std::string& code) {
    return TranslationSettings::displayName(code);
}

// Rows fill this by position, so a field added or moved in the middle shifts the values of every
// row. Only missingLanguage, the last one, is left out by most rows.
struct BannerCase {
    const char* label;
    // Kept as raw text so that each row also goes through PlanReason::parse, including the empty
    // string and the unknown kind "mystery".
    std::string plan;
    // Separates success from failure for one plan: "translate:es" gives "Translated from" when
    // true and "Couldn't translate from" when false.
    bool translated = false;
    // Used only when the plan has no detail at all. With "de" here, "translate" names that
    // language, but "translate:" has an empty detail, which counts as present, so the sentence
    // ends after "from ".
    std::optional<std::string> language;
    // Adds "(your choice)" and can bring up a banner that would be hidden, as for
    // base_language:en. The user_never sentence already carries those words and must not get them
    // twice.
    bool hasOverride = false;
    // False beats everything else: a translated message with a hint still gets no banner.
    bool enabled = true;
    // Brings up the quiet cases: other_language:es has no banner when false and "not translated"
    // after the language name when true.
    bool alwaysShowBanner = false;
    // Takes effect only for a translated message whose options button is visible; the failed row
    // sets it too and gets no extra words.
    BannerHint hint = BannerHint::none;
    // False stands for the in-email banner, where telling the reader to click Options would make
    // no sense. It also changes the on-request wording from "Written in" to "not translated".
    bool optionsButtonVisible = true;
    // nullopt means no banner at all, which differs from an empty sentence.
    std::optional<std::string> expected;
    // Named only after a failure: translate:fr with "es" here adds that es needs a one-time
    // download, while the translated row with the same value ignores it.
    std::optional<std::string> missingLanguage = std::nullopt;
};

TEST(BannerPolicyTest, SentenceForEveryRule) {
    const std::string es = name("es");
    const std::string de = name("de");
    // The base language of every row. base_language:es must name this one and not the es in its
    // detail.
    const std::string en = name("en");
    // "xx-qq" is no language the translator knows.
    const std::string unknown = name("xx-qq");
    // Neighbouring rows often differ in a single value, so that a failure points to one rule.
    // Empty braces in the language place mean no language is known, not an empty code.
    const std::vector<BannerCase> cases = {
        {"switched off",
         "translate:es",
         true,
         {},
         false,
         false,
         false,
         BannerHint::options,
         true,
         std::nullopt},
        {"first translated, mail banner",
         "translate:es",
         true,
         {},
         false,
         true,
         false,
         BannerHint::options,
         true,
         "Translated from " + es + " · Click Options to see the original or change the language"},
        {"first translated, in-email banner",
         "translate:es",
         true,
         {},
         false,
         true,
         false,
         BannerHint::options,
         false,
         "Translated from " + es},
        {"later translated",
         "translate:es",
         true,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Translated from " + es},
        {"no detail, no language",
         "translate",
         true,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Translated from this language"},
        {"no detail, language", "translate", true, "de", false, true, false, BannerHint::none, true,
         "Translated from " + de},
        {"empty detail never falls back", "translate:", true, "de", false, true, false,
         BannerHint::none, true, "Translated from "},
        {"failed",
         "translate:es",
         false,
         {},
         false,
         true,
         false,
         BannerHint::options,
         true,
         "Couldn't translate from " + es},
        {"failed, the second leg's pack missing",
         "translate:fr",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Couldn't translate from " + name("fr") + " · " + es + " needs a one-time download",
         "es"},
        {"translated, a stale missing language is not named",
         "translate:fr",
         true,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Translated from " + name("fr"),
         "es"},
        {"translating",
         "translating:es",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Translating from " + es + "…"},
        {"never, no override",
         "user_never",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Not translated (your choice)"},
        {"never, override: no second wrap",
         "user_never",
         false,
         {},
         true,
         true,
         false,
         BannerHint::none,
         true,
         "Not translated (your choice)"},
        {"low confidence",
         "low_confidence:es",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Not sure this is " + es},
        {"too long",
         "too_long:es",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Too long to translate automatically"},
        {"on request, mail banner",
         "not_switched_on:de",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         "Written in " + de},
        {"on request, in-email banner",
         "not_switched_on:de",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         false,
         de + " · not translated"},
        {"on request, override",
         "not_switched_on:de",
         false,
         {},
         true,
         true,
         false,
         BannerHint::none,
         true,
         de + " · not translated (your choice)"},
        {"unsupported",
         "unsupported:xx-qq",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         unknown + " · Apertium can't translate it"},
        {"unsupported, override",
         "unsupported:xx-qq",
         false,
         {},
         true,
         true,
         false,
         BannerHint::none,
         true,
         unknown + " can't be translated (your choice)"},
        {"other language, untranslatable",
         "other_language:xx-qq",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         unknown + " · Apertium can't translate it"},
        // Russian is a language the engine knows, but nothing brings it into English.
        {"other language, no route into the base",
         "other_language:ru",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         name("ru") + " · Apertium can't translate it"},
        {"other language, translatable",
         "other_language:es",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         std::nullopt},
        {"other language, always shown",
         "other_language:es",
         false,
         {},
         false,
         true,
         true,
         BannerHint::none,
         true,
         es + " · not translated"},
        {"base language hidden",
         "base_language:en",
         false,
         {},
         false,
         true,
         false,
         BannerHint::none,
         true,
         std::nullopt},
        {"base language shown names the base",
         "base_language:es",
         false,
         {},
         false,
         true,
         true,
         BannerHint::none,
         true,
         "Written in " + en},
        {"base language, override",
         "base_language:en",
         false,
         {},
         true,
         true,
         false,
         BannerHint::none,
         true,
         "Written in " + en + " (your choice)"},
        {"never language, always shown",
         "never_language:es",
         false,
         {},
         false,
         true,
         true,
         BannerHint::none,
         true,
         es + " · not translated"},
        {"no language, always shown",
         "no_language",
         false,
         {},
         false,
         true,
         true,
         BannerHint::none,
         true,
         "Language not detected"},
        {"unknown kind, always shown",
         "",
         false,
         {},
         false,
         true,
         true,
         BannerHint::none,
         true,
         "Not translated"},
        {"unknown kind, override",
         "mystery:es",
         false,
         {},
         true,
         true,
         false,
         BannerHint::none,
         true,
         "Not translated (your choice)"},
    };
    for (const BannerCase& c : cases) {
        // A fresh input for each row keeps values from leaking into the next; settings not
        // assigned below stay at their defaults.
        BannerPolicy::Input input;
        input.plan = PlanReason::parse(c.plan);
        input.translated = c.translated;
        input.language = c.language;
        input.hasOverride = c.hasOverride;
        input.settings.enabled = c.enabled;
        // Fixed for the whole table, because whether other_language can be translated depends on a
        // route into the base: es has one to en and so stays hidden, ru has none and is reported.
        input.settings.baseLanguage = "en";
        input.settings.alwaysShowBanner = c.alwaysShowBanner;
        input.hint = c.hint;
        input.optionsButtonVisible = c.optionsButtonVisible;
        input.missingLanguage = c.missingLanguage;
        // Compares optionals, so a missing banner and a wrong sentence both fail here, with the
        // label naming the row.
        EXPECT_EQ(BannerPolicy::bannerText(input), c.expected) << c.label;
    }
}

TEST(BannerPolicyTest, SpanishSentencesReadAsWritten) {
    // Fatal on purpose: the literal sentences below can match only if the display name is
    // "Spanish".
    ASSERT_EQ(name("es"), "Spanish");
    // The settings are left at their defaults here, so the test also relies on the banner being
    // enabled by default; a disabled one would give nullopt.
    BannerPolicy::Input input{
        PlanReason::parse("translate:es"), true, {}, false, {}, BannerHint::options, true};
    EXPECT_EQ(BannerPolicy::bannerText(input),
              "Translated from Spanish · Click Options to see the original or change the "
              "language");
    // Changing only the hint shows that the part after the dot comes from it alone.
    input.hint = BannerHint::none;
    EXPECT_EQ(BannerPolicy::bannerText(input), "Translated from Spanish");
}

// The Translate title needs the right kind, a suitable language and no override together.
// not_switched_on:it has all three; an override, a missing detail, xx-qq or de each turns it back
// into Options.
TEST(BannerPolicyTest, ButtonAndReasonSplitting) {
    struct Case {
        std::string plan;
        bool hasOverride;
        std::string title;
    };
    for (const Case& c : std::vector<Case>{{"not_switched_on:it", false, "Translate"},
                                           {"not_switched_on:it", true, "Options"},
                                           {"not_switched_on", false, "Options"},
                                           {"not_switched_on:xx-qq", false, "Options"},
                                           {"not_switched_on:de", false, "Options"},
                                           {"translate:es", false, "Options"}}) {
        const std::optional<PlanReason> plan = PlanReason::parse(c.plan);
        EXPECT_EQ(BannerPolicy::buttonTitle(plan, c.hasOverride), c.title) << c.plan;
        // The expected flag is derived from the title, so the two functions cannot drift apart: a
        // Translate title without the matching flag fails.
        EXPECT_EQ(BannerPolicy::showsTranslateButton(plan, c.hasOverride), c.title == "Translate");
    }
    // A rule about a language and a choice about one message are different kinds, so user_never
    // must not count; an absent plan is a valid argument and gives false.
    EXPECT_TRUE(BannerPolicy::isNeverLanguage(PlanReason::parse("never_language:fr")));
    EXPECT_FALSE(BannerPolicy::isNeverLanguage(PlanReason::parse("user_never")));
    EXPECT_FALSE(BannerPolicy::isNeverLanguage(std::nullopt));
    EXPECT_EQ(BannerHintValues::fromRawValue("enableLanguage"), BannerHint::enableLanguage);
    // Raw values are matched by case: "options" is a hint, "Options" is not.
    EXPECT_EQ(BannerHintValues::fromRawValue("Options"), std::nullopt);
    EXPECT_STREQ(BannerHintValues::rawValue(BannerHint::options), "options");
    // Round trip through the raw text. The list is written by hand, so a new enumerator is not
    // covered until it is added here.
    for (const BannerHint hint :
         {BannerHint::none, BannerHint::options, BannerHint::enableLanguage})
        EXPECT_EQ(BannerHintValues::fromRawValue(BannerHintValues::rawValue(hint)), hint);
}

// One options state with the result it should lead to and the email mode to save for either wish
// of the user.
struct OutcomeCase {
    const char* label;
    // Filled by position: plan, email mode, sender mode, language mode, detected source, corrected
    // source, base language, and the flag for an unsure detection.
    OptionsOutcome outcome;
    OutcomeResult expected;
    // Mode to save when the user wants the translation; nullopt means no email choice is needed,
    // because the message would be translated without one.
    std::optional<Mode> forTranslated;
    // The same for keeping the original. At most one of the two is nullopt in a row, since the
    // message has one outcome without an email choice.
    std::optional<Mode> forOriginal;
};

// Rows with competing inputs fix the precedence. An email's always beats the sender's never, yet
// other_language stays original even with always, and a corrected source gives a translation
// although the plan was low_confidence.
TEST(OptionsOutcomeTest, ExpectedResultAndChoiceForEveryRule) {
    // The underscore is needed because auto is a keyword.
    const auto auto_ = LanguageMode::automatic;
    // The reason in the result need not repeat the plan's kind: translate:es with the unsure flag
    // set expects lowConfidence, and translate:en with base en expects baseLanguage. Where the
    // result is unchanged, both modes are explicit, always and never, so either wish is saved as a
    // real choice.
    const std::vector<OutcomeCase> cases = {
        {"off",
         {PlanReason::parse("translation_off"), {}, {}, auto_, "es", {}, "en", false},
         OutcomeResult::unchanged(),
         Mode::always,
         Mode::never},
        {"translating",
         {PlanReason::parse("translating:es"), {}, {}, auto_, "es", {}, "en", false},
         OutcomeResult::unchanged(),
         Mode::always,
         Mode::never},
        {"empty plan",
         {PlanReason::parse(""), Mode::always, {}, auto_, "es", {}, "en", false},
         OutcomeResult::unchanged(),
         Mode::always,
         Mode::never},
        {"base, uncorrected",
         {PlanReason::parse("base_language:en"), {}, {}, auto_, "en", {}, "en", false},
         OutcomeResult::unchanged(),
         Mode::always,
         Mode::never},
        {"sender never",
         {PlanReason::parse("translate:es"), {}, Mode::never, auto_, "es", {}, "en", false},
         OutcomeResult::original(PlanReason::Kind::userNever),
         Mode::always,
         std::nullopt},
        {"email always beats sender never",
         {PlanReason::parse("translate:es"),
          Mode::always,
          Mode::never,
          auto_,
          "es",
          {},
          "en",
          false},
         OutcomeResult::translated(),
         Mode::always,
         std::nullopt},
        {"no source",
         {PlanReason::parse("low_confidence"), {}, {}, auto_, {}, {}, "en", false},
         OutcomeResult::original(PlanReason::Kind::noLanguage),
         Mode::always,
         std::nullopt},
        {"base equals source",
         {PlanReason::parse("translate:en"), {}, {}, auto_, "en", {}, "en", false},
         OutcomeResult::original(PlanReason::Kind::baseLanguage),
         Mode::always,
         std::nullopt},
        {"no mode",
         {PlanReason::parse("translate:xx"), {}, {}, {}, "xx", {}, "en", false},
         OutcomeResult::original(PlanReason::Kind::unsupported),
         Mode::always,
         std::nullopt},
        {"other language",
         {PlanReason::parse("other_language:es"), Mode::always, {}, auto_, "es", {}, "en", false},
         OutcomeResult::original(PlanReason::Kind::otherLanguage),
         Mode::always,
         std::nullopt},
        {"always",
         {PlanReason::parse("not_switched_on:es"),
          Mode::always,
          {},
          LanguageMode::onRequest,
          "es",
          {},
          "en",
          false},
         OutcomeResult::translated(),
         Mode::always,
         std::nullopt},
        {"unsure",
         {PlanReason::parse("translate:es"), {}, {}, auto_, "es", {}, "en", true},
         OutcomeResult::original(PlanReason::Kind::lowConfidence),
         Mode::always,
         std::nullopt},
        {"corrected beats unsure",
         {PlanReason::parse("low_confidence:es"), {}, {}, auto_, "es", "fr", "en", false},
         OutcomeResult::translated(),
         std::nullopt,
         Mode::never},
        {"too long",
         {PlanReason::parse("too_long:es"), {}, {}, auto_, "es", {}, "en", false},
         OutcomeResult::original(PlanReason::Kind::tooLong),
         Mode::always,
         std::nullopt},
        {"automatic",
         {PlanReason::parse("translate:es"), {}, {}, auto_, "es", {}, "en", false},
         OutcomeResult::translated(),
         std::nullopt,
         Mode::never},
        {"on request",
         {PlanReason::parse("not_switched_on:es"),
          {},
          {},
          LanguageMode::onRequest,
          "es",
          {},
          "en",
          false},
         OutcomeResult::original(PlanReason::Kind::notSwitchedOn),
         Mode::always,
         std::nullopt},
        {"never language",
         {PlanReason::parse("never_language:es"),
          {},
          {},
          LanguageMode::never,
          "es",
          {},
          "en",
          false},
         OutcomeResult::original(PlanReason::Kind::neverLanguage),
         Mode::always,
         std::nullopt},
    };
    for (const OutcomeCase& c : cases) {
        EXPECT_EQ(c.outcome.expectedResult(), c.expected) << c.label;
        // Judged as if the email had no choice yet. In the "always" row the message is translated
        // only because of its email mode, so asking for the translation must still return always,
        // while the original needs no mode.
        EXPECT_EQ(c.outcome.emailModeFor(true), c.forTranslated) << c.label;
        EXPECT_EQ(c.outcome.emailModeFor(false), c.forOriginal) << c.label;
    }
}

}  // namespace
}  // namespace tolvane

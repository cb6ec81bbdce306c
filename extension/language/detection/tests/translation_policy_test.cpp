/*
 * Pins down when a text is translated and, if not, which reason is given. Most rules are checked
 * by one table: each row takes common settings, changes them if it needs to, and compares the plan
 * made from a language decision and a user's override with the one expected. Small builders at the
 * top keep the rows short. The tests after the table cover the plan's own text and equality, the
 * limits on length, and whether detecting the language is worth doing at all.
 */
#include "extension/language/detection/translation_policy.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvane {
namespace {

using Kind = LanguageDecision::Kind;
using Mode = TranslationOverride::Mode;
using Plan = TranslationPolicy::Plan;
using Reason = PlanReason::Kind;

// A skip plan written as the records write its reason, which keeps the table readable.
Plan skip(std::string_view written) {
    // A misspelt reason makes parse return nothing and value() throw, so a typing error in the
    // table cannot pass as an expectation.
    return Plan::skip(PlanReason::parse(written).value());
}

// The lists overlap on purpose. Portuguese is on both the translate and the never list, to show
// which wins; Russian is on the never list and has no route into English, to show which is met
// first. Italian is on request only, while Spanish and French are plain translate cases. Catalan,
// German, Dutch and Swedish are on no list here. Changing an entry changes what many rows below
// prove.
TranslationSettings baseSettings() {
    TranslationSettings settings;
    settings.enabled = true;
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es", "fr", "pt", "it", "pl", "no", "ru", "ja"};
    settings.translateLanguages = {"es", "fr", "pt", "no"};
    settings.onRequestLanguages = std::vector<std::string>{"it"};
    settings.neverLanguages = std::vector<std::string>{"ru", "pt"};
    return settings;
}

// A decision for a listed language with itself as the only candidate. The low-confidence flag
// follows the score: 0.49 sets it, 0.5 does not, and the default of 0.9 is confident.
LanguageDecision listed(const std::string& code, double score = 0.9) {
    return LanguageDecision(Kind::listed(code), score, score < 0.5, {{code, score}});
}

// Mode and language are independent: a language without a mode only corrects the detected one, a
// mode without a language leaves the detection in force. The fixed time keeps the rows free of the
// clock.
TranslationOverride override(std::optional<Mode> mode, std::optional<std::string> language = {}) {
    return TranslationOverride{mode, std::move(language), Date::fromTimeIntervalSince1970(1e9)};
}

// One row of the table. The name becomes the test's name, so it must be unique and free of spaces
// and hyphens. An absent decision means that no detection result exists, which is not the same
// input as a decision of unknown, though both end in no_language.
struct PolicyCase {
    const char* name;
    std::optional<LanguageDecision> decision;
    std::optional<TranslationOverride> override;
    std::function<void(TranslationSettings&)> adjust;
    Plan expected;
};

class TranslationPolicyTable : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(TranslationPolicyTable, PlansAsTheRulesSay) {
    const PolicyCase& c = GetParam();
    // Fresh settings for each row, so an adjustment cannot leak into the next one.
    TranslationSettings settings = baseSettings();
    // Rows that write {} carry an empty function, and calling that would throw.
    if (c.adjust) c.adjust(settings);
    const Plan plan = TranslationPolicy::plan(c.decision, c.override, settings);
    // The message shows reasons only, and those leave out the service code: plans for "no" by way
    // of "nb" and by way of "no" would both print translate:no, although they are not equal.
    EXPECT_EQ(plan, c.expected) << "got " << plan.reason().text() << ", wanted "
                                << c.expected.reason().text();
}

const auto kOff = [](TranslationSettings& s) { s.enabled = false; };
// Makes both lists absent rather than empty. The rows using it show that the two mean the same:
// Italian is then simply not switched on, and French is still translated.
const auto kNoModeLists = [](TranslationSettings& s) {
    s.onRequestLanguages.reset();
    s.neverLanguages.reset();
};

// The rows fix which rule wins when several apply. A missing route comes before the never list, so
// Russian is unsupported, not never_language. The never list comes before low confidence:
// Portuguese at 0.3 gives never_language:pt. Low confidence comes before the translate list:
// Spanish at 0.49 is skipped although listed. Mode always passes over those last three, but not
// over translation being off, an unknown or other language, the base language or a missing route.
// A language in the override replaces the decision and counts as confident, even where the
// detected score was 0.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationPolicyTable,
    ::testing::Values(
        PolicyCase{"TranslationOffBeatsAlways", listed("es"), override(Mode::always), kOff,
                   skip("translation_off")},
        PolicyCase{"TranslationOffWithoutDecision", std::nullopt, std::nullopt, kOff,
                   skip("translation_off")},
        PolicyCase{
            "NeverWithoutDecision", std::nullopt, override(Mode::never), {}, skip("user_never")},
        PolicyCase{"NeverBeforeLanguage",
                   listed("es"),
                   override(Mode::never, "es"),
                   {},
                   skip("user_never")},
        PolicyCase{"NoDecision", std::nullopt, std::nullopt, {}, skip("no_language")},
        PolicyCase{"UnknownDecision",
                   LanguageDecision(Kind::unknown(), 0, false, {}),
                   std::nullopt,
                   {},
                   skip("no_language")},
        PolicyCase{"AlwaysDoesNotHelpUnknown",
                   LanguageDecision(Kind::unknown(), 0, true, {}),
                   override(Mode::always),
                   {},
                   skip("no_language")},
        PolicyCase{"LanguageReplacesUnknown",
                   LanguageDecision(Kind::unknown(), 0, true, {}),
                   override(std::nullopt, "es"),
                   {},
                   Plan::translate("es", "es")},
        PolicyCase{"LanguageReplacesOther",
                   LanguageDecision(Kind::other("ja"), 0.9, false, {}),
                   override(std::nullopt, "es"),
                   {},
                   Plan::translate("es", "es")},
        PolicyCase{"LanguageReplacesMissingDecision",
                   std::nullopt,
                   override(std::nullopt, "fr"),
                   {},
                   Plan::translate("fr", "fr")},
        PolicyCase{"LanguageIsConfident",
                   listed("es", 0.2),
                   override(std::nullopt, "es"),
                   {},
                   Plan::translate("es", "es")},
        PolicyCase{"LanguageStillMeetsLaterRules",
                   listed("es"),
                   override(std::nullopt, "it"),
                   {},
                   skip("not_switched_on:it")},
        PolicyCase{"OtherLanguage",
                   LanguageDecision(Kind::other("ja"), 0.9, false, {}),
                   std::nullopt,
                   {},
                   skip("other_language:ja")},
        PolicyCase{"OtherLanguageDespiteAlways",
                   LanguageDecision(Kind::other("ja"), 0.9, false, {}),
                   override(Mode::always),
                   {},
                   skip("other_language:ja")},
        PolicyCase{"BaseLanguageDespiteAlways",
                   listed("en"),
                   override(Mode::always),
                   {},
                   skip("base_language")},
        PolicyCase{"BaseLanguageIsNormalised", listed("zh"), std::nullopt,
                   [](TranslationSettings& s) { s.baseLanguage = "zh-Hant"; },
                   skip("base_language")},
        PolicyCase{"NorwegianBaseNb", listed("no"), std::nullopt,
                   [](TranslationSettings& s) { s.baseLanguage = "nb"; }, skip("base_language")},
        PolicyCase{"UnsupportedCorrection",
                   listed("es"),
                   override(std::nullopt, "de"),
                   {},
                   skip("unsupported:de")},
        PolicyCase{"UnsupportedDespiteAlways",
                   listed("de"),
                   override(Mode::always),
                   {},
                   skip("unsupported:de")},
        PolicyCase{"CodesAreCaseSensitive", listed("ES"), std::nullopt, {}, skip("unsupported:ES")},
        // Into Swedish, which Norwegian Bokmål reaches directly (into English it would take three
        // legs).
        PolicyCase{"NorwegianUsesServiceCodeNb", listed("no"), std::nullopt,
                   [](TranslationSettings& s) { s.baseLanguage = "sv"; },
                   Plan::translate("no", "nb")},
        PolicyCase{"AlwaysTranslatesOffList",
                   listed("ca"),
                   override(Mode::always),
                   {},
                   Plan::translate("ca", "ca")},
        // The engine knows Russian, Polish and Dutch, but nothing brings them into English:
        // whatever their mode, they cannot be translated.
        PolicyCase{"NoRouteIntoTheBase", listed("ru"), std::nullopt, kNoModeLists,
                   skip("unsupported:ru")},
        PolicyCase{
            "NoRouteBeforeTheNeverList", listed("ru"), std::nullopt, {}, skip("unsupported:ru")},
        PolicyCase{"NoRouteDespiteAlways",
                   listed("pl"),
                   override(Mode::always),
                   {},
                   skip("unsupported:pl")},
        PolicyCase{"NoRouteDespiteTheTranslateList", listed("nl"), std::nullopt,
                   [](TranslationSettings& s) { s.translateLanguages.push_back("nl"); },
                   skip("unsupported:nl")},
        PolicyCase{"NoRouteForACorrection",
                   listed("es"),
                   override(Mode::always, "nl"),
                   {},
                   skip("unsupported:nl")},
        // Swedish reaches English through Icelandic; Spanish into Catalan directly.
        PolicyCase{"ARouteThroughAnotherLanguage",
                   listed("sv"),
                   override(Mode::always),
                   {},
                   Plan::translate("sv", "sv")},
        PolicyCase{"TheRouteIsIntoTheBase", listed("es"), std::nullopt,
                   [](TranslationSettings& s) { s.baseLanguage = "ca"; },
                   Plan::translate("es", "es")},
        PolicyCase{"NoRouteIntoThatBase", listed("sv"), override(Mode::always),
                   [](TranslationSettings& s) { s.baseLanguage = "ca"; }, skip("unsupported:sv")},
        PolicyCase{"NeverListBeatsTranslateList",
                   listed("pt"),
                   std::nullopt,
                   {},
                   skip("never_language:pt")},
        PolicyCase{"AlwaysBeatsNeverList",
                   listed("pt"),
                   override(Mode::always),
                   {},
                   Plan::translate("pt", "pt")},
        PolicyCase{"NeverListBeforeLowConfidence",
                   listed("pt", 0.3),
                   std::nullopt,
                   {},
                   skip("never_language:pt")},
        PolicyCase{
            "LowConfidence", listed("es", 0.49), std::nullopt, {}, skip("low_confidence:es")},
        PolicyCase{"AlwaysBeatsLowConfidence",
                   listed("es", 0.49),
                   override(Mode::always),
                   {},
                   Plan::translate("es", "es")},
        PolicyCase{"AlwaysWithLanguage",
                   std::nullopt,
                   override(Mode::always, "it"),
                   {},
                   Plan::translate("it", "it")},
        PolicyCase{"TranslateList", listed("fr"), std::nullopt, {}, Plan::translate("fr", "fr")},
        PolicyCase{"OnRequestList", listed("it"), std::nullopt, {}, skip("not_switched_on:it")},
        PolicyCase{"InNoList", listed("ca"), std::nullopt, {}, skip("not_switched_on:ca")},
        PolicyCase{"AbsentModeListsCountAsEmpty", listed("it"), std::nullopt, kNoModeLists,
                   skip("not_switched_on:it")},
        PolicyCase{"AbsentModeListsTranslate", listed("fr"), std::nullopt, kNoModeLists,
                   Plan::translate("fr", "fr")}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST(TranslationPolicyPlan, ReasonTexts) {
    EXPECT_EQ(Plan::translate("no", "nb").reason().text(), "translate:no");
    EXPECT_EQ(Plan::skip(Reason::neverLanguage, "de").reason().text(), "never_language:de");
    EXPECT_EQ(Plan::translate("no", "nb").source(), "no");
    EXPECT_EQ(Plan::translate("no", "nb").serviceSource(), "nb");
    EXPECT_TRUE(Plan::translate("no", "nb").isTranslate());
    // Whether a plan translates depends on how it was made, not on its reason: a skip that carries
    // the kind translate is still a skip.
    EXPECT_FALSE(Plan::skip(Reason::translate, "no").isTranslate());
}

TEST(TranslationPolicyPlan, EqualityNeedsSameCaseAndTexts) {
    EXPECT_EQ(Plan::translate("no", "nb"), Plan::translate("no", "nb"));
    EXPECT_NE(Plan::translate("no", "nb"), Plan::translate("no", "no"));
    // Both sides name the same language and the same kind of reason, so comparing the reasons
    // alone would call them equal; the case has to be compared as well.
    EXPECT_NE(Plan::skip(Reason::translate, "no"), Plan::translate("no", ""));
    EXPECT_NE(Plan::skip(Reason::baseLanguage), Plan::skip(Reason::noLanguage));
}

// No value means no limit. Correcting the language alone keeps the 20000 characters, since only
// the mode always says that the user wants this text translated whatever its length.
TEST(TranslationPolicy, CharacterLimitIsLiftedOnlyByAlways) {
    EXPECT_EQ(TranslationPolicy::maxCharacters, 20000);
    EXPECT_EQ(TranslationPolicy::characterLimit(std::nullopt), 20000);
    EXPECT_EQ(TranslationPolicy::characterLimit(override(Mode::never)), 20000);
    EXPECT_EQ(TranslationPolicy::characterLimit(override(std::nullopt, "es")), 20000);
    EXPECT_EQ(TranslationPolicy::characterLimit(override(Mode::always)), std::nullopt);
    EXPECT_EQ(TranslationPolicy::characterLimit(override(Mode::always, "es")), std::nullopt);
}

// The byte bound is the character limit times 64, so 20000 characters allow 1,280,000 bytes. A
// size above it settles the matter from the byte count alone, with no need to know the number of
// characters.
TEST(TranslationPolicy, APartBeyondSixtyFourBytesPerCharacterIsTooLongByItsSize) {
    struct Case {
        std::size_t bytes;
        std::optional<int> limit;
        bool tooLong;
    };
    EXPECT_EQ(TranslationPolicy::maxTextBytes, 1'280'000u);
    // The bound itself still passes and one byte more does not: 64 bytes fit a limit of 1, 65 are
    // too long. A limit of zero admits only an empty text. A negative limit must leave no room
    // either; turned into an unsigned size, -3 times 64 would become a huge bound and let the byte
    // through. Without a limit, even 50 MiB is accepted.
    for (const Case& c :
         {Case{0, 20000, false}, Case{1'280'000, 20000, false}, Case{1'280'001, 20000, true},
          Case{50u << 20, 20000, true}, Case{50u << 20, std::nullopt, false}, Case{64, 1, false},
          Case{65, 1, true}, Case{0, 0, false}, Case{1, 0, true}, Case{1, -3, true}}) {
        // Names the failing case, since all of them run through the same check in one loop.
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, limit " +
                     (c.limit ? std::to_string(*c.limit) : "none"));
        EXPECT_EQ(TranslationPolicy::tooLongBySize(c.bytes, c.limit), c.tooLong);
    }
}

// Detection is wanted only where its answer can change the plan. With translation off or the mode
// never, the text is skipped whatever its language, and a language in the override takes the place
// of a detected one, also under always. The mode always on its own still needs detection, because
// an unknown language is not translated even then.
TEST(TranslationPolicy, ShouldDetectLanguage) {
    TranslationSettings on = baseSettings();
    TranslationSettings off = baseSettings();
    off.enabled = false;
    EXPECT_TRUE(TranslationPolicy::shouldDetectLanguage(std::nullopt, on));
    EXPECT_TRUE(TranslationPolicy::shouldDetectLanguage(override(Mode::always), on));
    EXPECT_FALSE(TranslationPolicy::shouldDetectLanguage(std::nullopt, off));
    EXPECT_FALSE(TranslationPolicy::shouldDetectLanguage(override(Mode::never), on));
    EXPECT_FALSE(TranslationPolicy::shouldDetectLanguage(override(std::nullopt, "es"), on));
    EXPECT_FALSE(TranslationPolicy::shouldDetectLanguage(override(Mode::always, "es"), on));
}

}  // namespace
}  // namespace tolvane

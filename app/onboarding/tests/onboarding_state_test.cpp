/*
 * Checks how onboarding progress is stored, moved forward and used to decide whether onboarding
 * appears. The tests write either through the state's own methods or as raw bytes under the same
 * key, then load the value and compare whole states, so a field lost on the way shows up. Each
 * test gets its own temporary home and one fixed time, which keeps results apart and lets date
 * stamps be compared exactly.
 */
#include "app/onboarding/onboarding_state.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;

class OnboardingStateTest : public ::testing::Test {
  protected:
    // Writes bytes past save(), so a test can plant text that save() would not produce.
    void storeText(const std::string& text) {
        defaults->set(OnboardingState::defaultsKey, PropertyValue(Data(text.begin(), text.end())));
    }
    std::string storedText() const {
        auto data = defaults->data(OnboardingState::defaultsKey);
        // A missing value and empty data both come back as an empty string; the callers expect
        // JSON text, so either one fails their comparison.
        return data ? std::string(data->begin(), data->end()) : std::string();
    }

    // Must stay above defaults: members are initialised in declaration order, and the path of the
    // store is taken from home.
    test_support::TemporaryHome home;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::atPath(home.root() / "app.json");
    // The quarter second catches a stored form that rounds to whole seconds. With the 12.125 s
    // added below, the completion is 800000012.375, which a double holds exactly.
    Date now = Date::fromTimeIntervalSinceReferenceDate(800'000'000.25);
};

TEST_F(OnboardingStateTest, RoundTripsEveryStepAndDate) {
    for (Step step : {Step::welcome, Step::languages, Step::mail, Step::proof, Step::done}) {
        OnboardingState state;
        state.step = step;
        state.requestedLanguages = {"fr", "es", "no"};
        state.startedAt = now;
        state.completedAt = now.addingTimeInterval(12.125);
        ASSERT_TRUE(state.save(*defaults));
        // The passes share one store, so from the second pass on a save that wrote nothing would
        // leave the previous step behind and fail here.
        EXPECT_EQ(OnboardingState::load(*defaults), state) << OnboardingState::rawValue(step);
    }
}

TEST_F(OnboardingStateTest, StoredFormHasOnlyTheKeysThatAreSet) {
    OnboardingState state;
    state.save(*defaults);
    // Unset dates are left out rather than written as null, but the empty language list is
    // written, because load() turns down a value without it. Comparing text also fixes the key
    // order and spacing.
    EXPECT_EQ(storedText(), R"({"step":"welcome","requestedLanguages":[]})");

    state.step = Step::mail;
    state.requestedLanguages = {"de"};
    state.startedAt = Date::fromTimeIntervalSinceReferenceDate(100.5);
    state.save(*defaults);
    EXPECT_EQ(storedText(), R"({"step":"mail","requestedLanguages":["de"],"startedAt":100.5})");
}

TEST_F(OnboardingStateTest, UnusableStoredValuesGiveTheDefaultState) {
    struct Case {
        const char* name;
        std::string text;
    };
    // One bad field discards the whole value: the "date not a number" row has a valid step of
    // mail, yet the result must be the default state, whose step is welcome. The nested row has
    // 100,000 open brackets, so loading must fail in the ordinary way instead of exhausting the
    // stack.
    const std::vector<Case> cases = {
        {"half-written", R"({"step":"mail","requestedLang)"},
        {"garbage", "\x01\xff not json"},
        {"empty", ""},
        {"not an object", R"(["mail"])"},
        {"no requestedLanguages", R"({"step":"mail"})"},
        {"no step", R"({"requestedLanguages":["es"]})"},
        {"step in another case", R"({"step":"Mail","requestedLanguages":[]})"},
        {"unknown step", R"({"step":"finished","requestedLanguages":[]})"},
        {"step not a string", R"({"step":2,"requestedLanguages":[]})"},
        {"a language not a string", R"({"step":"mail","requestedLanguages":["es",3]})"},
        {"date not a number", R"({"step":"mail","requestedLanguages":[],"startedAt":"now"})"},
        {"deeply nested", std::string(100000, '[')},
    };
    for (const auto& c : cases) {
        storeText(c.text);
        EXPECT_EQ(OnboardingState::load(*defaults), OnboardingState{}) << c.name;
    }
    // A value of another kind than data.
    defaults->set(OnboardingState::defaultsKey, PropertyValue(std::string(R"({"step":"mail"})")));
    EXPECT_EQ(OnboardingState::load(*defaults), OnboardingState{});
    defaults->remove(OnboardingState::defaultsKey);
    EXPECT_EQ(OnboardingState::load(*defaults), OnboardingState{});
}

TEST_F(OnboardingStateTest, UnknownKeysAreIgnored) {
    // A null date counts as unset and keeps the rest of the value, unlike the text "now" above,
    // which discards everything.
    storeText(R"({"step":"proof","requestedLanguages":["it"],"colour":"red","completedAt":null})");
    OnboardingState state = OnboardingState::load(*defaults);
    EXPECT_EQ(state.step, Step::proof);
    EXPECT_EQ(state.requestedLanguages, std::vector<std::string>{"it"});
    EXPECT_FALSE(state.completedAt);
}

TEST_F(OnboardingStateTest, AdvanceMovesForwardOnlyStampsOnceAndAlwaysSaves) {
    OnboardingState state;
    state.step = Step::proof;
    // The target lies behind the current step, so the step must stay while the start is still
    // stamped and saved.
    state.advance(Step::languages, now, *defaults);
    EXPECT_EQ(state.step, Step::proof);
    EXPECT_EQ(state.startedAt, now) << "the first advance stamps the start, whatever its target";
    EXPECT_EQ(OnboardingState::load(*defaults), state) << "saved although the step stayed";

    state.advance(Step::done, now.addingTimeInterval(5), *defaults);
    state.advance(Step::done, now.addingTimeInterval(9), *defaults);
    EXPECT_EQ(state.step, Step::done);
    EXPECT_EQ(state.startedAt, now);
    EXPECT_EQ(state.completedAt, now.addingTimeInterval(5)) << "the first completion is kept";

    // Going straight from welcome to done stamps both dates from the one call.
    OnboardingState direct;
    direct.advance(Step::done, now, *defaults);
    EXPECT_EQ(direct.startedAt, now);
    EXPECT_EQ(direct.completedAt, now);
}

TEST_F(OnboardingStateTest, ShouldShowDecision) {
    ExtensionStatus never;
    ExtensionStatus seen;
    seen.lastSeen = now.addingTimeInterval(-86400 * 30);  // any time ago counts
    ExtensionStatus translated;
    translated.firstTranslation = now.addingTimeInterval(-100);

    TranslationSettings noLanguages = TranslationSettings::defaultValue();
    noLanguages.baseLanguage = "en";
    noLanguages.detectLanguages = {"en", "es"};
    // The two settings differ only in the mode given to es, so a seen extension's different
    // results below come from that mode.
    TranslationSettings withLanguages = noLanguages;
    withLanguages.setMode(TranslationSettings::LanguageMode::onRequest, "es");
    // Without an active language the "with languages" rows would not test what they say.
    ASSERT_FALSE(withLanguages.activeLanguages().empty());

    OnboardingState fresh;
    OnboardingState started;
    started.step = Step::mail;
    started.startedAt = now.addingTimeInterval(-50);
    started.requestedLanguages = {"es"};
    OnboardingState completed = started;
    completed.completedAt = now.addingTimeInterval(-10);

    struct Case {
        const char* name;
        OnboardingState state;
        ExtensionStatus status;
        TranslationSettings settings;
        bool shown;
        bool storedAsDone;
    };
    // For a fresh state, a past translation, or a seen extension together with active languages,
    // hides onboarding and records it as done. A started state outweighs both signs and goes on
    // being shown, and a completed one is hidden without another write.
    const std::vector<Case> cases = {
        {"new user", fresh, never, noLanguages, true, false},
        {"seen, no languages", fresh, seen, noLanguages, true, false},
        {"languages, never seen", fresh, never, withLanguages, true, false},
        {"translated before", fresh, translated, noLanguages, false, true},
        {"seen with languages", fresh, seen, withLanguages, false, true},
        {"started, new status", started, never, noLanguages, true, false},
        {"started, translated", started, translated, withLanguages, true, false},
        {"completed", completed, never, noLanguages, false, false},
    };
    for (const auto& c : cases) {
        // Clears what an earlier row stored; otherwise its value would break the check that
        // nothing is written.
        defaults->remove(OnboardingState::defaultsKey);
        const OnboardingState before = c.state;
        EXPECT_EQ(OnboardingState::shouldShow(c.state, c.status, c.settings, *defaults, now),
                  c.shown)
            << c.name;
        auto stored = defaults->data(OnboardingState::defaultsKey);
        if (c.storedAsDone) {
            // Only the step and the two stamps may differ from the state passed in; other fields
            // must be stored unchanged.
            OnboardingState expected = before;
            expected.step = Step::done;
            expected.startedAt = now;
            expected.completedAt = now;
            EXPECT_EQ(OnboardingState::load(*defaults), expected) << c.name;
        } else {
            EXPECT_FALSE(stored) << c.name << ": nothing is written";
        }
    }
}

}  // namespace
}  // namespace tolvane

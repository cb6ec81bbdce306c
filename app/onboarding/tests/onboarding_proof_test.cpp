/*
 * Tests how the onboarding model decides that translation works: which languages can supply a
 * sample email, when a reported translation counts as proof, when the slow hint appears and which
 * opening may show the panel. The model is built from a saved state, and time is moved through the
 * fixture's clock. Results come from the model's getters, the recorded events and the recorded
 * sample openings, whose callbacks the tests call by hand so that answers can be late, fail or
 * outlive the model.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/tests/onboarding_fixture.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;
using Mode = TranslationSettings::LanguageMode;
using DownloadStatus = LanguageDownloads::Status;
using Strings = std::vector<std::string>;

class ProofTest : public test_support::OnboardingFixture {
  protected:
    // The state is saved before make(), so the model starts at the proof step without being
    // advanced there. enterProof is left to the caller, because some tests need a start time of
    // their own.
    OnboardingModel& makeAtProof(Strings requested = {}) {
        OnboardingState state;
        state.step = Step::proof;
        state.startedAt = clock->now();
        state.requestedLanguages = std::move(requested);
        saveState(state);
        make();
        // Drops what was recorded while the model was built, so a later count of 1 means one event
        // caused by the test.
        events.clear();
        return *model;
    }
    // Rebuilds the detected languages from English plus the given codes, in the order given. A
    // second call in one test therefore removes the languages of the first.
    void useLanguages(const std::vector<std::pair<std::string, Mode>>& languages) {
        TranslationSettings s = settings();
        s.detectLanguages = {"en"};
        for (const auto& [code, mode] : languages) s.detectLanguages.push_back(code);
        for (const auto& [code, mode] : languages) s.setMode(mode, code);
        saveSettings(s);
    }
};

TEST_F(ProofTest, SampleLanguagesPutAutomaticFirstThenRequestedOrder) {
    useLanguages({{"de", Mode::automatic}, {"es", Mode::automatic}, {"fr", Mode::onRequest}});
    makeAtProof({"fr", "es"});
    // The mode outranks the request: fr was requested first but is on request, so it comes last.
    // Among the automatic ones, es was requested and de was not, so es leads.
    EXPECT_EQ(model->sampleLanguages(settings()), (Strings{"es", "de", "fr"}));

    // Not active (switched to never) or without a sample of its own: never a sample language.
    useLanguages({{"de", Mode::never}, {"pl", Mode::automatic}, {"it", Mode::onRequest}});
    // The model still holds fr and es as requested, but the second call took both out of the
    // detected languages, so the request alone does not bring them back.
    EXPECT_EQ(model->sampleLanguages(settings()), Strings{"it"});
}

TEST_F(ProofTest, ReadyAndPendingLanguages) {
    useLanguages({{"es", Mode::automatic}, {"fr", Mode::automatic}, {"de", Mode::automatic}});
    makeAtProof({"es", "fr", "de"});
    auto& downloads = model->downloads();
    downloads.setStatusForTesting("es", DownloadStatus::notDownloaded);  // cancelled
    downloads.setStatusForTesting("fr", DownloadStatus::downloading);
    downloads.setStatusForTesting("de", DownloadStatus::ready);
    EXPECT_EQ(model->readySampleLanguage(), "de");
    EXPECT_EQ(model->pendingRequestedLanguage(), "fr") << "a cancelled download is not pending";
    downloads.setStatusForTesting("fr", DownloadStatus::unsupported);
    // Nothing is left to wait for: es is cancelled, fr is unsupported and de is already ready.
    EXPECT_EQ(model->pendingRequestedLanguage(), std::nullopt);
    downloads.setStatusForTesting("de", DownloadStatus::checking);
    EXPECT_EQ(model->readySampleLanguage(), std::nullopt);
    EXPECT_EQ(model->pendingRequestedLanguage(), "de");
}

TEST_F(ProofTest, EnteringFollowsTheSampleLanguagesAndKeepsTheFirstStart) {
    useLanguages({{"es", Mode::automatic}, {"pl", Mode::automatic}});
    makeAtProof({"es"});
    const Date first = clock->now();
    model->enterProof(first);
    // Moves the time on, so that a second entry which restarted the proof would give a different
    // start.
    wait(5);
    model->enterProof(clock->now());
    EXPECT_EQ(model->proofStartedAt(), first);
    // pl is automatic too, but it has no sample and is therefore not followed.
    EXPECT_EQ(model->downloads().codes(), Strings{"es"});
    EXPECT_EQ(model->downloads().targetLanguage(), "en");
    EXPECT_TRUE(model->isPolling());
}

TEST_F(ProofTest, ProofRules) {
    // Times in seconds relative to the proof's start; the sample is opened at 100.
    struct Case {
        const char* name;
        bool openSample;
        std::optional<double> sampleTranslated;
        std::optional<double> translated;
        bool worked;
        // Expected "sample" property of the event; it matters just in the rows that expect the
        // proof to work.
        bool sample;
        std::optional<std::string> language;
    };
    // A sample counts from one second before its opening, limit included: 99.0 passes for an
    // opening at 100, 98.9 does not. Other translations count from the start itself, so 0.0 passes
    // and -0.5 does not. The reported language follows the translation that counted, "fr" or "de".
    const std::vector<Case> cases = {
        {"sample 1.0 s before opening counts", true, 99.0, std::nullopt, true, true, "fr"},
        {"sample 1.1 s before does not", true, 98.9, std::nullopt, false, false, std::nullopt},
        {"early sample, but a translation since the start", true, 98.9, 50.0, true, false, "de"},
        {"any translation since the start", false, std::nullopt, 0.0, true, false, "de"},
        {"a translation before the start", false, std::nullopt, -0.5, false, false, std::nullopt},
        {"a sample before any was opened", false, 10.0, std::nullopt, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case needs a new model, because a proof that has worked stays so. The clock is not
        // turned back, which is why the times are taken from the model's own start.
        makeAtProof();
        model->enterProof(clock->now());
        const Date start = *model->proofStartedAt();
        if (c.openSample) {
            clock->setNow(start.addingTimeInterval(100));
            model->openSample("es");
        }
        ExtensionStatus status;
        if (c.sampleTranslated) {
            status.lastSampleTranslation = start.addingTimeInterval(*c.sampleTranslated);
            status.lastSampleLanguage = "fr";  // the rule does not compare languages
        }
        if (c.translated) {
            status.lastTranslation = start.addingTimeInterval(*c.translated);
            status.lastTranslatedLanguage = "de";
        }
        // The sample was opened at 100, so 4.7 seconds have passed and the event reports 4: the
        // fraction is dropped. Without an opening it reports -1.
        clock->setNow(start.addingTimeInterval(104.7));
        model->checkProof(status, clock->now());
        EXPECT_EQ(model->worked(), c.worked) << c.name;
        EXPECT_EQ(model->workedLanguage(), c.language) << c.name;
        const auto* event = lastEvent("onboarding_proof_worked");
        ASSERT_EQ(event != nullptr, c.worked) << c.name;
        if (!event) continue;
        EXPECT_EQ(event->properties,
                  (PropertyValue::Dictionary{{"sample", c.sample},
                                             {"seconds_after_open", c.openSample ? 4 : -1},
                                             {"slow_hint_shown", false}}))
            << c.name;
        // Once worked it stays so, and is reported once.
        model->checkProof(ExtensionStatus{}, clock->now());
        // The empty status holds no translation, so this result can come only from the earlier
        // check.
        EXPECT_TRUE(model->worked());
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const auto& e) { return e.name == "onboarding_proof_worked"; }),
                  1);
    }
}

TEST_F(ProofTest, SlowHintAfterFifteenSeconds) {
    makeAtProof();
    model->enterProof(clock->now());
    const Date opened = clock->now();
    model->openSample("es");
    model->checkProof({}, opened.addingTimeInterval(15.0));
    EXPECT_FALSE(model->sampleSlow()) << "exactly 15 s: not yet";
    model->checkProof({}, opened.addingTimeInterval(15.1));
    EXPECT_TRUE(model->sampleSlow());

    // A new opening restarts the wait: the hint is now due after 35, so 30 is too early and 35.5
    // is late enough.
    clock->setNow(opened.addingTimeInterval(20));
    model->openSample("es");
    EXPECT_FALSE(model->sampleSlow()) << "opening again hides it";
    model->checkProof({}, opened.addingTimeInterval(30));
    EXPECT_FALSE(model->sampleSlow());
    model->checkProof({}, opened.addingTimeInterval(35.5));
    ASSERT_TRUE(model->sampleSlow());

    ExtensionStatus status;
    status.lastSampleTranslation = opened.addingTimeInterval(36);
    clock->setNow(opened.addingTimeInterval(37.9));
    model->checkProof(status, clock->now());
    EXPECT_TRUE(model->worked());
    EXPECT_FALSE(model->sampleSlow());
    // Counted from the second opening: 37.9 - 20 = 17.9, reported as 17. The event still tells
    // that the hint was shown, although sampleSlow is already false.
    EXPECT_EQ(lastEvent("onboarding_proof_worked")->properties,
              (PropertyValue::Dictionary{
                  {"sample", true}, {"seconds_after_open", 17}, {"slow_hint_shown", true}}));
}

TEST_F(ProofTest, EveryRefreshAtTheProofStepChecksTheProof) {
    // Connected long before: the proof is still checked on every refresh.
    ExtensionStatus status;
    status.lastSeen = clock->now().addingTimeInterval(-10);
    saveStatus(status);
    makeAtProof();
    model->refreshMailStatus(clock->now());
    ASSERT_TRUE(model->connected());
    model->enterProof(clock->now());
    wait(3);
    status.lastTranslation = clock->now();
    status.lastTranslatedLanguage = "es";
    saveStatus(status);
    // The test never calls checkProof itself, so the proof must come from a refresh during this
    // wait.
    wait(1);
    EXPECT_TRUE(model->worked());
    EXPECT_EQ(model->workedLanguage(), "es");
}

TEST_F(ProofTest, OnlyTheNewestOpeningShowsThePanel) {
    QWidget first;
    QWidget second;
    makeAtProof();
    mainWindowValue = &first;
    model->openSample("es");
    mainWindowValue = &second;
    model->openSample("fr");
    ASSERT_EQ(sampleOpens.size(), 2u);
    EXPECT_EQ(sampleOpens[0].first, "es");

    // The openings are answered in reverse order, so the first answer belongs to an opening that
    // has been replaced and must not add a panel.
    sampleOpens[1].second(true);
    settle();
    sampleOpens[0].second(true);  // the first answers late
    settle();
    ASSERT_EQ(panelShows.size(), 1u);
    EXPECT_EQ(panelShows[0], &second) << "the window found when the button was pressed";

    // A failed opening shows nothing but keeps the opening time.
    panelShows.clear();
    model->openSample("de");
    const auto openedAt = model->sampleOpenedAt();
    sampleOpens.back().second(false);
    settle();
    EXPECT_TRUE(panelShows.empty());
    EXPECT_EQ(model->sampleOpenedAt(), openedAt);

    // An answer after the model has gone does nothing.
    model->openSample("it");
    // A copy of the callback, so it can still be called once the model is destroyed.
    auto late = sampleOpens.back().second;
    model.reset();
    late(true);
    settle();
    EXPECT_TRUE(panelShows.empty());
}

TEST_F(ProofTest, AdvancingToProofEntersIt) {
    OnboardingState state;
    state.step = Step::mail;
    state.startedAt = clock->now();
    saveState(state);
    make();
    // Separates the start of the proof from startedAt, so the two cannot be mistaken for each
    // other below.
    wait(2);
    model->advance(Step::proof);
    EXPECT_EQ(model->proofStartedAt(), clock->now());
    EXPECT_TRUE(model->isPolling());
}

}  // namespace
}  // namespace tolvane

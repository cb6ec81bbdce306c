/*
 * Drives OnboardingModel through the steps from welcome to done and checks three results together:
 * the state it stores, the events it sends and what it does to downloads, polling and the panel. A
 * typical test stores a state or settings, calls make() to build the model from them, performs the
 * actions and then reads the results back. Stored input therefore has to be in place before
 * make(). The event list belongs to the fixture and keeps growing, so tests clear it just before
 * the action they look at. Time comes from the fixture's clock, which moves by wait(), so dates
 * can be compared exactly. Where languages are involved, settle() runs before download states are
 * read.
 */
#include "app/onboarding/onboarding_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "app/onboarding/tests/onboarding_fixture.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;
using Mode = TranslationSettings::LanguageMode;
using Ready = LanguageAvailability::Status;
using Strings = std::vector<std::string>;

// Adds two starting points to the shared fixture: a flow that was finished, and a user who never
// went through it. The first is returned for the test to save or compare; the second is written to
// storage at once. Both are needed before make().
class OnboardingModelTest : public test_support::OnboardingFixture {
  protected:
    // The dates lie 100 and 50 seconds in the past so that a kept completion date differs from one
    // stamped now. The requested language gives a model that wrongly resumed downloads something
    // to follow.
    OnboardingState completedState() {
        OnboardingState state;
        state.step = Step::done;
        state.requestedLanguages = {"es"};
        state.startedAt = clock->now().addingTimeInterval(-100);
        state.completedAt = clock->now().addingTimeInterval(-50);
        return state;
    }
    // A user who set things up without onboarding: seen, with a language active.
    void setUpWithoutOnboarding() {
        // settings() hands back a value, so the edits count only once saveSettings() has written
        // them.
        TranslationSettings s = settings();
        s.detectLanguages = {"en", "de"};
        s.setMode(Mode::automatic, "de");
        saveSettings(s);
        ExtensionStatus status;
        status.lastSeen = clock->now().addingTimeInterval(-3600);
        saveStatus(status);
    }
};

// The stored state names "es" as requested, yet the list of followed codes is empty: a finished
// flow does not pick its downloads up again.
TEST_F(OnboardingModelTest, AModelThatIsNotShownSendsNothingAndFollowsNothing) {
    saveState(completedState());
    make();
    EXPECT_FALSE(model->isActive());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(model->downloads().codes().empty());
}

// A stored state is what makes the difference between a fresh start and a resumed one. With
// nothing stored the step is "welcome" and resumed is false; with the mail step stored, the
// requested codes are followed again in their saved order, "fr" before "es".
TEST_F(OnboardingModelTest, CreationReportsTheStoredStepAndResumesItsDownloads) {
    struct Case {
        const char* name;
        std::optional<OnboardingState> stored;
        std::string step;
        bool resumed;
        Strings followed;
    };
    OnboardingState atMail;
    atMail.step = Step::mail;
    atMail.requestedLanguages = {"fr", "es"};
    atMail.startedAt = clock->now().addingTimeInterval(-30);
    const std::vector<Case> cases = {
        {"new user", std::nullopt, "welcome", false, {}},
        {"quit at the mail step", atMail, "mail", true, {"fr", "es"}},
    };
    for (const auto& c : cases) {
        // Both cases share one storage, so the key is removed first; the "new user" case depends
        // on finding nothing there.
        defaults->remove(OnboardingState::defaultsKey);
        if (c.stored) saveState(*c.stored);
        // Cleared before make(), because here the event sent during creation is the one being
        // checked.
        events.clear();
        make();
        EXPECT_TRUE(model->isActive()) << c.name;
        ASSERT_EQ(eventNames(), Strings{"onboarding_step"}) << c.name;
        EXPECT_EQ(events[0].properties,
                  (PropertyValue::Dictionary{{"step", c.step}, {"resumed", c.resumed}}))
            << c.name;
        EXPECT_EQ(model->downloads().codes(), c.followed) << c.name;
        // A new user follows no language, so the download target is checked just for the resumed
        // case.
        if (!c.followed.empty()) {
            EXPECT_EQ(model->downloads().targetLanguage(), "en");
        }
    }
}

TEST_F(OnboardingModelTest, WalkingTheFlowStampsSavesAndCompletesOnce) {
    make();
    // The spy is attached after make(), so it counts changes made by the walk and not the initial
    // state.
    QSignalSpy active(model.get(), &OnboardingModel::isActiveChanged);
    events.clear();
    // The clock stands still between this line and the first advance, so startedAt must equal this
    // value exactly. The waits of 10 and 5 seconds then put completedAt at start plus 15.
    const Date start = clock->now();
    model->advance(Step::languages);
    wait(10);
    model->advance(Step::mail);
    model->startPolling();
    model->advance(Step::proof);
    EXPECT_EQ(model->proofStartedAt(), clock->now()) << "entering the proof step starts it";
    // The panel is put up before the last step so that reaching done has something to close;
    // panelCloses then counts exactly one.
    panelShown = true;
    wait(5);
    model->advance(Step::done);

    // One step event for each of languages, mail, proof and done, followed by the completion.
    // Index 3 is thus the done step and index 4 the completion, which the next checks rely on.
    EXPECT_EQ(eventNames(), (Strings{"onboarding_step", "onboarding_step", "onboarding_step",
                                     "onboarding_step", "onboarding_completed"}));
    EXPECT_EQ(events[3].properties, (PropertyValue::Dictionary{{"step", "done"}}));
    EXPECT_EQ(events[4].properties,
              (PropertyValue::Dictionary{{"proof_worked", false}, {"mail_connected", false}}));
    // Compares storage with the model as a whole, so a field changed in memory but not saved would
    // show up here.
    const OnboardingState stored = storedState();
    EXPECT_EQ(stored, model->state());
    EXPECT_EQ(stored.step, Step::done);
    EXPECT_EQ(stored.startedAt, start);
    EXPECT_EQ(stored.completedAt, start.addingTimeInterval(15));
    EXPECT_FALSE(model->isPolling()) << "done stops watching";
    EXPECT_EQ(panelCloses, 1);
    EXPECT_TRUE(model->isActive()) << "the done screen is still shown";
    EXPECT_EQ(active.count(), 0);

    // Reopened from the settings window, then finished again: no second completion.
    model->finish(false);
    // Drops what finish() may have sent, leaving the events of reopening and of the second arrival
    // at done.
    events.clear();
    model->reopenMailStep();
    EXPECT_EQ(model->step(), Step::mail);
    EXPECT_EQ(storedState().step, Step::mail);
    EXPECT_EQ(storedState().completedAt, start.addingTimeInterval(15)) << "dates stay";
    model->advance(Step::done);
    // The two events are the reopened mail step and done. The completion date from the first pass
    // is still set, so no second onboarding_completed follows.
    EXPECT_EQ(eventNames(), (Strings{"onboarding_step", "onboarding_step"}));
    EXPECT_EQ(events[0].properties,
              (PropertyValue::Dictionary{{"step", "mail"}, {"reopened", true}}));
    // The spy saw nothing during the first walk. finish() then turned the model inactive and
    // reopening turned it active again, which gives false, then true; the second advance to done
    // adds no change.
    ASSERT_EQ(active.count(), 2);
    EXPECT_EQ(active[0][0].toBool(), false);
    EXPECT_EQ(active[1][0].toBool(), true);
}

// The event and the stored step part ways here: "mail" is reported as the target, while storage
// stays at proof because a step further back does not replace a later one.
TEST_F(OnboardingModelTest, AdvancingBackwardsReportsTheTargetButKeepsTheStep) {
    OnboardingState atProof;
    atProof.step = Step::proof;
    atProof.startedAt = clock->now();
    saveState(atProof);
    make();
    // With a panel showing, a count of zero closes means it was left alone, not that there was
    // nothing to close.
    panelShown = true;
    events.clear();
    model->advance(Step::mail);
    EXPECT_EQ(eventNames(), Strings{"onboarding_step"});
    EXPECT_EQ(events[0].properties, (PropertyValue::Dictionary{{"step", "mail"}}));
    EXPECT_EQ(storedState().step, Step::proof);
    EXPECT_FALSE(model->proofStartedAt()) << "the proof step is not entered";
    EXPECT_EQ(panelCloses, 0);
}

// The skipped flag picks the event name, and the event carries the step the user left from. The
// state is then stored as done with a completion date, so the same call both reports the old step
// and replaces it.
TEST_F(OnboardingModelTest, FinishReportsHowTheFlowWasLeft) {
    struct Case {
        const char* name;
        bool skipped;
        Step at;
        std::string event;
    };
    const std::vector<Case> cases = {
        {"skipped at welcome", true, Step::welcome, "onboarding_skipped"},
        {"later at mail", false, Step::mail, "onboarding_finished_later"},
    };
    for (const auto& c : cases) {
        OnboardingState state;
        state.step = c.at;
        saveState(state);
        make();
        model->startPolling();
        panelShown = true;
        events.clear();
        // Moves the clock after the model is built, so the completion date has to be taken when
        // finish() runs and not at creation.
        wait(3);
        model->finish(c.skipped);
        // An assertion rather than an expectation, since events[0] is read next; the exact list
        // also rules out an additional onboarding_completed.
        ASSERT_EQ(eventNames(), Strings{c.event}) << c.name << ": no completion on this path";
        EXPECT_EQ(events[0].properties,
                  (PropertyValue::Dictionary{{"step", OnboardingState::rawValue(c.at)},
                                             {"mail_connected", false},
                                             {"proof_worked", false}}))
            << c.name;
        EXPECT_FALSE(model->isActive());
        EXPECT_FALSE(model->isPolling());
        EXPECT_FALSE(panelShown);
        EXPECT_EQ(storedState().step, Step::done);
        EXPECT_EQ(storedState().completedAt, clock->now());
    }
}

// Goes back to done through the mail step, since a model built from a finished state starts
// inactive. Leaving from done has nothing to report, but polling, the panel and the active flag
// must still be cleared.
TEST_F(OnboardingModelTest, FinishingACompletedFlowAtDoneSendsNothingButStillCloses) {
    OnboardingState state = completedState();
    saveState(state);
    make();
    model->reopenMailStep();
    model->advance(Step::done);
    model->startPolling();
    panelShown = true;
    events.clear();
    model->finish(false);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(model->isPolling());
    EXPECT_FALSE(panelShown);
    EXPECT_FALSE(model->isActive());
    // The stored date is 50 seconds before the present clock time, so a fresh stamp would fail
    // this comparison.
    EXPECT_EQ(storedState().completedAt, state.completedAt);
}

// Storage and model differ on purpose in this case: storage says done, while the model still holds
// the default state. The later steps show the effect, as reopening saves the model's own state,
// without dates, over the stored one.
TEST_F(OnboardingModelTest, AUserStoredAsDoneSilentlyKeepsTheLoadedStateInTheModel) {
    setUpWithoutOnboarding();
    make();
    EXPECT_FALSE(model->isActive());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(storedState().step, Step::done) << "stored as done";
    EXPECT_EQ(model->state(), OnboardingState{}) << "the model keeps what it loaded";

    // Separates the time of creation from the time of finishing, so the stamps checked at the end
    // can come from finish() alone.
    wait(60);
    model->reopenMailStep();
    OnboardingState reopened = storedState();
    EXPECT_EQ(reopened.step, Step::mail);
    EXPECT_FALSE(reopened.startedAt);
    EXPECT_FALSE(reopened.completedAt);

    events.clear();
    model->finish(false);
    // Finishing from the mail step counts as "later". Neither date was set, so both are filled
    // with the same present time.
    EXPECT_EQ(eventNames(), Strings{"onboarding_finished_later"});
    EXPECT_EQ(storedState().startedAt, clock->now());
    EXPECT_EQ(storedState().completedAt, clock->now());
}

// Going back does move the stored step, unlike advance() with an earlier target, and marks the
// event with "back". The start date and the ticked languages survive, so the user can go forward
// again without choosing anew.
TEST_F(OnboardingModelTest, BackToWelcomeSavesAndReportsOnly) {
    make();
    model->advance(Step::languages);
    model->toggle("es");
    events.clear();
    model->backToWelcome();
    EXPECT_EQ(model->step(), Step::welcome);
    EXPECT_EQ(storedState().step, Step::welcome);
    EXPECT_TRUE(storedState().startedAt);
    EXPECT_EQ(model->selected(), Strings{"es"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties,
              (PropertyValue::Dictionary{{"step", "welcome"}, {"back", true}}));
}

// The order of the result is selected codes, suggestions, the common list, then extras, each code
// once and filtered by what reaches the base. For base "en" with "ca", "sv" and "de" selected,
// "de" drops out, "es", "fr", "it" and "pt" follow, and of the extras "hu", "da" and "gl" only
// "gl" remains. For "pt-BR" the plain "pt" is treated as the base and left out.
TEST_F(OnboardingModelTest, CandidateCodes) {
    make();
    struct Case {
        const char* name;
        std::string base;
        Strings selected;
        Strings suggested;
        Strings extra;
        Strings expected;
    };
    // Of the default detection languages, only those that reach the base are tiles: into
    // English and into Spanish, German, Dutch, Russian, Japanese and the others are not.
    const std::vector<Case> cases = {
        {"the base is never offered", "en", {}, {}, {}, {"es", "fr", "it", "pt"}},
        {"the base is never offered, Spanish", "es", {}, {}, {}, {"en", "fr", "it", "pt"}},
        {"selected first, once", "en", {"pt"}, {"pt"}, {}, {"pt", "es", "fr", "it"}},
        {"what cannot reach the base is never offered, even selected",
         "en",
         {"ca", "sv", "de"},
         {},
         {"hu", "da", "gl"},
         {"ca", "sv", "es", "fr", "it", "pt", "gl"}},
        {"what cannot reach Spanish is never offered, even selected",
         "es",
         {"ca", "sv", "de"},
         {},
         {"bg", "br"},
         {"ca", "en", "fr", "it", "pt", "br"}},
        {"suggestions before the common list",
         "es",
         {},
         {"no", "gl", "sv"},
         {},
         {"gl", "en", "fr", "it", "pt"}},
        {"a base with a region", "pt-BR", {}, {}, {}, {"en", "es", "fr", "it"}},
    };
    for (const auto& c : cases) {
        // A new model for each case, because selections and extras live in the model and would
        // carry over.
        model = std::make_unique<OnboardingModel>(services());
        for (const auto& code : c.selected) model->toggle(code);
        for (const auto& code : c.extra) model->addExtra(code);
        // addExtra also selects: put the selection back as the case says.
        for (const auto& code : c.extra) model->toggle(code);
        // Set after the model is built, so candidateCodes() has to look the preferences up when it
        // is called.
        system->preferred = c.suggested;
        EXPECT_EQ(model->candidateCodes(c.base), c.expected) << c.name;
    }
}

// The third call removes "es" and the fourth appends it, which leaves "fr", "es" instead of the
// first order.
TEST_F(OnboardingModelTest, ToggleMovesAReselectedCodeToTheEnd) {
    make();
    model->toggle("es");
    model->toggle("fr");
    model->toggle("es");
    model->toggle("es");
    EXPECT_EQ(model->selected(), (Strings{"fr", "es"}));
    // The mode is kept apart from the selection: unticking "fr" leaves its on-request mark in
    // place for when it is ticked again.
    model->setWhenAsked("fr", true);
    model->toggle("fr");
    EXPECT_EQ(model->whenAsked(), std::set<std::string>{"fr"}) << "toggle leaves modes alone";
}

// The second call must do nothing. If addExtra() merely toggled, the repeated "sv" would be
// unselected again.
TEST_F(OnboardingModelTest, AddExtraSelectsOnceAndFollowsItsDownload) {
    make();
    // Preparing first gives the downloads their target language, "en", under which the added code
    // is then followed.
    model->prepare(settings());
    settle();
    model->addExtra("sv");
    model->addExtra("sv");
    settle();
    EXPECT_EQ(model->extraChoices(), Strings{"sv"});
    EXPECT_EQ(model->selected(), Strings{"sv"});
    EXPECT_TRUE(model->downloads().status("sv"));
    EXPECT_EQ(model->downloads().targetLanguage(), "en");
}

TEST_F(OnboardingModelTest, PreparePreselectsActiveLanguagesOrSuggestions) {
    // The region contributes "es". Of the preferred languages "en-GB" is the base and "de" does
    // not reach it, so "it" is the one left, and the selection becomes "es", "it".
    system->regionValue = "ES";
    system->preferred = {"en-GB", "de", "it"};
    make();
    model->prepare(settings());
    EXPECT_EQ(model->selected(), (Strings{"es", "it"}))
        << "no languages yet: the suggestions that reach the base";
    EXPECT_TRUE(model->whenAsked().empty());
    settle();
    EXPECT_EQ(model->downloads().codes(), model->candidateCodes("en"))
        << "every offered chip is followed";

    // Preparing again keeps the selection.
    model->toggle("it");
    model->prepare(settings());
    EXPECT_EQ(model->selected(), Strings{"es"});

    // A record with languages: those, with their on-request modes.
    model = std::make_unique<OnboardingModel>(services());
    TranslationSettings s = settings();
    s.detectLanguages = {"en", "it", "fr", "nl"};
    s.setMode(Mode::automatic, "it");
    s.setMode(Mode::onRequest, "fr");
    s.setMode(Mode::never, "nl");
    model->prepare(s);
    // Languages already active replace the suggestions, so "es" is absent. "fr" is on request and
    // therefore appears both here and in whenAsked(), while "it" appears here alone.
    EXPECT_EQ(model->selected(), (Strings{"it", "fr"}));
    EXPECT_EQ(model->whenAsked(), std::set<std::string>{"fr"});
}

// Ticks made for one base stay while another is chosen: the base itself and what cannot reach it
// are neither shown as chosen nor counted for download, and they come back with the base.
TEST_F(OnboardingModelTest, TicksFollowTheBaseAndComeBackWithIt) {
    make();
    model->toggle("es");
    model->toggle("ca");
    model->toggle("fr");
    TranslationSettings s = settings();
    s.baseLanguage = "en";
    model->prepare(s);
    settle();
    EXPECT_EQ(model->selected(), (Strings{"es", "ca", "fr"}));
    // No availability is set, so all three chosen packs still count as missing.
    EXPECT_EQ(model->pendingDownloads().size(), 3u);

    s.baseLanguage = "es";
    model->prepare(s);
    settle();
    EXPECT_EQ(model->selected(), (Strings{"ca", "fr"})) << "the base is never a choice";
    EXPECT_EQ(model->pendingDownloads(), (Strings{"ca", "fr"}));

    s.baseLanguage = "ru";
    model->prepare(s);
    settle();
    EXPECT_EQ(model->selected(), Strings{}) << "nothing chosen reaches Russian";
    EXPECT_EQ(model->pendingDownloads(), Strings{});

    // Returning to the first base brings back all three codes in their first order, which shows
    // that the filter applies on reading and erases no tick.
    s.baseLanguage = "en";
    model->prepare(s);
    settle();
    EXPECT_EQ(model->selected(), (Strings{"es", "ca", "fr"}));
}

// Follows one confirmation through everything it touches: the saved modes, the stored request
// list, the step, the events, the pack requests and the notification permission. "es" is installed
// and "fr" is not, so each effect on downloads must concern "fr" alone.
TEST_F(OnboardingModelTest, ConfirmSavesModesQuietlyAndRequestsWhatIsMissing) {
    TranslationSettings s = settings();
    s.detectLanguages = {"en", "de"};
    s.setMode(Mode::automatic, "de");
    saveSettings(s);
    // Has to be set before prepare(), which leads to the statuses checked below.
    availability = {{"es", Ready::installed}, {"fr", Ready::supported}};
    make();
    TranslationSettingsStore& settingsStore = makeStore();
    model->advance(Step::languages);
    model->toggle("es");
    model->toggle("fr");
    model->setWhenAsked("fr", true);
    model->prepare(settings());
    // The status of "es" must be known before confirming; otherwise it would still count as
    // missing and be requested too.
    settle();
    ASSERT_EQ(model->downloads().status("es"), LanguageDownloads::Status::ready);
    EXPECT_EQ(model->pendingDownloads(), Strings{"fr"});
    events.clear();

    model->confirmLanguages(settingsStore);
    settle();

    const TranslationSettings saved = settings();
    EXPECT_EQ(saved.mode("es"), Mode::automatic);
    EXPECT_EQ(saved.mode("fr"), Mode::onRequest);
    EXPECT_EQ(saved.mode("de"), Mode::automatic) << "languages not selected keep their modes";
    // The store records into its own list, separate from the model's events, so this checks the
    // store's tracking alone.
    EXPECT_TRUE(storeEvents.empty()) << "saved without tracking";
    EXPECT_EQ(storedState().requestedLanguages, (Strings{"es", "fr"}));
    EXPECT_EQ(model->step(), Step::mail);

    // A lower bound, because the download event joins the list as well. Later events are looked up
    // by name, so their order is left open.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].name, "onboarding_languages_chosen");
    // Both languages are counted, "fr" is the one on request and also the one to download, giving
    // 2, 1 and 1.
    EXPECT_EQ(events[0].properties,
              (PropertyValue::Dictionary{
                  {"languages", PropertyValue::Array{PropertyValue("es"), PropertyValue("fr")}},
                  {"count", 2},
                  {"when_asked", 1},
                  {"to_download", 1},
                  {"target", "en"},
                  {"notify", true}}));
    EXPECT_NE(lastEvent("onboarding_step"), nullptr);
    EXPECT_EQ(lastEvent("onboarding_step")->properties,
              (PropertyValue::Dictionary{{"step", "mail"}}));

    const auto& requests = model->downloads().requests();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests.contains("fr")) << "the missing pack is asked for";
    EXPECT_EQ(model->downloads().status("fr"), LanguageDownloads::Status::requested);
    const auto* started = lastEvent("language_download_started");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->properties.at("source"), PropertyValue("onboarding"));
    EXPECT_EQ(started->properties.at("retry"), PropertyValue(false));

    ASSERT_EQ(authorizationRequests.size(), 1u) << "something is pending: permission asked";
    // The request is held until the test answers it. Refusing here must turn the wish for
    // notifications off in the model.
    authorizationRequests[0](false);
    settle();
    EXPECT_FALSE(model->notifyWhenReady()) << "the answer is kept";
}

// Two conditions must hold together. The second case removes the pending pack and the third the
// wish, and each alone is enough to prevent the question.
TEST_F(OnboardingModelTest, PermissionIsAskedOnlyWhenNotificationsAreWantedAndSomethingIsPending) {
    struct Case {
        const char* name;
        Ready fr;
        bool notify;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"pending, wanted", Ready::supported, true, true},
        {"all ready", Ready::installed, true, false},
        {"not wanted", Ready::supported, false, false},
    };
    for (const auto& c : cases) {
        availability = {{"fr", c.fr}};
        // The list belongs to the fixture and outlives a pass, so a request from the first case
        // would be counted in the second.
        authorizationRequests.clear();
        make();
        TranslationSettingsStore& settingsStore = makeStore();
        model->toggle("fr");
        model->setNotifyWhenReady(c.notify);
        model->prepare(settings());
        settle();
        model->confirmLanguages(settingsStore);
        settle();
        EXPECT_EQ(authorizationRequests.size(), c.asked ? 1u : 0u) << c.name;
    }
}

// A settings file the store cannot read (a folder in its place, as a file the system refuses;
// or one that holds no settings) refuses the languages: nothing is recorded, asked for or
// reported as chosen, and the step stays, its choices as the user left them.
TEST_F(OnboardingModelTest, LanguagesTheStoreRefusesAreNotTakenAsChosen) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "refused by the system");
        availability = {{"fr", Ready::supported}};
        make();
        model->advance(Step::languages);
        // The path must be free before it is replaced: an existing file would stand in the way of
        // the folder.
        std::filesystem::remove_all(shared->path());
        if (damaged) {
            // A single opening brace is not complete JSON, so the file exists and can be opened
            // but not parsed.
            std::ofstream(shared->path()) << "{";
        } else {
            std::filesystem::create_directory(shared->path());
        }
        // Built after the path is spoiled, so the store meets the bad file from the start.
        TranslationSettingsStore& settingsStore = makeStore();
        model->toggle("fr");
        model->prepare(settingsStore.settings());
        settle();
        events.clear();
        authorizationRequests.clear();

        const ::tolvane::Status saved = model->confirmLanguages(settingsStore);
        settle();
        EXPECT_FALSE(saved.ok());
        // The caller gets the store's own file status back, so the reason for the refusal is
        // passed on unchanged.
        EXPECT_EQ(saved, settingsStore.settingsFileStatus());
        EXPECT_EQ(model->step(), Step::languages);
        EXPECT_EQ(storedState().step, Step::languages);
        EXPECT_EQ(storedState().requestedLanguages, Strings{});
        EXPECT_EQ(model->selected(), Strings{"fr"});
        EXPECT_TRUE(model->downloads().inProgress().empty());
        EXPECT_EQ(lastEvent("onboarding_languages_chosen"), nullptr);
        EXPECT_TRUE(authorizationRequests.empty());

        // Clears the folder or damaged file so that the next pass builds its model without it.
        std::filesystem::remove_all(shared->path());
    }
}

// An empty choice is a valid answer: the event is still sent with a count of 0 and the flow moves
// on. Nothing is pending, so no permission is asked for.
TEST_F(OnboardingModelTest, ConfirmingNothingStillMovesToMail) {
    make();
    TranslationSettingsStore& settingsStore = makeStore();
    const TranslationSettings before = settings();
    model->confirmLanguages(settingsStore);
    settle();
    EXPECT_EQ(settings().activeLanguages(), before.activeLanguages());
    EXPECT_EQ(storedState().requestedLanguages, Strings{});
    ASSERT_NE(lastEvent("onboarding_languages_chosen"), nullptr);
    EXPECT_EQ(lastEvent("onboarding_languages_chosen")->properties.at("count"), PropertyValue(0));
    EXPECT_EQ(model->step(), Step::mail);
    EXPECT_TRUE(authorizationRequests.empty());
}

TEST_F(OnboardingModelTest, APackThatBecomesReadyIsAnnouncedWhenWanted) {
    make();
    // Tracking sets the target, which the announcement needs: "fr>en" joins the finished language
    // and "en". The test calls onReady itself in place of a finished download, and the second
    // call, made with notifications off, must add nothing.
    model->downloads().track({"fr"}, "en");
    model->downloads().onReady("fr");
    model->setNotifyWhenReady(false);
    model->downloads().onReady("es");
    EXPECT_EQ(notified, Strings{"fr>en"});
}

}  // namespace
}  // namespace tolvane

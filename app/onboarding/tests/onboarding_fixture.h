/*
 * Runs a real OnboardingModel whose outside services are callbacks into this fixture. A test
 * writes settings, status or progress first, then calls make(), which builds the model and lets
 * its queued work finish. After that it moves time with wait(), changes fields such as
 * mailRunning, which the callbacks read when called, and inspects what was recorded. The callbacks
 * capture the fixture, so the model and the store must go before its fields do.
 */
#pragma once

// An OnboardingModel on fake time in a temporary home: its stored progress, the shared settings
// and status records are files the test writes; the mail client, the panel, the sample opener,
// the notifications and the language-pack answers are recorded and answered by the test.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/onboarding/onboarding_model.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane::test_support {

// Answers with whatever the test put in its fields; left alone, it reports no region, no preferred
// languages and no keyboards.
class FakeSuggestionSystem : public LanguageSuggestions::System {
  public:
    std::optional<std::string> regionValue;
    std::vector<std::string> preferred;
    std::vector<std::string> keyboards;

    std::optional<std::string> region() const override { return regionValue; }
    std::vector<std::string> preferredLanguages() const override { return preferred; }
    std::vector<std::string> keyboardLanguages() const override { return keyboards; }
    // Only the regions listed have a likely language: "und-FR" gives "fr-Latn-FR", while "und-ZZ"
    // gives nothing. A test that needs a language from another region has to add it here.
    std::optional<std::string> maximalIdentifier(const std::string& identifier) const override {
        static const std::map<std::string, std::string> table = {
            {"und-ES", "es-Latn-ES"}, {"und-DE", "de-Latn-DE"}, {"und-NO", "nb-Latn-NO"},
            {"und-US", "en-Latn-US"}, {"und-CZ", "cs-Latn-CZ"}, {"und-FR", "fr-Latn-FR"}};
        auto it = table.find(identifier);
        if (it == table.end()) return std::nullopt;
        return it->second;
    }
};

struct RecordedEvent {
    std::string name;
    PropertyValue::Dictionary properties;
};

class OnboardingFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureOffscreenApplication();
        // The main queue and the extension status outlive a single test, so what an earlier one
        // left behind is run or reset before this one starts.
        MainQueue::drain();
        ExtensionStatus::resetProcessStateForTesting();
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        settings.detectLanguages = {"en"};
        // Written before a model exists, so each test starts from English as the base unless it
        // saves something else before make().
        saveSettings(settings);
    }
    // Destroys the model and the store while the fields their callbacks write to still exist, then
    // runs what they left on the queue.
    void TearDown() override {
        model.reset();
        store.reset();
        MainQueue::drain();
    }

    void saveSettings(const TranslationSettings& settings) {
        TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
    }
    TranslationSettings settings() const { return TranslationSettings::load(*shared); }
    // Stores the status as the bytes of its JSON under the key the extension status is read from.
    // A failed ASSERT_TRUE ends only this helper; the test itself goes on.
    void saveStatus(const ExtensionStatus& status) {
        auto json = status.toJSON();
        ASSERT_TRUE(json);
        shared->set(ExtensionStatus::defaultsKey, PropertyValue(Data(json->begin(), json->end())));
    }
    void saveState(const OnboardingState& state) { ASSERT_TRUE(state.save(*defaults)); }
    OnboardingState storedState() const { return OnboardingState::load(*defaults); }

    OnboardingModel::Services services() {
        OnboardingModel::Services s;
        s.clock = clock;
        s.defaults = defaults;
        s.shared = shared;
        s.track = [this](const std::string& name, const PropertyValue::Dictionary& properties) {
            events.push_back({name, properties});
        };
        // Records the question as "source>target", such as "fr>en". The answer is looked up by the
        // source alone, and a language without an entry counts as supported.
        s.checkAvailability = [this](const std::string& source, const std::string& target,
                                     LanguageDownloads::AvailabilityAnswer answer) {
            asked.push_back(source + ">" + target);
            auto it = availability.find(source);
            const auto status =
                it == availability.end() ? LanguageAvailability::Status::supported : it->second;
            // The answer arrives on a later drain, never inside the call. The status was copied
            // when the question came, so changing `availability` afterwards affects only later
            // questions.
            MainQueue::queue()->async([answer, status] { answer(status); });
        };
        s.suggestionSystem = system;
        s.isMailRunning = [this] {
            ++mailChecks;
            return mailRunning;
        };
        s.openMailApplication = [this] { ++mailOpens; };
        // The callback is kept unanswered, so a test can look at the state during the restart and
        // then finish it with restarts[0](true) or restarts[0](false).
        s.restartMail = [this](std::function<void(bool)> done) { restarts.push_back(done); };
        s.openSample = [this](const std::string& code, std::function<void(bool)> done) {
            sampleOpens.push_back({code, std::move(done)});
        };
        s.observeMailActivation = [this](std::function<void()> activated) {
            ++activationRegistrations;
            mailActivated = std::move(activated);
            // The function returned is the model's way to end the registration. It empties
            // mailActivated, so a test can see whether anyone is still listening.
            return std::function<void()>([this] {
                ++activationRemovals;
                mailActivated = nullptr;
            });
        };
        s.mainWindow = [this] { return mainWindowValue; };
        // panelShown is the present state, which isShown answers from and a test may set directly;
        // panelShows keeps each call with its window.
        s.panel.show = [this](QWidget* window) {
            panelShown = true;
            panelShows.push_back(window);
        };
        s.panel.isShown = [this] { return panelShown; };
        s.panel.close = [this] {
            panelShown = false;
            ++panelCloses;
        };
        s.requestNotificationAuthorization = [this](std::function<void(bool)> done) {
            authorizationRequests.push_back(std::move(done));
        };
        s.notifyReady = [this](const std::string& code, const std::string& target) {
            notified.push_back(code + ">" + target);
        };
        return s;
    }

    // May be called again in one test: the new model is built from the same files before the old
    // one is destroyed, so saved progress carries over.
    OnboardingModel& make() {
        model = std::make_unique<OnboardingModel>(services());
        settle();
        return *model;
    }
    // Builds a store on the same shared settings as the model. Its events go to storeEvents, so
    // counts of `events` stay the model's own, and its availability question is answered at once
    // with an empty map.
    TranslationSettingsStore& makeStore() {
        TranslationSettingsStore::Services s;
        s.clock = clock;
        s.readStorage = false;
        s.track = [this](const std::string& name, const PropertyValue::Dictionary& properties) {
            storeEvents.push_back({name, properties});
        };
        s.askAvailability = [](TranslationSettingsStore::PairMap, bool,
                               std::function<void(TranslationSettingsStore::StatusMap)> answer) {
            answer({});
        };
        store = std::make_unique<TranslationSettingsStore>(shared, s);
        settle();
        return *store;
    }
    void settle() {
        // Work that runs may queue more, so draining repeats until a round runs nothing. The limit
        // of 20 ends the loop if work keeps queuing itself.
        for (int i = 0; i < 20 && MainQueue::drain() > 0; ++i) {
        }
    }
    // Moves fake time on and lets what fell due run.
    void wait(double seconds) {
        clock->advance(seconds);
        settle();
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.name);
        return names;
    }
    // Searches from the end, so the latest event of that name is found, or null if there is none.
    // The pointer goes into `events` and may dangle once another event is recorded.
    const RecordedEvent* lastEvent(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }

    // Must stay ahead of `defaults` and `shared`, whose paths are taken from it; it is also
    // destroyed after them.
    TemporaryHome home;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::atPath(home.root() / "app.json");
    std::shared_ptr<UserDefaults> shared = UserDefaults::atPath(home.root() / "shared.json");
    std::shared_ptr<FakeSuggestionSystem> system = std::make_shared<FakeSuggestionSystem>();
    std::map<std::string, LanguageAvailability::Status> availability;

    std::vector<RecordedEvent> events;
    std::vector<RecordedEvent> storeEvents;
    std::vector<std::string> asked;
    bool mailRunning = false;
    int mailChecks = 0;  // one per refresh
    int mailOpens = 0;
    std::vector<std::function<void(bool)>> restarts;
    std::vector<std::pair<std::string, std::function<void(bool)>>> sampleOpens;
    int activationRegistrations = 0;
    int activationRemovals = 0;
    std::function<void()> mailActivated;
    QWidget* mainWindowValue = nullptr;
    bool panelShown = false;
    std::vector<QWidget*> panelShows;
    int panelCloses = 0;
    std::vector<std::function<void(bool)>> authorizationRequests;
    std::vector<std::string> notified;

    std::unique_ptr<TranslationSettingsStore> store;
    std::unique_ptr<OnboardingModel> model;
};

}  // namespace tolvane::test_support

/*
 * Builds the pictures of the first-run steps and of the setup panel by putting the real views over
 * a flow whose answers are fixed. Each builder allocates a Fixture, which holds the settings
 * record, the store over it and the FixedFlow, then sets the step and the other shown values on
 * that flow before it constructs the view. The views are handed parts of the Fixture, so it has to
 * outlive them, and the view's destroyed signal is what deletes it. The list at the end holds only
 * functions, so nothing is built until a caller runs an entry.
 */
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/onboarding/mail_setup_views.h"
#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_view.h"
#include "app/screenshots/screenshot.h"
#include "app/settings/language_downloads.h"
#include "app/settings/translation_settings_store.h"
#include "platform/foundation/app_group_container.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

// The languages the pictures offer: those the route table brings into English, as this computer
// offers them, at most nine (the step scrolls the rest). Spanish is installed and French
// downloading; both reach English through Spanish's pair. The two languages the pictures choose
// come first, as the suggestions put them.
std::vector<std::string> offeredIntoEnglish() {
    // The two named codes count towards the nine, so at most seven more come from the table. With
    // a shorter table the list is simply shorter.
    return languagesIntoEnglish({"es", "fr"}, 9);
}

// The flow as a user sees it at one moment: fixed values, actions that change nothing. The
// downloads are a real tracker whose availability answers are fixed: Spanish installed, French
// downloading.
class FixedFlow final : public OnboardingFlow {
  public:
    // The order matters here: the languages are tracked and refreshed first, and only then is
    // French requested and its request reported as returned.
    FixedFlow() {
        LanguageDownloads::Services services;
        services.clock = Clock::shared();
        // Answers before it returns, so the tracker needs no event loop to hear it. Every source
        // but Spanish gets "supported", French and the unchosen languages alike.
        services.checkAvailability = [](const std::string& source, const std::string&,
                                        LanguageDownloads::AvailabilityAnswer answer) {
            answer(source == "es" ? LanguageAvailability::Status::installed
                                  : LanguageAvailability::Status::supported);
        };
        downloads_ = std::make_unique<LanguageDownloads>(std::move(services));
        downloads_->track(offeredIntoEnglish(), "en");
        downloads_->refresh();
        downloads_->request({"fr"}, onboardingDownloadOrigin);
        auto request = downloads_->requests().find("fr");
        // The lookup may find no entry for French, and then there is nothing to report as
        // returned; the test keeps the end iterator from being dereferenced.
        if (request != downloads_->requests().end()) {
            downloads_->requestReturned(request->second, std::nullopt);
        }
    }

    // The builders write these public values before the view exists, and the getters below hand
    // them out unchanged. What a builder leaves alone keeps its default, such as no worked
    // language.
    OnboardingState stateValue;
    MailSetupContent::Watch watch;
    bool workedValue = false;
    std::optional<std::string> workedLanguageValue;

    const OnboardingState& state() const override { return stateValue; }
    LanguageDownloads& downloads() override { return *downloads_; }
    void advance(Step) override {}
    void finish(bool) override {}
    void backToWelcome() override {}
    std::vector<std::string> suggestions(const std::string&) const override { return {"es"}; }
    void prepare(const TranslationSettings&) override {}
    // Ignores the language it is asked about and gives the same list the constructor tracks, so
    // each candidate is one the tracker knows.
    std::vector<std::string> candidateCodes(const std::string&) const override {
        return offeredIntoEnglish();
    }
    // These fixed answers have to agree with one another and with the settings Fixture saves:
    // Spanish is automatic, installed and ready as a sample, while French is translated when asked
    // and still pending. A change to one of them needs the same change in the others.
    std::vector<std::string> selected() const override { return {"es", "fr"}; }
    std::set<std::string> whenAsked() const override { return {"fr"}; }
    void setWhenAsked(const std::string&, bool) override {}
    bool notifyWhenReady() const override { return true; }
    void setNotifyWhenReady(bool) override {}
    void toggle(const std::string&) override {}
    void addExtra(const std::string&) override {}
    std::vector<std::string> pendingDownloads() const override { return {"fr"}; }
    // Leaves the store untouched and reports a default Status at once, within the call. An empty
    // callback is allowed.
    void confirmLanguages(TranslationSettingsStore&,
                          std::function<void(const ::tolvane::Status&)> done) override {
        if (done) done(::tolvane::Status());
    }
    MailSetupContent::Watch mailWatch() const override { return watch; }
    void startPolling() override {}
    void openMail() override {}
    void restartMail() override {}
    bool worked() const override { return workedValue; }
    std::optional<std::string> workedLanguage() const override { return workedLanguageValue; }
    std::optional<Date> sampleOpenedAt() const override { return std::nullopt; }
    bool sampleSlow() const override { return false; }
    std::optional<std::string> readySampleLanguage() const override { return "es"; }
    std::optional<std::string> pendingRequestedLanguage() const override { return "fr"; }
    void enterProof(Date) override {}
    void openSample(const std::string&) override {}

  private:
    // Filled in the constructor and never reset, so downloads() can dereference it without a test.
    std::unique_ptr<LanguageDownloads> downloads_;
};

// What one picture keeps alive: the shared record, the store and the flow.
struct Fixture {
    // Members are destroyed in reverse order: the flow goes first, then the store, and the record
    // it was created over last.
    std::shared_ptr<UserDefaults> shared;
    std::unique_ptr<TranslationSettingsStore> store;
    FixedFlow flow;

    Fixture() {
        // Every Fixture uses this same path, so each one saves its settings again, and does so
        // before the store is created over the record.
        shared = UserDefaults::atPath(UserPaths::dataHome() / "onboarding-shared.json");
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        settings.setMode(TranslationSettings::LanguageMode::automatic, "es");
        settings.setMode(TranslationSettings::LanguageMode::onRequest, "fr");
        TranslationSettings::save(settings, *shared);
        TranslationSettingsStore::Services services;
        services.clock = Clock::shared();
        services.readStorage = false;
        // Drops the question without calling the answer back, so the store gets no availability
        // result by this way.
        services.askAvailability = [](auto, bool, auto) {};
        store = std::make_unique<TranslationSettingsStore>(shared, std::move(services));
    }
};

// The main window showing the onboarding root view at one step.
QWidget* onboardingAt(OnboardingState::Step step,
                      const std::function<void(FixedFlow&)>& adjust = nullptr) {
    auto* fixture = new Fixture;
    fixture->flow.stateValue.step = step;
    // Compares the steps in their declared order: the languages step and those before it keep the
    // default requested languages, and later ones show Spanish and French as already requested.
    if (step > OnboardingState::Step::languages) {
        fixture->flow.stateValue.requestedLanguages = {"es", "fr"};
    }
    // Runs after the defaults above, so it can override them, and before the view is constructed,
    // so the view sees the final values from its start. Without an adjust function the test is
    // false.
    if (adjust) adjust(fixture->flow);
    OnboardingView::Services services;
    services.clock = Clock::shared();
    services.shared = fixture->shared;
    auto* view = new OnboardingView(fixture->flow, *fixture->store, services);
    // The signal is sent from a base class destructor, after OnboardingView's own destructor has
    // run, so that destructor can still use the flow and the store.
    QObject::connect(view, &QObject::destroyed, [fixture] { delete fixture; });
    return mainWindowShowing(view);
}

QWidget* setupPanel() {
    auto* fixture = new Fixture;
    fixture->flow.stateValue.step = OnboardingState::Step::mail;
    fixture->flow.stateValue.requestedLanguages = {"es", "fr"};
    // Fields not named here keep their defaults, so the connected flag is left as the Watch type
    // sets it.
    fixture->flow.watch = {.mailIsRunning = true, .hint = MailSetupContent::Hint::clickEmail};
    auto* panel = new MailPanelView(fixture->flow, fixture->flow.downloads(), nullptr);
    // The panel is returned without a main window around it, so it has to take its size from its
    // own contents.
    panel->adjustSize();
    QObject::connect(panel, &QObject::destroyed, [fixture] { delete fixture; });
    return panel;
}

}  // namespace

// Each call of an entry makes a new Fixture, so no flow is shared between pictures and the entries
// can be built in any order or singly.
std::vector<Screenshot> onboardingScreenshots() {
    using Step = OnboardingState::Step;
    return {
        {"onboarding-welcome.png", [] { return onboardingAt(Step::welcome); }},
        {"onboarding-languages.png", [] { return onboardingAt(Step::languages); }},
        {"onboarding-mail.png",
         [] {
             return onboardingAt(Step::mail, [](FixedFlow& flow) {
                 flow.watch = {.mailIsRunning = true, .hint = MailSetupContent::Hint::clickEmail};
             });
         }},
        {"onboarding-mail-connected.png",
         [] {
             return onboardingAt(Step::mail, [](FixedFlow& flow) {
                 flow.watch = {.mailIsRunning = true, .connected = true};
             });
         }},
        {"onboarding-proof.png",
         [] {
             return onboardingAt(Step::proof, [](FixedFlow& flow) {
                 // Sets one field and leaves the rest of the watch at its defaults. The worked
                 // flag and its language are set together, and the language is one of the two
                 // requested ones.
                 flow.watch.connected = true;
                 flow.workedValue = true;
                 flow.workedLanguageValue = "es";
             });
         }},
        {"onboarding-done.png", [] { return onboardingAt(Step::done); }},
        {"setup-panel.png", [] { return setupPanel(); }},
    };
}

}  // namespace tolvane

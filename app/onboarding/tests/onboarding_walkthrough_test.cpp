// The whole first run against the real mail client and the real extension: the application's
// screens, its model, its store and its stored progress, with fake language-pack answers and
// notifications. The mail client is the build tree's `tolvane-mail`, started offscreen in a
// temporary home; the extension it loads translates the Spanish sample with the installed pair.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/onboarding_view.h"
#include "app/onboarding/tests/onboarding_fixture.h"
#include "app/settings/translation_settings_store.h"
#include "app/setup/mail_link.h"
#include "app/setup/sample_emails.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/extension_status.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;
// The build defines this folder; both the mail client launch and the command that ticks the
// extension start from it.
const std::filesystem::path kApplications = TOLVANE_TEST_APPLICATIONS_DIR;

// Looks for Apertium's Spanish to English mode file. Without it the walkthrough stops with a skip
// at the proof step, after the earlier steps have been checked.
bool spanishPairInstalled() {
    return std::filesystem::exists("/usr/share/apertium/modes/spa-eng.mode");
}

// Separates what belongs to one run of the application (store, model, window and view, made by
// start() and dropped by quit()) from what outlives it (home, preferences, clock and mail client).
// Calling quit() and then start() therefore behaves like a relaunch that knows only what was
// stored.
class OnboardingWalkthroughTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before the application object is made, because Qt picks its platform plugin
        // at that moment. The command run through QProcess below inherits it too.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        test_support::ensureOffscreenApplication();
        std::filesystem::create_directories(home_.root() / "run");
        // The mode is set explicitly because create_directories leaves it to the umask; 0700
        // admits the owner alone.
        chmod((home_.root() / "run").c_str(), 0700);
        // State held for the process outlives a fixture, so it is cleared before this test opens
        // its own suite.
        ExtensionStatus::resetProcessStateForTesting();
        shared_ = TranslationSettings::sharedDefaults();
        defaults_ = UserDefaults::atPath(home_.configHome() / "tolvane" / "app.json");
        // Only English is detected at first, so finding French in the saved settings later can
        // only be the result of the confirmation.
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        settings.detectLanguages = {"en"};
        TranslationSettings::save(settings, *shared_);
        client_ = MailLink::makeMailClient(kApplications / "Tolvane.app");
        // With English as the base language, Spanish is the preferred language left to suggest.
        system_->preferred = {"en", "es"};
    }
    void TearDown() override {
        // The application goes first, so its model is no longer watching while the client is shut
        // down. The wait for the client's exit, at most 20 s, comes before home_ is destroyed,
        // since the client's mailbox lies inside it.
        quit();
        if (auto info = client_->info()) kill(static_cast<pid_t>(info->processIdentifier), SIGTERM);
        waitFor([&] { return !MailLink::isMailRunning(*client_); }, 20);
    }

    // Starts "the application": its store, its model and the onboarding view in a window.
    void start() {
        // The settings store does not read storage here, and its availability question is answered
        // at once with an empty result; the pack answers that matter to the walkthrough come from
        // the model's services below.
        TranslationSettingsStore::Services storeServices;
        storeServices.clock = clock_;
        storeServices.readStorage = false;
        storeServices.askAvailability = [](auto, bool, auto answer) { answer({}); };
        store_ = std::make_unique<TranslationSettingsStore>(shared_, std::move(storeServices));

        OnboardingModel::Services s;
        s.clock = clock_;
        s.defaults = defaults_;
        s.shared = shared_;
        s.track = [this](const std::string& name, const PropertyValue::Dictionary& properties) {
            events_.push_back({name, properties});
        };
        // The language packs: Spanish is installed, French is not.
        s.checkAvailability = [](const std::string& source, const std::string&,
                                 LanguageDownloads::AvailabilityAnswer answer) {
            const auto status = source == "es" ? LanguageAvailability::Status::installed
                                               : LanguageAvailability::Status::supported;
            // The answer is queued instead of given inside the call, so it arrives when settle()
            // drains the queue. Tests must therefore wait for anything that depends on it.
            MainQueue::queue()->async([answer, status] { answer(status); });
        };
        s.suggestionSystem = system_;
        // The callbacks below hold their own shares of the client and the clock. Those that
        // capture this instead rely on the fixture outliving the model, which quit() in TearDown
        // ensures.
        std::shared_ptr<MailLink::MailClient> client = client_;
        std::shared_ptr<Clock> clock = clock_;
        s.isMailRunning = [client] { return MailLink::isMailRunning(*client); };
        s.openMailApplication = [client] {
            // The check keeps a second press of the button from starting another client.
            if (!MailLink::isMailRunning(*client)) client->launch({});
        };
        s.openSample = [client, clock](const std::string& code, std::function<void(bool)> done) {
            auto folder = SampleEmails::privateFolder();
            // The && stops before *folder is read when no folder could be made, and done then
            // receives false. The answer is given before this callback returns.
            done(folder && SampleEmails::open(code, clock->now(), *folder, *client));
        };
        // Read at call time: window_ is still empty when the model is built and is filled a few
        // lines later.
        s.mainWindow = [this] { return window_.get(); };
        // The panel is only a flag, set by show, cleared by close and reported by isShown, so no
        // second window is needed.
        s.panel.show = [this](QWidget*) { panelShown_ = true; };
        s.panel.isShown = [this] { return panelShown_; };
        s.panel.close = [this] { panelShown_ = false; };
        s.requestNotificationAuthorization = [this](std::function<void(bool)> done) {
            // Permission is granted at once; the count lets the test prove that it was asked for
            // exactly once.
            ++authorizationRequests_;
            done(true);
        };
        s.notifyReady = [](const std::string&, const std::string&) {};
        model_ = std::make_unique<OnboardingModel>(std::move(s));

        window_ = std::make_unique<QWidget>();
        OnboardingView::Services viewServices;
        viewServices.clock = clock_;
        viewServices.shared = shared_;
        // The view takes references to the model and the store, so both must exist first. The
        // window is its parent and deletes it; view_ is a plain pointer that owns nothing.
        view_ = new OnboardingView(*model_, *store_, viewServices, window_.get());
        window_->resize(620, 640);
        window_->show();
        settle();
    }
    // Quits "the application" as a process end would: everything in memory goes.
    void quit() {
        // The window goes first because it takes the view with it, and the view refers to the
        // model and the store. Resetting an empty pointer does nothing, so TearDown may call this
        // again after a test has quit by itself.
        window_.reset();
        view_ = nullptr;
        model_.reset();
        store_.reset();
        settle();
    }

    void settle() {
        // Handling one event can queue another on either side, such as a main queue block that
        // posts a Qt event, so several rounds are run. Deferred deletions are sent by name because
        // processEvents() does not deliver them when no event loop is running.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
    }
    // Waits for another process: fake time moves with real time so that the model's 1 s watch
    // runs, and the extension's stamps (real time) compare with the model's.
    template <typename Condition>
    bool waitFor(Condition condition, int seconds) {
        // The deadline uses the steady clock, so a change of the system time cannot shorten or
        // stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            settle();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Matches the 50 ms sleep, so the model's 1 s watch comes due after about 20 passes.
            // Whatever this step releases is handled by settle() in the next pass, before the
            // condition is tested again.
            clock_->advance(0.05);
        }
        return false;
    }

    QWidget* screen() const { return view_ ? view_->currentScreen() : nullptr; }
    QPushButton* button(const char* name) const { return view_->findChild<QPushButton*>(name); }
    QString label(const char* name) const {
        auto* found = view_->findChild<QLabel*>(name);
        return found ? found->text() : QString();
    }
    void click(const char* name) {
        auto* found = button(name);
        ASSERT_NE(found, nullptr) << name;
        // Visibility is checked because click() also works on a hidden button, which a user could
        // not press. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(found->isVisible()) << name;
        found->click();
        settle();
    }
    const test_support::RecordedEvent* lastEvent(const std::string& name) const {
        // Searches from the newest event, since onboarding_step is recorded for several screens.
        // The pointer refers into events_ and is good only until another event is added or the
        // list is cleared.
        for (auto it = events_.rbegin(); it != events_.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    static PropertyValue property(const test_support::RecordedEvent* event, const char* key) {
        // A missing event or key gives an empty value, so the caller's comparison fails with a
        // message instead of reading through null.
        if (!event) return PropertyValue();
        auto it = event->properties.find(key);
        return it == event->properties.end() ? PropertyValue() : it->second;
    }
    // Loads from the preferences each time, so it shows what a relaunch would find and not what
    // the model holds in memory.
    OnboardingState stored() const { return OnboardingState::load(*defaults_); }

    // "Mail" → "Settings…" → "Extensions": ticks the extension as the settings window does.
    void tickExtensionInMail() {
        QProcess process;
        process.start(
            QString::fromStdString((kApplications / "Mail.app" / "tolvane-mail").string()),
            {"enable-extension", "Tolvane.app/TolvaneExtension.appex"});
        // Also false when the program could not be started, not only when it takes longer than 20
        // s.
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // Clicks an e-mail of the mail client's mailbox (shows it, so the extension is asked).
    void clickAnEmailInMail() {
        const auto mailbox = home_.dataHome() / "tolvane-mail" / "Mailbox";
        std::string message;
        // The iterator throws if the folder is missing, so this is called once the client is
        // running. Directory order is unspecified, which does not matter: whichever message comes
        // first will do.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mailbox)) {
            if (entry.is_regular_file()) {
                message = entry.path().string();
                break;
            }
        }
        ASSERT_FALSE(message.empty());
        ASSERT_TRUE(client_->open({message}));
    }

    // Declared first so that it is destroyed last, after the members that use files inside it.
    test_support::TemporaryHome home_;
    // Starts at the real time because the extension, a separate process, stamps with real time and
    // the model compares those stamps with this clock.
    std::shared_ptr<FakeClock> clock_ =
        std::make_shared<FakeClock>(Clock::makeReal()->now(), MonotonicTime(1'000'000'000'000));
    std::shared_ptr<UserDefaults> shared_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<MailLink::MailClient> client_;
    std::shared_ptr<test_support::FakeSuggestionSystem> system_ =
        std::make_shared<test_support::FakeSuggestionSystem>();
    std::vector<test_support::RecordedEvent> events_;
    bool panelShown_ = false;
    int authorizationRequests_ = 0;

    std::unique_ptr<TranslationSettingsStore> store_;
    std::unique_ptr<OnboardingModel> model_;
    std::unique_ptr<QWidget> window_;
    OnboardingView* view_ = nullptr;
};

TEST_F(OnboardingWalkthroughTest, FromWelcomeToDoneWithTheRealMailClientAndExtension) {
    start();
    ASSERT_TRUE(model_->isActive());
    ASSERT_EQ(screen()->objectName(), "welcomeScreen");
    EXPECT_EQ(property(lastEvent("onboarding_step"), "step"),
              PropertyValue(std::string("welcome")));

    // Welcome → languages.
    click("setUpButton");
    ASSERT_EQ(screen()->objectName(), "languagesScreen");
    EXPECT_EQ(stored().step, Step::languages);
    EXPECT_TRUE(stored().startedAt.has_value());
    EXPECT_EQ(property(lastEvent("onboarding_step"), "step"),
              PropertyValue(std::string("languages")));

    // Pick Spanish (suggested, so already picked) and French, French only when asked.
    ASSERT_TRUE(waitFor([&] { return button("languageChip-fr") != nullptr; }, 5));
    // If the suggestions led to another selection, it is switched off and Spanish picked by hand,
    // so the order es, fr holds for the comparisons below.
    if (model_->selected() != std::vector<std::string>{"es"}) {
        for (const auto& code : model_->selected()) model_->toggle(code);
        click("languageChip-es");
    }
    click("languageChip-fr");
    ASSERT_EQ(model_->selected(), (std::vector<std::string>{"es", "fr"}));
    auto* frRow = view_->findChild<QWidget*>("languageModeRow-fr");
    ASSERT_NE(frRow, nullptr);
    // The button is looked up inside the French row so that the mode of French is the one changed.
    frRow->findChild<QPushButton*>("modeWhenAsked")->click();
    settle();
    const auto before = TranslationSettings::load(*shared_).detectLanguages;
    EXPECT_EQ(std::find(before.begin(), before.end(), "fr"), before.end())
        << "nothing is saved before the confirmation";
    // Of the two languages Spanish is installed and French merely supported, which gives the 1 in
    // the text. The text settles only after the queued availability answers arrive, hence the
    // wait.
    ASSERT_TRUE(waitFor(
        [&] { return button("languagesContinueButton")->text() == "Download 1 and Continue"; }, 5));
    click("languagesContinueButton");

    // Languages → mail: the modes saved, the languages stored, the download requested.
    ASSERT_EQ(screen()->objectName(), "mailScreen");
    // Spanish kept the mode it was picked with, while French carries the choice made in its row.
    const auto settings = TranslationSettings::load(*shared_);
    EXPECT_EQ(settings.mode("es"), TranslationSettings::LanguageMode::automatic);
    EXPECT_EQ(settings.mode("fr"), TranslationSettings::LanguageMode::onRequest);
    EXPECT_EQ(stored().step, Step::mail);
    EXPECT_EQ(stored().requestedLanguages, (std::vector<std::string>{"es", "fr"}));
    const auto* chosen = lastEvent("onboarding_languages_chosen");
    EXPECT_EQ(property(chosen, "count"), PropertyValue(int64_t(2)));
    EXPECT_EQ(property(chosen, "when_asked"), PropertyValue(int64_t(1)));
    EXPECT_EQ(property(chosen, "to_download"), PropertyValue(int64_t(1)));
    EXPECT_EQ(authorizationRequests_, 1);
    EXPECT_TRUE(view_->findChild<QWidget*>("downloadStrip")->isVisible());
    EXPECT_EQ(model_->downloads().status("fr"), LanguageDownloads::Status::requested);

    // Quitting at the mail step and starting again resumes there.
    quit();
    // Drops the first run's events, so the step event checked next must come from the second run.
    events_.clear();
    start();
    ASSERT_TRUE(model_->isActive());
    ASSERT_EQ(screen()->objectName(), "mailScreen");
    EXPECT_EQ(property(lastEvent("onboarding_step"), "step"), PropertyValue(std::string("mail")));
    EXPECT_EQ(property(lastEvent("onboarding_step"), "resumed"), PropertyValue(true));
    // The first model is gone, so the strip can only return from what was stored.
    EXPECT_TRUE(view_->findChild<QWidget*>("downloadStrip")->isVisible());

    // Open Mail, switch the extension on in its settings, click an e-mail: connected.
    EXPECT_EQ(button("mailScreenMainButton")->text(), "Open Mail");
    // Runs before the client is launched, so the extension is already switched on when the client
    // starts.
    tickExtensionInMail();
    click("mailScreenMainButton");
    ASSERT_TRUE(waitFor([&] { return MailLink::isMailRunning(*client_); }, 20));
    EXPECT_TRUE(panelShown_) << "the steps are shown beside the mail client";
    // The process running and the model knowing it are separate facts: the model learns of it
    // through its own watch, which moves with the fake clock.
    ASSERT_TRUE(waitFor([&] { return model_->mailIsRunning(); }, 5));
    clickAnEmailInMail();
    // Starting the client is not enough; the connection is awaited after an e-mail is shown,
    // because that is when the extension is asked.
    ASSERT_TRUE(waitFor([&] { return model_->connected(); }, 30));
    EXPECT_NE(lastEvent("onboarding_mail_connected"), nullptr);
    EXPECT_EQ(label("mailScreenTitle"), "Tolvane is on in Mail");
    EXPECT_EQ(button("mailScreenMainButton")->text(), "Continue");

    // Mail → proof: the sample opened in the mail client and translated by the extension.
    click("mailScreenMainButton");
    ASSERT_EQ(screen()->objectName(), "proofScreen");
    EXPECT_EQ(stored().step, Step::proof);
    // Placed here because the steps above need no translation. A skip ends the test body, but
    // TearDown still runs and stops the client.
    if (!spanishPairInstalled()) GTEST_SKIP() << "the Spanish pair (apertium-eng-spa) is missing";
    // The button offers the sample only once a language is known to be ready, which again depends
    // on a queued answer.
    ASSERT_TRUE(waitFor(
        [&] { return button("proofScreenMainButton")->text() == "Open Sample Email"; }, 10));
    click("proofScreenMainButton");
    // The longest wait of the test: the client has to open the sample, the extension translate it
    // and the model notice the report.
    ASSERT_TRUE(waitFor([&] { return model_->worked(); }, 60))
        << "the extension never reported the sample's translation";
    EXPECT_EQ(label("proofScreenTitle"), "It works");
    EXPECT_EQ(model_->workedLanguage(), std::optional<std::string>("es"));
    EXPECT_EQ(property(lastEvent("onboarding_proof_worked"), "sample"), PropertyValue(true));

    // Proof → done → the settings window.
    click("proofScreenMainButton");
    ASSERT_EQ(screen()->objectName(), "doneScreen");
    EXPECT_EQ(stored().step, Step::done);
    // Completion is stored on reaching the last screen, so quitting there without pressing the
    // final button still counts as done.
    EXPECT_TRUE(stored().completedAt.has_value());
    const auto* completed = lastEvent("onboarding_completed");
    EXPECT_EQ(property(completed, "proof_worked"), PropertyValue(true));
    EXPECT_EQ(property(completed, "mail_connected"), PropertyValue(true));
    click("startUsingTolvaneButton");
    EXPECT_FALSE(model_->isActive());
}

}  // namespace
}  // namespace tolvane

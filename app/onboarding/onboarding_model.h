#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/onboarding/language_suggestions.h"
#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_state.h"
#include "app/settings/language_downloads.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/published.h"
#include "platform/foundation/user_defaults.h"
#include "shared/extension_status.h"
#include "shared/translation_settings.h"

class QWidget;

namespace tolvane {

class TranslationSettingsStore;

// The first-run flow: welcome, languages, mail, proof, done. It decides at creation whether the
// flow is shown instead of the settings window, moves through the steps (saving the progress and
// reporting each step), offers and confirms the languages, watches the mail client until the
// extension reports from inside it, and proves with the sample message that translation works.
//
// It is the flow the onboarding screens read and call. Main queue only. Every published value
// changes only when it differs, and each change emits changed(); isActiveChanged() follows
// `isActive` alone.
class OnboardingModel final : public OnboardingFlow, public Published<OnboardingModel> {
    Q_OBJECT

  public:
    using Step = OnboardingState::Step;
    enum class MailHint { none, clickEmail, restartMail };

    using EventSink =
        std::function<void(const std::string& event, const PropertyValue::Dictionary& properties)>;

    // The floating setup panel beside the mail client. The panel window lives below this folder
    // and its content reads this model, so the shell wires both and hands them in here.
    struct SetupPanel {
        std::function<void(QWidget* mainWindow)> show;
        std::function<bool()> isShown;
        std::function<void()> close;
    };

    // What the model uses besides its own state. Null members do nothing (or answer "no"), except
    // where a default is named.
    struct Services {
        std::shared_ptr<Clock> clock;            // required
        std::shared_ptr<UserDefaults> defaults;  // the application's own store (the progress)
        std::shared_ptr<UserDefaults> shared;    // the app-group suite (settings, status record)
        EventSink track;
        // The language-pack availability of one pair, for the model's download tracker. Null:
        // the platform's.
        LanguageDownloads::CheckAvailability checkAvailability;
        // Null: the real locale and keyboard layouts.
        std::shared_ptr<const LanguageSuggestions::System> suggestionSystem;
        // The mail client.
        std::function<bool()> isMailRunning;
        std::function<void()> openMailApplication;  // its outcome is not awaited
        std::function<void(std::function<void(bool restarted)>)> restartMail;
        // Writes the sample message in a language and hands it to the mail client; `done` runs
        // once, on the main queue, with whether the mail client took it.
        std::function<void(const std::string& code, std::function<void(bool opened)> done)>
            openSample;
        // Calls `mailActivated` (on the main queue) whenever the mail client becomes the active
        // application; returns what ends the registration.
        std::function<std::function<void()>(std::function<void()> mailActivated)>
            observeMailActivation;
        // The application's main window; null: none.
        std::function<QWidget*()> mainWindow;
        SetupPanel panel;
        // Permission for notifications; the answer arrives on the main queue.
        std::function<void(std::function<void(bool granted)>)> requestNotificationAuthorization;
        // Posts the "<language> is ready" notification.
        std::function<void(const std::string& code, const std::string& target)> notifyReady;
    };

    static constexpr double refreshInterval = 1.0;
    static constexpr double connectionWindow = 600.0;
    static constexpr double clickHintAfter = 20.0;
    static constexpr double restartHintAfter = 80.0;
    static constexpr double slowHintAfter = 15.0;
    // A sample translated this long before the sample was opened still counts (two processes'
    // clocks).
    static constexpr double sampleTolerance = 1.0;

    // Loads the progress, decides whether the flow is shown and, when it is, follows the
    // confirmed languages' downloads and reports the step.
    explicit OnboardingModel(Services services, QObject* parent = nullptr);
    ~OnboardingModel() override;
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    // Published values.
    const OnboardingState& state() const override { return state_; }
    Step step() const { return state_.step; }
    bool isActive() const { return isActive_; }
    // The ticked languages that reach the base being set up (never the base itself); ticks for
    // another base are kept for when it is chosen again.
    std::vector<std::string> selected() const override;
    std::set<std::string> whenAsked() const override { return whenAsked_; }
    const std::vector<std::string>& extraChoices() const { return extraChoices_; }
    bool notifyWhenReady() const override { return notifyWhenReady_; }
    const ExtensionStatus& extensionStatus() const { return extensionStatus_; }
    const std::optional<Date>& proofStartedAt() const { return proofStartedAt_; }
    std::optional<Date> sampleOpenedAt() const override { return sampleOpenedAt_; }
    bool worked() const override { return worked_; }
    std::optional<std::string> workedLanguage() const override { return workedLanguage_; }
    bool sampleSlow() const override { return sampleSlow_; }
    LanguageDownloads& downloads() override { return *downloads_; }
    const LanguageDownloads& downloads() const { return *downloads_; }
    bool mailIsRunning() const { return mailIsRunning_; }
    bool connected() const { return connected_; }
    MailHint mailHint() const { return mailHint_; }
    bool restartingMail() const { return restartingMail_; }
    bool restartNeedsUser() const { return restartNeedsUser_; }
    bool isPolling() const { return statusTimer_.has_value(); }

    // The languages step's own edits: its mode rows and its notification switch.
    void setWhenAsked(const std::string& code, bool whenAsked) override;
    void setNotifyWhenReady(bool notify) override;

    // Flow.
    void advance(Step target) override;
    void finish(bool skipped) override;
    void reopenMailStep();
    void backToWelcome() override;

    // Languages step.
    std::vector<std::string> suggestions(const std::string& base) const override;
    void prepare(const TranslationSettings& settings) override;
    std::vector<std::string> candidateCodes(const std::string& base) const override;
    void toggle(const std::string& code) override;
    void addExtra(const std::string& code) override;
    std::vector<std::string> pendingDownloads() const override;
    // Saves the chosen modes, then records the languages, asks for their downloads and moves on
    // to the mail step; when the store refuses the save none of that happens, and the answer is
    // why (the step stays, its choices as the user left them).
    ::tolvane::Status confirmLanguages(TranslationSettingsStore& store);
    // The model confirms at once (only the permission question may answer later), then runs
    // `done`.
    void confirmLanguages(TranslationSettingsStore& store,
                          std::function<void(const ::tolvane::Status& saved)> done) override;

    // Mail connection.
    MailSetupContent::Watch mailWatch() const override;
    void startPolling() override;
    void refreshMailStatus(Date now);
    void stopPolling();
    void openMail() override;
    void restartMail() override;
    bool isMailRunning() const;
    QWidget* mainWindow() const;

    // Proof.
    void enterProof(Date date) override;
    std::vector<std::string> sampleLanguages(const TranslationSettings& settings) const;
    std::optional<std::string> readySampleLanguage() const override;
    std::optional<std::string> pendingRequestedLanguage() const override;
    void openSample(const std::string& code) override;
    void checkProof(const ExtensionStatus& status, Date now);

    static const char* hintKey(MailHint hint);  // "none", "click_email", "restart_mail"

  signals:
    void isActiveChanged(bool active);

  private:
    void setActive(bool active);
    void setState(OnboardingState state);
    void saveState();
    void markWorked(const std::optional<std::string>& language, bool sample);
    void scheduleTick();
    void showPanelIfWaiting();
    void closePanelIfShown();
    void track(const std::string& event, const PropertyValue::Dictionary& properties) const;
    TranslationSettings loadSettings() const;
    ExtensionStatus loadStatus() const;
    const LanguageSuggestions::System& suggestionSystem() const;

    Services services_;
    std::shared_ptr<Clock> clock_;
    // Timers and queued work check it, and do nothing once the model is gone.
    Liveness liveness_;

    OnboardingState state_;
    bool isActive_ = false;
    std::vector<std::string> selected_;
    std::set<std::string> whenAsked_;
    std::vector<std::string> extraChoices_;
    bool notifyWhenReady_ = true;
    ExtensionStatus extensionStatus_;
    std::optional<Date> proofStartedAt_;
    std::optional<Date> sampleOpenedAt_;
    bool worked_ = false;
    std::optional<std::string> workedLanguage_;
    bool sampleSlow_ = false;
    std::unique_ptr<LanguageDownloads> downloads_;
    std::optional<Clock::TimerId> statusTimer_;
    bool mailIsRunning_ = false;
    bool connected_ = false;
    MailHint mailHint_ = MailHint::none;
    bool restartingMail_ = false;
    bool restartNeedsUser_ = false;
    std::optional<Date> waitingSince_;
    std::function<void()> activationObserver_;  // ends the registration
    uint64_t pollGeneration_ = 0;               // raised by stopPolling; older ticks do nothing
    uint64_t sampleRun_ = 0;                    // the newest openSample; older ones do nothing
};

}  // namespace tolvane

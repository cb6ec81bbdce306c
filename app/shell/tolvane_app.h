#pragma once

#include <QAction>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/onboarding/onboarding_model.h"
#include "app/setup/mail_link.h"
#include "app/shell/tolvane_settings_root_view.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

class TranslationService;

class Application;
class ApplicationMenu;
class BackgroundLauncher;
class CheckSetupView;
struct HomeProblem;
class LanguagePackPreparation;
class LoginItemService;
class MailSetupPanel;
class TolvaneAppDelegate;
class TolvaneDeepLinkStore;
class TolvaneRootContent;
class TolvaneWindowStore;
class TranslationSettingsStore;
class UserNotificationCenter;
class WindowGroup;
class Workspace;

namespace MailLink {
class MailClient;
}

// The application: its delegate, its one window group titled "Tolvane" whose windows show the root
// content, the application menu, and the state objects that every window shares (deep-link store,
// window store, settings store, first-run model), each made once and kept for the whole process.
// Everything process-wide comes in through `Environment`, so tests build it with fakes.
class TolvaneApp {
  public:
    struct Environment {
        std::shared_ptr<Clock> clock;  // required
        // The translation engine the language packs are asked of and prepared for (required).
        std::shared_ptr<TranslationService> translationService;
        std::shared_ptr<UserDefaults> defaults;  // the application's standard store
        std::shared_ptr<UserDefaults> shared;    // the app-group suite
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<LoginItemService> loginItems;
        std::vector<std::string> launchArguments;
        // Null: onboarding's listed downloads (LanguageDownloads::anyDownloading) or the one the
        // settings window follows.
        std::function<bool()> anyDownloading;
        // Records a usage event. Null: Analytics::track.
        std::function<void(const std::string&, const PropertyValue::Dictionary&)> track;
        // The start-up's services, run once launching has finished.
        std::function<void()> startTelemetry;
        std::function<void()> makeUpdater;
        // Commands after "About" in the application menu ("Check for Updates…").
        std::vector<std::function<QAction*(QObject* parent)>> commandsAfterAbout;
        // The update checker as the Updates section sees it: whether a check can start, start one,
        // and a way to hear of changes (calls back with a context object that ends the
        // subscription when it goes).
        std::function<bool()> canCheckForUpdates;
        std::function<void()> checkForUpdates;
        std::function<void(QObject* context, std::function<void()> changed)>
            observeCanCheckForUpdates;
        // Onboarding's view of the computer (the mail client is `mailClient` below). A null
        // notification center: no ready notifications. A null availability check or suggestion
        // system: the platform's.
        std::shared_ptr<UserNotificationCenter> notificationCenter;
        LanguageDownloads::CheckAvailability checkAvailability;
        std::shared_ptr<const LanguageSuggestions::System> suggestionSystem;
        // The application's further sections of the settings window, after the Updates section.
        std::vector<TolvaneSettingsRootView::SectionFactory> settingsSections;
        // Shows the download prompt and installs language packs (null: the download prompt and
        // PackageKit on the system bus, made when first needed).
        std::shared_ptr<LanguagePackPreparation> packPreparation;
        // The mail client the application and onboarding find, open, restart and place the setup
        // panel beside. Null: the real one, beside the application bundle.
        std::shared_ptr<MailLink::MailClient> mailClient;
        // When this application was installed or updated. Null: MailLink::appInstallDate.
        std::function<std::optional<Date>()> installDate;
        // The settings window's Check Setup sheet. Null: makeCheckSetupSheet().
        TranslationSettingsView::CheckSetupFactory checkSetup;
        // Prepares a language pair (download prompt, then install). Null: the download prompt
        // and PackageKit on the system bus.
        LanguageDownloadTask::PreparePair preparePair;
        // The mail client's restart: whether the running client needs one, given the extension's
        // status record, and the quit-and-reopen itself (answers whether it reopened). Null:
        // MailLink's rule and restart of `mailClient`.
        std::function<bool(const ExtensionStatus&)> mailNeedsRestart;
        std::function<void(std::function<void(bool reopened)>)> restartMail;
        // Where the settings window's "Open Translation Languages" goes: the folder of installed
        // translation pairs.
        std::filesystem::path translationLanguagesFolder = "/usr/share/apertium/modes";
    };

    explicit TolvaneApp(Environment environment);
    ~TolvaneApp();
    TolvaneApp(const TolvaneApp&) = delete;
    TolvaneApp& operator=(const TolvaneApp&) = delete;

    Application& application() { return *application_; }
    TolvaneAppDelegate& delegate() { return *delegate_; }
    TolvaneDeepLinkStore& deepLinkStore() { return *deepLinkStore_; }
    TolvaneWindowStore& windowStore() { return *windowStore_; }
    TranslationSettingsStore& translationStore() { return *translationStore_; }
    OnboardingModel& onboarding() { return *onboarding_; }
    BackgroundLauncher& launcher() { return *launcher_; }
    MailSetupPanel& mailSetupPanel() { return *mailSetupPanel_; }
    WindowGroup& windowGroup() { return *windowGroup_; }
    ApplicationMenu& menu() { return *menu_; }
    Workspace& workspace() { return *environment_.workspace; }
    MailLink::MailClient& mailClient() { return *environment_.mailClient; }

    // The Check Setup sheet over the application's store; its test opens the sample in the mail
    // client. `onFix` performs a fix the sheet reports (the settings window's, source
    // "check_setup").
    CheckSetupView* makeCheckSetupSheet(QWidget* parent,
                                        std::function<void(const HomeProblem&)> onFix);

    // The root content of a window, when the window is one of the group's.
    static TolvaneRootContent* rootContent(QWidget* window);

  private:
    QWidget* makeRootContent();
    OnboardingModel::Services makeOnboardingServices();
    TranslationSettingsView::Services settingsWindowServices();
    QWidget* makeUpdatesSection(QWidget* parent);
    OnboardingView::Services onboardingServices();

    Environment environment_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<TolvaneDeepLinkStore> deepLinkStore_;
    std::unique_ptr<TolvaneWindowStore> windowStore_;
    std::unique_ptr<TranslationSettingsStore> translationStore_;
    std::unique_ptr<OnboardingModel> onboarding_;
    std::unique_ptr<BackgroundLauncher> launcher_;
    std::unique_ptr<MailSetupPanel> mailSetupPanel_;
    std::unique_ptr<ApplicationMenu> menu_;
    std::unique_ptr<WindowGroup> windowGroup_;
    std::unique_ptr<TolvaneAppDelegate> delegate_;
    // The settings window's preparations of language pairs, made on first use when the
    // environment gives none.
    std::shared_ptr<LanguagePackPreparation> packPreparation_;
    // Problems reported as shown, for the whole process.
    std::shared_ptr<ProblemReports> problemReports_ = std::make_shared<ProblemReports>();
};

}  // namespace tolvane

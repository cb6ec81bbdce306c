#pragma once

#include <QAction>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/onboarding/onboarding_model.h"
#include "app/setup/mail_link.h"
#include "app/shell/tolvane_settings_root_view.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

class Application;
class ApplicationMenu;
class BackgroundLauncher;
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

// The application: its delegate, its one window group titled "Tolvane" whose windows show the root
// content, the application menu, and the state objects that every window shares (deep-link store,
// window store, settings store, first-run model), each made once and kept for the whole process.
// Everything process-wide comes in through `Environment`, so tests build it with fakes.
class TolvaneApp {
  public:
    struct Environment {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<UserDefaults> defaults;  // the application's standard store
        std::shared_ptr<UserDefaults> shared;    // the app-group suite
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<LoginItemService> loginItems;
        std::vector<std::string> launchArguments;
        std::function<bool()> anyDownloading;  // null: LanguageDownloads::anyDownloading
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
        // Onboarding's view of the computer. A null mail client: none is found, opened or
        // restarted. A null notification center: no ready notifications. A null availability
        // check or suggestion system: the platform's.
        std::shared_ptr<MailLink::MailClient> mailClient;
        std::shared_ptr<UserNotificationCenter> notificationCenter;
        LanguageDownloads::CheckAvailability checkAvailability;
        std::shared_ptr<const LanguageSuggestions::System> suggestionSystem;
        // The application's further sections of the settings window, after the Updates section.
        std::vector<TolvaneSettingsRootView::SectionFactory> settingsSections;
        // Shows the download prompt and installs language packs for onboarding's downloads (null:
        // no prompts).
        std::shared_ptr<LanguagePackPreparation> packPreparation;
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

    // The root content of a window, when the window is one of the group's.
    static TolvaneRootContent* rootContent(QWidget* window);

  private:
    QWidget* makeRootContent();
    OnboardingModel::Services makeOnboardingServices();
    QWidget* makeUpdatesSection(QWidget* parent);
    OnboardingView::Services onboardingServices() const;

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
};

}  // namespace tolvane

/*
 * Builds the application's object graph and takes it down again. The constructor fills empty
 * environment hooks with platform ones, then makes the stores, the onboarding model, the setup
 * panel, the menu, the window group and last the delegate, which borrows several of them. Windows
 * come later, when the group calls back for root content, and they work on the same stores.
 * Closures copy environment hooks as they stand, so a hook has to be filled before the object that
 * uses it is made; the destructor removes windows before the stores they refer to.
 */
#include "app/shell/tolvane_app.h"

#include <QMainWindow>
#include <QSysInfo>
#include <QWidget>

#include "app/onboarding/mail_activation_watch.h"
#include "app/onboarding/mail_setup_views.h"
#include "app/onboarding/onboarding_model.h"
#include "app/settings/language_downloads.h"
#include "app/settings/settings_tab_model.h"
#include "app/settings/translation_settings_store.h"
#include "app/setup/check_setup_view.h"
#include "app/setup/mail_link.h"
#include "app/setup/mail_setup_panel.h"
#include "app/setup/ready_notifications.h"
#include "app/setup/sample_emails.h"
#include "app/setup/setup_test.h"
#include "app/shell/analytics.h"
#include "app/shell/background_launcher.h"
#include "app/shell/background_updates_section.h"
#include "app/shell/localized.h"
#include "app/shell/tolvane_app_delegate.h"
#include "app/shell/tolvane_deep_link_store.h"
#include "app/shell/tolvane_root_content.h"
#include "app/shell/tolvane_window_store.h"
#include "platform/appkit/application.h"
#include "platform/appkit/application_menu.h"
#include "platform/appkit/window_group.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/required.h"
#include "platform/packages/download_prompt_dialog.h"
#include "platform/packages/language_pack_preparation.h"
#include "platform/packages/language_packs.h"
#include "platform/packages/packagekit_installer.h"
#include "platform/servicemanagement/login_item_service.h"
#include "shared/app_info.h"

namespace tolvane {

TolvaneApp::TolvaneApp(Environment environment) : environment_(std::move(environment)) {
    required(environment_.clock, "TolvaneApp::Environment::clock");
    required(environment_.translationService, "TolvaneApp::Environment::translationService");
    // Defaults are written back into environment_ because the code below and the service builders
    // copy hooks from there. Filled after its first copy, a hook would stay empty in that copy.
    if (!environment_.track) environment_.track = &Analytics::track;
    // The quit waits for onboarding's listed downloads and for the settings window's own: both
    // run as a package transaction of this process, which would end unreported with it.
    if (!environment_.anyDownloading) {
        // Installed before translationStore_ exists, hence the null test; the member is read at
        // call time. With no onboarding download but a code in downloadingCode(), the answer is
        // true.
        environment_.anyDownloading = [this] {
            return LanguageDownloads::anyDownloading() ||
                   (translationStore_ && translationStore_->downloadingCode().has_value());
        };
    }
    application_ = std::make_unique<Application>();
    deepLinkStore_ = std::make_unique<TolvaneDeepLinkStore>();
    windowStore_ = std::make_unique<TolvaneWindowStore>(*application_);
    // Settled before the hooks below, which capture this pointer by value: a client put here later
    // would not reach them.
    if (!environment_.mailClient) {
        environment_.mailClient = MailLink::makeMailClient(Bundle::application().bundlePath());
    }
    if (!environment_.installDate) environment_.installDate = &MailLink::appInstallDate;
    TranslationSettingsStore::Services storeServices;
    storeServices.clock = environment_.clock;
    storeServices.supportedLanguages = [service = environment_.translationService] {
        return LanguagePacks::supportedLanguages(service);
    };
    storeServices.track = environment_.track;
    storeServices.mailNeedsRestart = environment_.mailNeedsRestart;
    if (!storeServices.mailNeedsRestart) {
        storeServices.mailNeedsRestart =
            [client = environment_.mailClient,
             installDate = environment_.installDate](const ExtensionStatus& status) {
                return MailLink::needsRestart(MailLink::mailLaunchDate(*client), installDate(),
                                              status.lastSeen);
            };
    }
    storeServices.restartMail = environment_.restartMail;
    if (!storeServices.restartMail) {
        storeServices.restartMail = [client = environment_.mailClient,
                                     clock = environment_.clock](std::function<void(bool)> done) {
            MailLink::restartMail(*client, clock,
                                  [done = std::move(done)](MailLink::RestartOutcome o) {
                                      done(MailLink::succeeded(o));
                                  });
        };
    }
    translationStore_ =
        std::make_unique<TranslationSettingsStore>(environment_.shared, std::move(storeServices));
    onboarding_ = std::make_unique<OnboardingModel>(makeOnboardingServices());
    launcher_ =
        std::make_unique<BackgroundLauncher>(environment_.loginItems, environment_.defaults);
    mailSetupPanel_ = std::make_unique<MailSetupPanel>(
        *application_,
        MailSetupPanel::Services{environment_.clock,
                                 MailSetupPanel::reportOf(environment_.mailClient), nullptr});
    // The panel shows onboarding's checklist and hints (or its proof content), read from the model.
    mailSetupPanel_->setContentFactory([this](QWidget* panel) -> QWidget* {
        return new MailPanelView(
            *onboarding_, onboarding_->downloads(),
            [this] {
                // reset() empties the member before it destroys the panel, so a close request
                // arriving during that destruction does nothing.
                if (mailSetupPanel_) mailSetupPanel_->close();
            },
            panel);
    });

    //: The application's name, as its menu and windows show it.
    menu_ = std::make_unique<ApplicationMenu>(
        *application_, Localized::text(QT_TRANSLATE_NOOP("Localized", "Tolvane")),
        QString::fromStdString(AppInfo::versionString()));
    for (const auto& command : environment_.commandsAfterAbout)
        menu_->addCommandAfterAbout(command);

    windowGroup_ =
        std::make_unique<WindowGroup>(Localized::text(QT_TRANSLATE_NOOP("Localized", "Tolvane")),
                                      [this] { return makeRootContent(); });
    windowGroup_->setHandlesExternalEvents(true);
    // The decorator holds a bare pointer, so the menu must outlive the group: it is declared
    // earlier, and the destructor resets the group first.
    ApplicationMenu* menu = menu_.get();
    windowGroup_->setDecorator([menu](QMainWindow& window) { menu->install(window); });

    // Made last, since it takes references to the launcher, stores and panel and a copy of
    // anyDownloading, whose default is in place by now.
    delegate_ = std::make_unique<TolvaneAppDelegate>(TolvaneAppDelegate::Dependencies{
        *launcher_,
        *windowStore_,
        *deepLinkStore_,
        *mailSetupPanel_,
        *environment_.workspace,
        environment_.clock,
        environment_.defaults,
        environment_.launchArguments,
        environment_.anyDownloading,
        LanguageDownloads::downloadStallInterval,
        environment_.startTelemetry,
        environment_.makeUpdater,
        environment_.notificationCenter,
    });
    application_->setDelegate(delegate_.get());
    application_->setWindowGroup(windowGroup_.get());
}

TolvaneApp::~TolvaneApp() {
    // Windows first, hidden ones too (the setup panel hides the main window): their content
    // refers to the stores below. The application no longer opens any window of the group.
    application_->setWindowGroup(nullptr);
    windowGroup_.reset();
    // After this the member is null, so the model's panel hooks fall through: isShown answers
    // false, show and close do nothing.
    mailSetupPanel_.reset();
    // delegate_ is declared after application_ and is destroyed before it; without this line the
    // application would be left with a pointer to a dead delegate.
    application_->setDelegate(nullptr);
}

// Called while the constructor is still running. Hooks that need members made later capture this
// and look them up when run; the mail and notification hooks copy shared pointers and keep their
// targets alive themselves.
OnboardingModel::Services TolvaneApp::makeOnboardingServices() {
    OnboardingModel::Services services;
    services.clock = environment_.clock;
    services.defaults = environment_.defaults;
    services.shared = environment_.shared;
    services.track = environment_.track;
    services.checkAvailability = environment_.checkAvailability;
    services.suggestionSystem = environment_.suggestionSystem;
    services.mainWindow = [this] { return mainWindowAmong(application_->windows()); };
    // The panel is made after the model; these run only once both exist.
    // The model hands over the main window, which makes way for the panel until it closes.
    services.panel.show = [this](QWidget* mainWindow) {
        if (mailSetupPanel_) mailSetupPanel_->show(mainWindow);
    };
    services.panel.isShown = [this] { return mailSetupPanel_ && mailSetupPanel_->isShown(); };
    services.panel.close = [this] {
        if (mailSetupPanel_) mailSetupPanel_->close();
    };
    if (std::shared_ptr<MailLink::MailClient> client = environment_.mailClient) {
        std::shared_ptr<Clock> clock = environment_.clock;
        services.isMailRunning = [client] { return MailLink::isMailRunning(*client); };
        services.openMailApplication = [client] {
            // A running client is asked to come forward; otherwise it is started.
            if (!client->open({})) client->launch({});
        };
        services.restartMail = [client, clock](std::function<void(bool)> done) {
            // The completion holds client without using it, so the client passed by reference
            // lives as long as the restart keeps its callback.
            MailLink::restartMail(*client, clock, [client, done](MailLink::RestartOutcome outcome) {
                done(MailLink::succeeded(outcome));
            });
        };
        services.observeMailActivation = [client, clock](std::function<void()> activated) {
            // The returned function owns the watch, and calling it lets the watch go. A shared
            // pointer is used because std::function must be copyable; each copy holds a share, so
            // calling one copy does not release the watch while another still holds it.
            auto watch = std::make_shared<MailActivationWatch>(client, clock, std::move(activated));
            return std::function<void()>([watch]() mutable { watch.reset(); });
        };
        services.openSample = [client, clock](const std::string& code,
                                              std::function<void(bool)> done) {
            auto folder = SampleEmails::privateFolder();
            // Without a private folder && stops early and done gets false. The answer comes before
            // this hook returns, so callers must be ready for it inside their own call.
            done(folder && SampleEmails::open(code, clock->now(), *folder, *client));
        };
    }
    if (auto center = environment_.notificationCenter) {
        services.requestNotificationAuthorization = [center](std::function<void(bool)> done) {
            center->requestAuthorization(std::move(done));
        };
        services.notifyReady = [center](const std::string& code, const std::string& target) {
            ReadyNotifications::notify(*center, code, target);
        };
    }
    return services;
}

QWidget* TolvaneApp::makeRootContent() {
    std::vector<TolvaneSettingsRootView::SectionFactory> sections;
    sections.push_back([this](QWidget* parent) { return makeUpdatesSection(parent); });
    // Copied, not moved, so the next window gets the full list too. With two sections A and B in
    // the environment the order is Updates, A, B.
    sections.insert(sections.end(), environment_.settingsSections.begin(),
                    environment_.settingsSections.end());
    TranslationSettingsView::Services services = settingsWindowServices();
    services.applicationSections = std::move(sections);
    // onboardingServices() runs here and makes sure packPreparation_ exists, so onboarding and the
    // settings window's fallback pair hook use the same object.
    return new TolvaneRootContent(
        TolvaneRootContent::Stores{*application_, *windowStore_, *deepLinkStore_,
                                   *translationStore_, *onboarding_, onboardingServices()},
        std::move(services));
}

TranslationSettingsView::Services TolvaneApp::settingsWindowServices() {
    TranslationSettingsView::Services services;
    services.checkSetup = environment_.checkSetup;
    if (!services.checkSetup) {
        services.checkSetup = [this](QWidget* parent, std::function<void(HomeProblem)> onFix) {
            // Joins two callback shapes: the window's takes the problem by value, the sheet's by
            // const reference. The wrapper itself is never empty, so an empty onFix is tested
            // inside it.
            return makeCheckSetupSheet(parent, [onFix](const HomeProblem& problem) {
                if (onFix) onFix(problem);
            });
        };
    }
    services.preparePair = environment_.preparePair;
    if (!services.preparePair) {
        services.preparePair = [this](const std::string& source, const std::string& target,
                                      LanguageDownloadTask::Answer started,
                                      LanguageDownloadTask::Answer ended) {
            // Skipped when onboardingServices() has already made the object. Otherwise the first
            // pair makes it and later pairs reuse it, which keeps download prompts with one
            // presenter.
            if (!packPreparation_) {
                packPreparation_ = std::make_shared<LanguagePackPreparation>(
                    std::make_shared<DialogDownloadPromptPresenter>(),
                    std::make_shared<PackageKitInstaller>(environment_.translationService),
                    environment_.translationService);
            }
            packPreparation_->prepareTranslation(source, target, std::move(started),
                                                 std::move(ended));
        };
    }
    std::shared_ptr<Workspace> workspace = environment_.workspace;
    services.openURL = [workspace](const std::string& url) {
        if (workspace) workspace->openURL(url);
    };
    services.openTranslationLanguages = [workspace,
                                         folder = environment_.translationLanguagesFolder](
                                            LanguagesTabView::OpenedFolder done) {
        if (!workspace) return;
        workspace->openFileWithOutcome(
            folder, [folder, done = std::move(done)](std::optional<std::string> problem) {
                // An empty problem means the folder opened. Logging comes before the callback
                // because the callback is given the text by move. folder is copied into the
                // closure, so the path is still there if the answer comes later.
                if (problem) {
                    Logger("app.tolvane.mac", "Settings")
                        .error("Couldn't open %{public}s: %{public}s", {folder.string(), *problem});
                }
                if (done) done(folder.string(), std::move(problem));
            });
    };
    services.problemReports = problemReports_;
    services.summaryLine = AppInfo::summaryLine();
    services.about.channel = AppInfo::channel();
    services.about.versionString = AppInfo::versionString();
    // Reads services.summaryLine, so that field has to be set first.
    services.about.feedbackURL = feedbackURL(supportAddress, services.summaryLine,
                                             QSysInfo::prettyProductName().toStdString());
    return services;
}

OnboardingView::Services TolvaneApp::onboardingServices() {
    OnboardingView::Services services;
    services.clock = environment_.clock;
    services.shared = environment_.shared;
    // One preparation for the whole application, so its prompts come one at a time.
    if (!packPreparation_) {
        // An object from the environment wins; otherwise one is built on the dialog and
        // PackageKit. Either is kept in the member, so the choice is made once.
        packPreparation_ =
            environment_.packPreparation
                ? environment_.packPreparation
                : std::make_shared<LanguagePackPreparation>(
                      std::make_shared<DialogDownloadPromptPresenter>(),
                      std::make_shared<PackageKitInstaller>(environment_.translationService),
                      environment_.translationService);
    }
    services.preparation = packPreparation_;
    return services;
}

QWidget* TolvaneApp::makeUpdatesSection(QWidget* parent) {
    auto* section = new BackgroundUpdatesSection(
        *launcher_, *environment_.workspace,
        {environment_.canCheckForUpdates, environment_.checkForUpdates},
        BackgroundUpdatesSection::shownVersion(
            Bundle::main().infoValue("CFBundleShortVersionString")),
        parent);
    if (environment_.observeCanCheckForUpdates) {
        // The section is passed as the context that ends the subscription and again as a bare
        // pointer in the callback. With another context the callback could outlive the section it
        // calls.
        environment_.observeCanCheckForUpdates(section,
                                               [section] { section->canCheckForUpdatesChanged(); });
    }
    return section;
}

CheckSetupView* TolvaneApp::makeCheckSetupSheet(QWidget* parent,
                                                std::function<void(const HomeProblem&)> onFix) {
    CheckSetupView::Services services;
    services.clock = environment_.clock;
    services.track = environment_.track;
    // Captures its hooks by value and not this, and returns a new SetupTest at each call, so a run
    // does not start from the previous test object.
    services.makeTest = [client = environment_.mailClient, clock = environment_.clock,
                         shared = environment_.shared, track = environment_.track] {
        SetupTest::Services test;
        test.clock = clock;
        test.openSample = [client, clock](const std::string& language,
                                          std::function<void(bool)> done) {
            const auto folder = SampleEmails::privateFolder();
            done(folder && SampleEmails::open(language, clock->now(), *folder, *client));
        };
        // Loads the record again at each call, so the test can notice a status written while it
        // runs.
        test.loadStatus = [shared] { return ExtensionStatus::load(*shared); };
        test.track = [track](const std::string& event,
                             const std::map<std::string, std::string>& properties) {
            if (!track) return;
            PropertyValue::Dictionary values;
            // The test reports plain strings, the usage hook takes property values: a map with
            // language = de becomes a dictionary with the same key and de wrapped as its value.
            for (const auto& [key, value] : properties) values[key] = value;
            track(event, values);
        };
        return std::make_unique<SetupTest>(std::move(test));
    };
    return new CheckSetupView(*translationStore_, std::move(onFix), std::move(services), parent);
}

// Null for a null window, for one that is no QMainWindow, and for a main window whose central
// widget is something else; callers have to test the result.
TolvaneRootContent* TolvaneApp::rootContent(QWidget* window) {
    auto* main = qobject_cast<QMainWindow*>(window);
    if (!main) return nullptr;
    return qobject_cast<TolvaneRootContent*>(main->centralWidget());
}

}  // namespace tolvane

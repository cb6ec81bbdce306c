// The program's entry point: the one place that reaches the process-wide objects (the shared clock,
// the standard defaults and the shared suite, the desktop, the login item, the services) and hands
// them to the application.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/setup/mail_link.h"
#include "app/shell/analytics.h"
#include "app/shell/application_relauncher.h"
#include "app/shell/background_launcher.h"
#include "app/shell/check_for_updates_command.h"
#include "app/shell/desktop_integration.h"
#include "app/shell/launch_arguments.h"
#include "app/shell/telemetry.h"
#include "app/shell/tolvane_app.h"
#include "app/shell/update_dialogs.h"
#include "app/shell/updater.h"
#include "app/shell/usage_statistics_section.h"
#include "platform/appkit/application.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/end_signals.h"
#include "platform/appkit/instance_channel.h"
#include "platform/appkit/main_queue_waker.h"
#include "platform/appkit/motion.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/process_end.h"
#include "platform/foundation/user_defaults.h"
#include "platform/servicemanagement/login_item_service.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/usernotifications/user_notification_center.h"
#include "shared/text_catalogue.h"
#include "shared/translation_settings.h"

using namespace tolvane;

namespace {

const Logger& startLog() {
    static const Logger logger("app.tolvane.mac", "Launch");
    return logger;
}

// What this start hands to a running instance: its links, nothing for a start at login (the
// running instance already runs in the background), else a reopen.
InstanceMessage messageForRunningInstance(const LaunchArguments& launch) {
    InstanceMessage message;
    if (!launch.urls.empty()) {
        message.urls = launch.urls;
    } else if (!launch.loginMark) {
        message.reopen = true;
    }
    return message;
}

void registerWithDesktop(Workspace& workspace) {
    if (ProcessInfo::environment("TOLVANE_DESKTOP_REGISTRATION").value_or("1") == "0") return;
    auto registration =
        DesktopIntegration::registration(Bundle::application().bundlePath() / "Tolvane");
    if (!registration) return;
    if (registration->ensureRegistered(workspace) == UrlSchemeRegistration::Outcome::failed) {
        startLog().error("Could not register the tolvane: link handler");
    }
}

}  // namespace

static int runProgram(int argc, char** argv) {
    // Under a limit on file sizes (ulimit -f) a write past it would end the program without a
    // word; ignored, the write fails with EFBIG and the settings window says why and what mends it.
    std::signal(SIGXFSZ, SIG_IGN);
    const LaunchArguments launch = LaunchArguments::parse(argc, argv);
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Tolvane");
    QApplication::setDesktopFileName("tolvane");
    CatalogueTranslations::install();
    TextCatalogue::setLookup(&CatalogueTranslations::lookup);
    MainQueueWaker::install();
    // The screens' animations follow the desktop's own switch for them.
    Motion::followDesktop(DesktopMotion::ofThisSession());
    // The engine behind the translation service, chosen here and nowhere below.
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());

    InstanceServer server({"tolvane"}, [](const InstanceMessage& message) {
        Application* application = Application::current();
        if (!application) return;
        if (!message.urls.empty()) application->openURLs(message.urls);
        if (message.reopen) application->reopen();
    });
    if (auto path = InstanceChannel::socketPath("app.tolvane.mac")) {
        const auto claim = claimSingleInstance(*path, messageForRunningInstance(launch), server);
        if (claim.role == SingleInstanceClaim::Role::handedOff) return 0;
        // Going on would make a second running program beside the one that said no.
        if (claim.role == SingleInstanceClaim::Role::refused) {
            std::fprintf(stderr, "Tolvane is already running and refused this start: %s\n",
                         claim.error.c_str());
            return 1;
        }
        if (claim.role == SingleInstanceClaim::Role::failed) {
            startLog().error("Single instance: %{public}s", {claim.error});
        }
    }

    auto workspace = std::make_shared<DesktopWorkspace>();
    registerWithDesktop(*workspace);

    TolvaneApp::Environment environment;
    environment.clock = Clock::shared();
    environment.translationService = TranslationService::shared();
    environment.defaults = UserDefaults::standard();
    environment.shared = TranslationSettings::sharedDefaults();
    environment.workspace = workspace;
    environment.loginItems = std::make_shared<LoginItemService>(LoginItemService::mainApp());
    environment.launchArguments = launch.arguments;
    // Usage events go to Analytics::track (the application's default), whose service is made on
    // the first event: the first-run model records one while the application is being built.
    Analytics::setTelemetryMaker(
        [clock = environment.clock] { return Telemetry::makeForApplication(clock); });
    environment.notificationCenter = std::make_shared<UserNotificationCenter>();

    // The mail client that onboarding, the settings window's restart rule and fix, the setup panel
    // and the Check Setup sheet's test speak to (TolvaneApp wires each of them to it).
    environment.mailClient = MailLink::makeMailClient(Bundle::application().bundlePath());

    // The services that the start-up starts once launching has finished.
    std::unique_ptr<Updater> updater;
    TolvaneApp* running = nullptr;
    environment.startTelemetry = [] {
        if (auto telemetry = Analytics::telemetry()) telemetry->start();
    };
    environment.makeUpdater = [&updater, &running, &server, clock = environment.clock] {
        Updater::Hooks hooks;
        hooks.activate = [&running] {
            if (running) BackgroundLauncher::activate(running->application());
        };
        hooks.isMailRunning = [] {
            return MailLink::isMailRunning(
                *MailLink::makeMailClient(Bundle::application().bundlePath()));
        };
        hooks.showAlert = &UpdateDialogs::showRestartMailAlert;
        hooks.relaunch = [&server](const std::filesystem::path& bundle) {
            ApplicationRelauncher::relaunchFromBundle(bundle, &server);
        };
        updater = Updater::makeForApplication(clock, std::move(hooks));
    };
    // After the Updates section: the Privacy section.
    environment.settingsSections.push_back([](QWidget* parent) -> QWidget* {
        auto telemetry = Analytics::telemetry();
        return telemetry ? new UsageStatisticsSection(telemetry, parent) : nullptr;
    });
    environment.commandsAfterAbout.push_back([&updater](QObject* parent) -> QAction* {
        return updater ? CheckForUpdatesCommand::makeAction(*updater, parent) : nullptr;
    });
    environment.canCheckForUpdates = [&updater] {
        return updater && updater->canCheckForUpdates();
    };
    environment.checkForUpdates = [&updater] {
        if (updater) updater->checkForUpdates();
    };
    environment.observeCanCheckForUpdates = [&updater](QObject* context,
                                                       std::function<void()> changed) {
        if (!updater) return;
        QObject::connect(updater.get(), &Updater::canCheckForUpdatesChanged, context,
                         [changed](bool) { changed(); });
    };

    int status = 0;
    {
        TolvaneApp app(std::move(environment));
        running = &app;
        // A session's logout, a closed terminal or Ctrl+C quits as "Quit Tolvane" does.
        EndSignals endSignals([&app](int) { app.application().terminate(); });
        status = app.application().run(launch.urls);
        running = nullptr;
        updater.reset();
    }
    Analytics::setTelemetry(nullptr);
    MainQueueWaker::uninstall();
    return status;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}

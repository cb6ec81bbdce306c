/*
 * Steers the application between the background and its windows. A start at login keeps it in the
 * background; opened links go to the deep-link store and, when no main window exists, may bring it
 * forward; closing the last window ends it unless it runs in the background or a download is going
 * on. Window work set off by links and reopening goes through the main queue instead of running
 * inside the event callback.
 */
#include "app/shell/tolvane_app_delegate.h"

#include <QPointer>
#include <QWidget>

#include "app/setup/mail_setup_panel.h"
#include "app/shell/background_launcher.h"
#include "app/shell/quit_after_downloads_task.h"
#include "app/shell/shell_log.h"
#include "app/shell/tolvane_deep_link_store.h"
#include "app/shell/tolvane_window_store.h"
#include "platform/appkit/window_kinds.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

namespace {

void onMainQueue(Application& application, std::function<void(Application&)> work) {
    QPointer<Application> guard(&application);
    // The guard is checked when the work runs, not when it is queued, so work for an application
    // that has gone is dropped.
    MainQueue::queue()->async([guard, work = std::move(work)] {
        if (guard) work(*guard);
    });
}

bool hasMainCapableWindow(Application& application) {
    for (QWidget* window : application.windows()) {
        // Visibility is not asked: a listed main window hidden for the setup panel still counts.
        if (!WindowKinds::isPanel(window) && WindowKinds::canBecomeMain(window)) return true;
    }
    return false;
}

}  // namespace

TolvaneAppDelegate::TolvaneAppDelegate(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

TolvaneAppDelegate::~TolvaneAppDelegate() {
    if (quitTask_) quitTask_->cancel();
    const auto& center = dependencies_.notificationCenter;
    if (center && center->delegate() == this) center->setDelegate(nullptr);
}

void TolvaneAppDelegate::applicationWillFinishLaunching(Application& application) {
    launchedAtLogin_ = BackgroundLauncher::wasLaunchedAtLogin(*dependencies_.defaults,
                                                              dependencies_.launchArguments);
    if (launchedAtLogin_) application.setActivationPolicy(ActivationPolicy::accessory);
}

void TolvaneAppDelegate::applicationDidFinishLaunching(Application& application) {
    if (dependencies_.notificationCenter) dependencies_.notificationCenter->setDelegate(this);
    if (dependencies_.startTelemetry) dependencies_.startTelemetry();
    if (dependencies_.makeUpdater) dependencies_.makeUpdater();
    dependencies_.launcher.applyDefaultOnce();
    // Comes last, so a start at login still gets telemetry, updater and the launcher's default.
    if (launchedAtLogin_) {
        deepLinkLog().info("Launched at login: running in the background");
        BackgroundLauncher::enterBackground(application);
    }
}

unsigned TolvaneAppDelegate::willPresentNotification(const NotificationRequest&) {
    return notificationPresentationOptions;
}

void TolvaneAppDelegate::applicationOpenURLs(Application& application,
                                             const std::vector<std::string>& urls) {
    onMainQueue(application, [this, urls](Application& app) { acceptOpenedURLs(app, urls); });
}

void TolvaneAppDelegate::acceptOpenedURLs(Application& application,
                                          const std::vector<std::string>& urls) {
    deepLinkLog().info(
        "application:open urls=%ld windows=%ld",
        {static_cast<long>(urls.size()), static_cast<long>(application.windows().size())});
    // Stored before the window check, so a window opened afterwards can find the links.
    for (const auto& url : urls) dependencies_.deepLinkStore.setPendingURL(url);
    if (hasMainCapableWindow(application)) return;
    if (application.activationPolicy() != ActivationPolicy::regular) {
        BackgroundLauncher::activate(application);
        dependencies_.workspace.openApplication(Bundle::application().bundlePath());
    }
}

bool TolvaneAppDelegate::applicationShouldTerminateAfterLastWindowClosed(Application& application) {
    // Tested before downloads: in the background having no window is normal, and no quit is
    // scheduled.
    if (application.activationPolicy() != ActivationPolicy::regular) return false;
    if (dependencies_.anyDownloading && dependencies_.anyDownloading()) {
        quitAfterDownloads(application);
        return false;
    }
    return true;
}

void TolvaneAppDelegate::quitAfterDownloads(Application& application) {
    // Keeps one task at a time: closing the last window again during a download ends the first
    // wait and starts one with a full stall interval.
    if (quitTask_) quitTask_->cancel();
    QPointer<Application> guard(&application);
    QuitAfterDownloadsTask::Hooks hooks;
    hooks.anyDownloading = dependencies_.anyDownloading;
    // Once the application is gone both questions answer false and terminate does nothing.
    hooks.hasVisibleMainWindow = [guard] { return guard && guard->hasVisibleMainCapableWindow(); };
    hooks.isRegularPolicy = [guard] {
        return guard && guard->activationPolicy() == ActivationPolicy::regular;
    };
    hooks.terminate = [guard] {
        if (guard) guard->terminate();
    };
    quitTask_ = QuitAfterDownloadsTask::start(
        dependencies_.clock, dependencies_.downloadStallInterval, std::move(hooks));
}

bool TolvaneAppDelegate::applicationShouldHandleReopen(Application& application,
                                                       bool /*hasVisibleWindows*/) {
    BackgroundLauncher::activate(application);
    // True leaves reopening to the application's default handling. A shown panel counts as
    // something to reopen, so it is dealt with on the queue.
    if (!hasMainCapableWindow(application) && !dependencies_.mailSetupPanel.isShown()) return true;
    onMainQueue(application, [this](Application& app) { reopenExistingWindow(app); });
    return false;
}

void TolvaneAppDelegate::reopenExistingWindow(Application& application) {
    if (dependencies_.mailSetupPanel.isShown()) {
        // The main window makes way for the panel while it is shown; closing the panel brings it
        // back.
        dependencies_.mailSetupPanel.close();
        return;
    }
    application.activate(true);
    const auto windows = application.windows();
    QWidget* front = nullptr;
    // The first window that is no panel wins, else the first listed: panel, main gives main; two
    // panels give the first; an empty list ends the method.
    for (QWidget* window : windows) {
        if (!WindowKinds::isPanel(window)) {
            front = window;
            break;
        }
    }
    if (!front && !windows.empty()) front = windows.front();
    if (!front) return;
    makeKeyAndOrderFront(front);
}

}  // namespace tolvane

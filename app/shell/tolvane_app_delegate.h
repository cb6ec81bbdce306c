#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/usernotifications/user_notification_center.h"

namespace tolvane {

class BackgroundLauncher;
class MailSetupPanel;
class QuitAfterDownloadsTask;
class TolvaneDeepLinkStore;
class TolvaneWindowStore;
class Workspace;

// The application delegate: the start-up steps (launch at login and the background mode, the
// services), links handed to the application, the last-window rule with its wait for downloads,
// reopening, and how the application's notifications are presented. Main thread only.
class TolvaneAppDelegate : public ApplicationDelegate, public UserNotificationCenterDelegate {
  public:
    struct Dependencies {
        BackgroundLauncher& launcher;
        TolvaneWindowStore& windowStore;
        TolvaneDeepLinkStore& deepLinkStore;
        MailSetupPanel& mailSetupPanel;
        Workspace& workspace;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<UserDefaults> defaults;  // the application's standard store
        std::vector<std::string> launchArguments;
        std::function<bool()> anyDownloading;
        double downloadStallInterval = 300.0;
        // Started, in this order, once launching has finished; null ones are skipped.
        std::function<void()> startTelemetry;
        std::function<void()> makeUpdater;
        // The notification center whose delegate this becomes once launching has finished (null:
        // none).
        std::shared_ptr<UserNotificationCenter> notificationCenter;
    };

    // Banner and sound: how every notification of the application shows.
    static constexpr unsigned notificationPresentationOptions =
        NotificationPresentationOptions::banner | NotificationPresentationOptions::sound;

    explicit TolvaneAppDelegate(Dependencies dependencies);
    ~TolvaneAppDelegate() override;

    bool launchedAtLogin() const { return launchedAtLogin_; }
    const std::shared_ptr<QuitAfterDownloadsTask>& quitTask() const { return quitTask_; }

    void applicationWillFinishLaunching(Application& application) override;
    void applicationDidFinishLaunching(Application& application) override;
    void applicationOpenURLs(Application& application,
                             const std::vector<std::string>& urls) override;
    bool applicationShouldTerminateAfterLastWindowClosed(Application& application) override;
    bool applicationShouldHandleReopen(Application& application, bool hasVisibleWindows) override;
    unsigned willPresentNotification(const NotificationRequest& request) override;

    void acceptOpenedURLs(Application& application, const std::vector<std::string>& urls);
    void quitAfterDownloads(Application& application);
    void reopenExistingWindow(Application& application);

  private:
    Dependencies dependencies_;
    bool launchedAtLogin_ = false;
    std::shared_ptr<QuitAfterDownloadsTask> quitTask_;
};

}  // namespace tolvane

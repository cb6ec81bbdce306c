#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/logger.h"
#include "platform/foundation/user_defaults.h"
#include "platform/servicemanagement/login_item_service.h"

namespace tolvane {

class Application;
class Workspace;

// The login item: registration (on by default, once), detection of a launch at login, and the
// switch between running in the background and as a regular application. Main thread only.
class BackgroundLauncher : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* defaultAppliedKey = "Tolvane.BackgroundLaunchDefaultApplied";
    static constexpr const char* launchedAtLoginKey = "TolvaneLaunchedAtLogin";
    // A key of the shell's catalogue (Localized), shown in the settings window.
    //: Shown under the background updates switch when turning it on or off failed.
    static constexpr const char* failureText = QT_TRANSLATE_NOOP(
        "Localized",
        "Tolvane couldn't change its login item. Try again, or change it in System Settings › "
        "General › Login Items.");

    // Reads the service's current state; `defaults` is the application's standard store.
    BackgroundLauncher(std::shared_ptr<LoginItemService> service,
                       std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    AppServiceStatus status() const { return status_; }
    const std::optional<std::string>& errorText() const { return errorText_; }
    // On while registered or waiting for the user's approval.
    bool isEnabled() const;

    // First run: marks the default applied, then registers. Later runs: re-reads the status.
    void applyDefaultOnce();
    void setEnabled(bool enabled);
    void refresh();
    bool openLoginItemsSettings(Workspace& workspace);

    // True when the defaults say every launch is one at login, or the launch carries the login
    // item's mark.
    static bool wasLaunchedAtLogin(const UserDefaults& defaults,
                                   const std::vector<std::string>& arguments);
    // Accessory policy, then (on the main queue) every window that is not a panel and can become
    // main is closed.
    static void enterBackground(Application& application);
    // Regular policy and activation, unless the policy is regular already.
    static void activate(Application& application);

  signals:
    // The status or the error text was read or set again.
    void changed();

  private:
    std::shared_ptr<LoginItemService> service_;
    std::shared_ptr<UserDefaults> defaults_;
    Logger logger_{"app.tolvane.mac", "BackgroundLaunch"};
    AppServiceStatus status_ = AppServiceStatus::notRegistered;
    std::optional<std::string> errorText_;
};

}  // namespace tolvane

#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/property_value.h"

namespace tolvane {

class Clock;
class StandardUpdaterController;
struct UpdateConfiguration;

// The application's side of the update framework (platform/updates): decides whether updating is
// switched on, answers the framework's delegate questions, and offers the check the user starts
// from the menu or the Updates section. Main thread only.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

  public:
    // The three texts of the alert shown before an update relaunches while Mail runs.
    struct RestartMailAlert {
        std::string messageText;
        std::string informativeText;
        std::string buttonTitle;
    };

    struct Hooks {
        // Makes a background application regular and brings it forward (the login item's
        // activate). Null does nothing.
        std::function<void()> activate;
        // Whether the mail client runs now. Null counts as not running.
        std::function<bool()> isMailRunning;
        // Shows the alert modally and calls `closed` once the user closed it, however. Null
        // calls `closed` at once.
        std::function<void(const RestartMailAlert&, std::function<void()> closed)> showAlert;
        // Records a usage event. Null uses Analytics::track.
        std::function<void(const std::string&, const PropertyValue::Dictionary&)> track;
        // Starts the program from the installed bundle and quits (used by makeForApplication).
        // Null: ApplicationRelauncher::relaunchFromBundle without a single-instance server.
        std::function<void(const std::filesystem::path& bundle)> relaunch;
    };

    // Builds the updater around `controller` (created unstarted) and starts the controller when
    // `configuration` names a usable public key.
    Updater(std::shared_ptr<StandardUpdaterController> controller,
            const UpdateConfiguration& configuration, Hooks hooks, QObject* parent = nullptr);
    ~Updater() override;

    // The updater for the running application: its bundle's information file, `clock`, HTTPS
    // with the system's trust, the installed bundle, the update dialogs and a relaunch of its
    // program. A null `showAlert` hook shows the standard alert.
    static std::unique_ptr<Updater> makeForApplication(std::shared_ptr<Clock> clock, Hooks hooks,
                                                       QObject* parent = nullptr);

    // Whether the public-key entry is usable: non-empty and not a "REPLACE_" placeholder.
    static bool isFeedConfigured(const UpdateConfiguration& configuration);
    static RestartMailAlert restartMailAlert();

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool isStarted() const;

    // Brings the application forward and starts a check the user asked for.
    void checkForUpdates();
    // The "Check for Updates…" menu command: records "update_check" from the menu, then checks.
    void checkForUpdatesFromMenu();

    StandardUpdaterController& controller() { return *controller_; }

  signals:
    void canCheckForUpdatesChanged(bool canCheck);

  private:
    class Delegate;
    void activate();
    void setCanCheckForUpdates(bool value);
    void showRestartMailAlert(std::function<void()> resume);
    void track(const std::string& event, const PropertyValue::Dictionary& properties);

    bool canCheckForUpdates_ = false;
    std::shared_ptr<StandardUpdaterController> controller_;
    Hooks hooks_;
    std::shared_ptr<Delegate> delegate_;
};

}  // namespace tolvane

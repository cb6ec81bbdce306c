#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/logger.h"
#include "platform/updates/appcast.h"
#include "platform/updates/update_configuration.h"

namespace tolvane {

class HttpClient;

// How the update now being shown came about.
struct UpdateUserState {
    bool userInitiated = false;
};

// The application's answers to the updater's questions. Every call arrives on the main queue.
class UpdaterDelegate {
  public:
    virtual ~UpdaterDelegate() = default;
    // Whether scheduled finds are offered gently (through the user-driver questions below).
    virtual bool supportsGentleScheduledUpdateReminders() { return false; }
    // Whether the standard user interface shows an update that a scheduled check found.
    virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(const AppcastItem&,
                                                                      bool /*immediateFocus*/) {
        return true;
    }
    // The standard user interface is about to show (or not) an update.
    virtual void standardUserDriverWillHandleShowingUpdate(bool /*handleShowingUpdate*/,
                                                           const AppcastItem&,
                                                           const UpdateUserState&) {}
    // Return true to postpone the relaunch that installs `item`; then call `resume` (on the main
    // queue) when the installation may go on.
    virtual bool updaterShouldPostponeRelaunchForUpdate(const AppcastItem&,
                                                        std::function<void()> /*resume*/) {
        return false;
    }
};

// The updater's own windows. Tests answer at once; the program shows its dialogs.
class UpdateUserDriver {
  public:
    virtual ~UpdateUserDriver() = default;
    // An update was found; call `reply(true)` to download and install it, `reply(false)` to skip.
    virtual void showUpdateFound(const AppcastItem& item, const UpdateUserState& state,
                                 std::function<void(bool install)> reply) = 0;
    virtual void showUpdateNotFound(const UpdateUserState& state) = 0;
    virtual void showUpdaterError(const std::string& message, const UpdateUserState& state) = 0;
    virtual void showInstalling(const AppcastItem& /*item*/) {}
};

// The updater: scheduled and user-initiated checks of the signed feed, download, verification,
// unpacking beside the installed bundle, the swap and the relaunch. Main queue only.
class StandardUpdaterController : public std::enable_shared_from_this<StandardUpdaterController> {
  public:
    static constexpr double firstScheduledCheckDelay = 60.0;
    static constexpr double scheduledCheckInterval = 86'400.0;
    static constexpr double feedTimeout = 30.0;
    static constexpr double archiveTimeout = 600.0;
    static constexpr uint64_t maxFeedBytes = 1 << 20;
    static constexpr uint64_t maxArchiveBytes = uint64_t{512} << 20;

    struct Dependencies {
        UpdateConfiguration configuration;
        std::string currentVersion;
        std::filesystem::path installedBundle;  // <prefix>/lib/tolvane/Tolvane.app
        std::shared_ptr<Clock> clock;
        std::shared_ptr<HttpClient> http;
        std::shared_ptr<UpdateUserDriver> userDriver;
        // Starts the new copy of the application from the swapped-in bundle (tests record it).
        std::function<void(const std::filesystem::path& bundle)> relaunch;
    };

    static std::shared_ptr<StandardUpdaterController> make(Dependencies dependencies);
    ~StandardUpdaterController();

    void setDelegate(std::weak_ptr<UpdaterDelegate> delegate);
    // Observes whether a check can be started now: called with the current value at once and
    // with every change after it, on the main queue.
    void observeCanCheckForUpdates(std::function<void(bool)> observer);

    // Lets the scheduled checks begin; without it nothing is ever checked.
    void startUpdater();
    bool isStarted() const { return started_; }
    bool canCheckForUpdates() const;
    void checkForUpdates();              // user-initiated
    void checkForUpdatesInBackground();  // as the schedule does

    // What the last session ended with (tests, logs): "installed", "no_update", "declined",
    // or an error text.
    const std::string& lastOutcome() const { return lastOutcome_; }

  private:
    explicit StandardUpdaterController(Dependencies dependencies);
    void scheduleNextCheck(double delay);
    void beginCheck(UpdateUserState state);
    void feedArrived(UpdateUserState state, int status, const std::string& body,
                     const std::optional<std::string>& error);
    void offer(const AppcastItem& item, UpdateUserState state);
    void download(const AppcastItem& item, UpdateUserState state);
    void archiveArrived(const AppcastItem& item, UpdateUserState state, int status,
                        std::string body, const std::optional<std::string>& error);
    void install(const AppcastItem& item, const std::filesystem::path& staged);
    void finish(const std::string& outcome);
    void fail(const std::string& message, UpdateUserState state);
    void setSessionRunning(bool running);
    std::shared_ptr<UpdaterDelegate> delegate() const;

    Dependencies dependencies_;
    Logger logger_;
    std::weak_ptr<UpdaterDelegate> delegate_;
    std::vector<std::function<void(bool)>> observers_;
    bool started_ = false;
    bool sessionRunning_ = false;
    std::optional<Clock::TimerId> timer_;
    std::string lastOutcome_;
};

}  // namespace tolvane

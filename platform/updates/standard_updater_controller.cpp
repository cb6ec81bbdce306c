/*
 * Runs update sessions: fetch the feed, pick a newer item, offer it, download and verify the
 * archive, stage it, swap it in and relaunch. Each step is a method that either starts the next
 * one or ends the session through finish(), directly or by way of fail(). Replies from the clock,
 * the HTTP client, the user driver and the delegate come back through onMain(), which queues the
 * work on the main queue and drops it if the controller is gone. `started_` and `sessionRunning_`
 * together decide whether a new check may begin, so one session runs at a time.
 */
#include "platform/updates/standard_updater_controller.h"

#include <QUrl>

#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"
#include "platform/updates/appcast.h"
#include "platform/updates/bundle_installer.h"
#include "platform/updates/ed25519_signature.h"
#include "platform/updates/http_client.h"

namespace tolvane {
namespace {

// The feed and the archives come only over TLS, wherever they are.
bool isHttps(const std::string& text) {
    // Stricter than HttpClient::isAllowedURL(), which also lets http through to a loopback host.
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && url.scheme().toLower() == "https" && !url.host().isEmpty();
}

// The weak pointer is locked only when the work runs, and the lock keeps the controller alive
// until `work` returns. Queued work does not run inside the caller, even if an HTTP completion
// fires at once.
void onMain(std::weak_ptr<StandardUpdaterController> weak,
            std::function<void(StandardUpdaterController&)> work) {
    MainQueue::queue()->async([weak = std::move(weak), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

}  // namespace

// weak_from_this() yields a usable pointer only for an object owned by a shared_ptr, and the
// callbacks here depend on it.
std::shared_ptr<StandardUpdaterController> StandardUpdaterController::make(
    Dependencies dependencies) {
    return std::shared_ptr<StandardUpdaterController>(
        new StandardUpdaterController(std::move(dependencies)));
}

StandardUpdaterController::StandardUpdaterController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), logger_("app.tolvane.mac", "Updates") {
    required(dependencies_.clock, "StandardUpdaterController::Dependencies::clock");
}

StandardUpdaterController::~StandardUpdaterController() {
    // A timer that has already fired may still have work queued; the failed weak lock in onMain()
    // drops that.
    if (timer_) dependencies_.clock->cancel(*timer_);
}

void StandardUpdaterController::setDelegate(std::weak_ptr<UpdaterDelegate> delegate) {
    delegate_ = std::move(delegate);
}

// The result is not null: without a living delegate, a shared object with the base class answers
// is used, so callers need no check.
std::shared_ptr<UpdaterDelegate> StandardUpdaterController::delegate() const {
    auto strong = delegate_.lock();
    if (strong) return strong;
    static auto defaults = std::make_shared<UpdaterDelegate>();
    return defaults;
}

// The observer first gets the value as it was at this call, then one call per later change. Both
// go through the main queue and so arrive in that order.
void StandardUpdaterController::observeCanCheckForUpdates(std::function<void(bool)> observer) {
    observers_.push_back(observer);
    const bool value = canCheckForUpdates();
    onMain(weak_from_this(), [observer, value](StandardUpdaterController&) { observer(value); });
}

bool StandardUpdaterController::canCheckForUpdates() const {
    return started_ && !sessionRunning_;
}

void StandardUpdaterController::setSessionRunning(bool running) {
    const bool before = canCheckForUpdates();
    sessionRunning_ = running;
    const bool after = canCheckForUpdates();
    // Observers hear about changes in the combined value, not about each write to
    // `sessionRunning_`.
    if (before == after) return;
    for (const auto& observer : observers_)
        onMain(weak_from_this(),
               [observer, after](StandardUpdaterController&) { observer(after); });
}

void StandardUpdaterController::startUpdater() {
    // A second call must not start a second chain of timers.
    if (started_) return;
    const bool before = canCheckForUpdates();
    started_ = true;
    if (canCheckForUpdates() != before) {
        for (const auto& observer : observers_)
            onMain(weak_from_this(), [observer](StandardUpdaterController&) { observer(true); });
    }
    scheduleNextCheck(firstScheduledCheckDelay);
}

// Sets one timer, which sets the next when it fires. If a session is running at that moment the
// check is skipped, not put off, and the next try comes a full interval later.
void StandardUpdaterController::scheduleNextCheck(double delay) {
    std::weak_ptr<StandardUpdaterController> weak = weak_from_this();
    timer_ = dependencies_.clock->schedule(
        dependencies_.clock->monotonicNow() + secondsToMonotonic(delay), [weak] {
            onMain(weak, [](StandardUpdaterController& self) {
                // The timer has fired, so its handle is dropped before the destructor could cancel
                // it.
                self.timer_.reset();
                self.checkForUpdatesInBackground();
                self.scheduleNextCheck(scheduledCheckInterval);
            });
        });
}

void StandardUpdaterController::checkForUpdates() {
    if (!canCheckForUpdates()) return;
    beginCheck({true});
}

void StandardUpdaterController::checkForUpdatesInBackground() {
    if (!canCheckForUpdates()) return;
    beginCheck({false});
}

// Callers have checked canCheckForUpdates(). From here on each path has to reach finish(), or
// `sessionRunning_` stays set and later checks are turned away.
void StandardUpdaterController::beginCheck(UpdateUserState state) {
    setSessionRunning(true);
    const std::string& feed = dependencies_.configuration.feedURL;
    if (!isHttps(feed)) {
        fail("The update feed is not an https address.", state);
        return;
    }
    HttpRequest request;
    request.url = feed;
    request.timeoutSeconds = feedTimeout;
    request.maxResponseBytes = maxFeedBytes;
    std::weak_ptr<StandardUpdaterController> weak = weak_from_this();
    dependencies_.http->send(std::move(request), [weak, state](HttpResponse response) {
        onMain(weak, [state, response](StandardUpdaterController& self) {
            self.feedArrived(state, response.status, response.body, response.error);
        });
    });
}

void StandardUpdaterController::feedArrived(UpdateUserState state, int status,
                                            const std::string& body,
                                            const std::optional<std::string>& error) {
    // A transport error and a redirect both count as failure; status 0 in the message means no
    // HTTP reply came.
    if (error || status < 200 || status > 299) {
        fail("The update feed could not be loaded (status " + std::to_string(status) + ").", state);
        return;
    }
    auto feed = Appcast::parse(body);
    if (feed.error) {
        fail("The update feed could not be read: " + *feed.error, state);
        return;
    }
    auto best = Appcast::bestUpdate(feed.items, dependencies_.currentVersion);
    if (!best) {
        // The lack of an update is shown only to a user who asked; a scheduled check ends quietly.
        if (state.userInitiated && dependencies_.userDriver)
            dependencies_.userDriver->showUpdateNotFound(state);
        finish("no_update");
        return;
    }
    offer(*best, state);
}

void StandardUpdaterController::offer(const AppcastItem& item, UpdateUserState state) {
    auto answers = delegate();
    // For a scheduled check the delegate may take over the reminder itself. The session then ends
    // without a download, and a new check is needed to install.
    if (!state.userInitiated && answers->supportsGentleScheduledUpdateReminders() &&
        !answers->standardUserDriverShouldHandleShowingScheduledUpdate(item, false)) {
        answers->standardUserDriverWillHandleShowingUpdate(false, item, state);
        finish("left_to_application");
        return;
    }
    answers->standardUserDriverWillHandleShowingUpdate(true, item, state);
    if (!dependencies_.userDriver) {
        finish("declined");
        return;
    }
    std::weak_ptr<StandardUpdaterController> weak = weak_from_this();
    // Copies of the callback share this flag, so a driver that answers twice cannot start two
    // downloads or end the session twice.
    auto replied = std::make_shared<bool>(false);
    dependencies_.userDriver->showUpdateFound(
        item, state, [weak, item, state, replied](bool install) {
            if (*replied) return;
            *replied = true;
            onMain(weak, [item, state, install](StandardUpdaterController& self) {
                if (install) {
                    self.download(item, state);
                } else {
                    self.finish("declined");
                }
            });
        });
}

void StandardUpdaterController::download(const AppcastItem& item, UpdateUserState state) {
    if (!isHttps(item.archiveURL)) {
        fail("The update archive is not at an https address.", state);
        return;
    }
    // The length comes from the feed. It is bounded here because it becomes the download limit
    // below.
    if (item.length == 0 || item.length > maxArchiveBytes) {
        fail("The update archive has an unacceptable size.", state);
        return;
    }
    HttpRequest request;
    request.url = item.archiveURL;
    request.timeoutSeconds = archiveTimeout;
    // A longer reply is stopped by the client as an error; a shorter one is caught by the length
    // test in archiveArrived().
    request.maxResponseBytes = static_cast<size_t>(item.length);
    std::weak_ptr<StandardUpdaterController> weak = weak_from_this();
    dependencies_.http->send(std::move(request), [weak, item, state](HttpResponse response) {
        onMain(weak, [item, state,
                      response = std::move(response)](StandardUpdaterController& self) mutable {
            self.archiveArrived(item, state, response.status, std::move(response.body),
                                response.error);
        });
    });
}

// The order matters: cheap tests of status and length come first, then the signature, and only
// then does stage() write to disk. Once staging has succeeded, the folder must be either discarded
// or handed to install().
void StandardUpdaterController::archiveArrived(const AppcastItem& item, UpdateUserState state,
                                               int status, std::string body,
                                               const std::optional<std::string>& error) {
    if (error) {
        fail("The update could not be downloaded: " + *error, state);
        return;
    }
    if (status < 200 || status > 299) {
        fail("The update could not be downloaded (status " + std::to_string(status) + ").", state);
        return;
    }
    if (body.size() != item.length) {
        fail("The update archive does not have the announced length.", state);
        return;
    }
    // Nothing is unpacked before the archive is known to come from the key's owner.
    if (!Ed25519Signature::verify(dependencies_.configuration.publicKey, item.edSignature, body)) {
        fail("The update archive's signature is not valid.", state);
        return;
    }
    auto staged = BundleInstaller::stage(body, dependencies_.installedBundle);
    if (auto* message = std::get_if<std::string>(&staged)) {
        fail("The update could not be unpacked: " + *message, state);
        return;
    }
    // The signature covers the archive, not the version it is offered under: a signed older
    // archive offered as a newer version would roll the application back.
    const auto& unpacked = std::get<BundleInstaller::Staged>(staged);
    const auto version = BundleInstaller::shortVersion(unpacked.bundle);
    // compareVersions() gives none for an unusable version, and none also differs from 0, so that
    // is refused too. Missing components count as 0, so "1.2" matches "1.2.0".
    if (!version || Appcast::compareVersions(*version, item.version) != 0) {
        BundleInstaller::discard(unpacked);
        fail("The update archive holds version " + version.value_or("(none)") +
                 ", not the announced " + item.version + ".",
             state);
        return;
    }
    install(item, unpacked.folder);
}

void StandardUpdaterController::install(const AppcastItem& item,
                                        const std::filesystem::path& stagedFolder) {
    if (dependencies_.userDriver) dependencies_.userDriver->showInstalling(item);
    // Rebuilds the same bundle path that stage() made: the staging folder plus the installed
    // bundle's name.
    BundleInstaller::Staged staged{stagedFolder,
                                   stagedFolder / dependencies_.installedBundle.filename()};
    std::weak_ptr<StandardUpdaterController> weak = weak_from_this();
    auto resumed = std::make_shared<bool>(false);
    // The delegate may keep this and call it later. Until then the session stays open and the
    // staged folder stays on disk; the shared flag makes repeated calls harmless.
    auto swapAndRelaunch = [weak, staged, resumed] {
        if (*resumed) return;
        *resumed = true;
        onMain(weak, [staged](StandardUpdaterController& self) {
            if (auto error = BundleInstaller::swapIn(staged, self.dependencies_.installedBundle)) {
                // swapIn() removes the staging folder only on success.
                BundleInstaller::discard(staged);
                self.fail("The update could not be installed: " + *error, {false});
                return;
            }
            self.logger_.notice("Update installed; relaunching");
            // The session is closed before the relaunch callback is called.
            self.finish("installed");
            if (self.dependencies_.relaunch)
                self.dependencies_.relaunch(self.dependencies_.installedBundle);
        });
    };
    // True means the delegate has taken over the timing and will call `swapAndRelaunch` itself;
    // otherwise the swap is queued now.
    if (!delegate()->updaterShouldPostponeRelaunchForUpdate(item, swapAndRelaunch))
        swapAndRelaunch();
}

// Every failure is logged and becomes the outcome, but the driver shows it only when the user
// started the check.
void StandardUpdaterController::fail(const std::string& message, UpdateUserState state) {
    logger_.error("Update failed: %{public}s", {message});
    if (state.userInitiated && dependencies_.userDriver)
        dependencies_.userDriver->showUpdaterError(message, state);
    finish(message);
}

// The common end of a session. The outcome is a short word such as "no_update" or "installed", or
// the message passed to fail(); clearing the flag lets the next check begin.
void StandardUpdaterController::finish(const std::string& outcome) {
    lastOutcome_ = outcome;
    setSessionRunning(false);
}

}  // namespace tolvane

/*
 * Tracks whether the login item is registered and moves the application between accessory and
 * regular policy. Changes go to the login item service, whose status is then read back into a
 * cached copy, and the changed signal tells listeners to look at that copy and the error text.
 */
#include "app/shell/background_launcher.h"

#include <QPointer>
#include <QWidget>

#include "app/shell/localized.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window_kinds.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

BackgroundLauncher::BackgroundLauncher(std::shared_ptr<LoginItemService> service,
                                       std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), service_(std::move(service)), defaults_(std::move(defaults)) {
    status_ = service_->status();
}

bool BackgroundLauncher::isEnabled() const {
    // Counting a pending approval as on keeps a switch that shows this value from falling back to
    // off while the user still has to approve.
    return status_ == AppServiceStatus::enabled || status_ == AppServiceStatus::requiresApproval;
}

void BackgroundLauncher::applyDefaultOnce() {
    if (!defaults_->boolean(defaultAppliedKey)) {
        // Marked first, so that a failure is not retried and a later "off" stays off. A mark that
        // cannot be written would have the default applied again at every launch, switching the
        // login item back on after the user turned it off.
        if (!defaults_->set(defaultAppliedKey, PropertyValue(true))) {
            logger_.error(
                "Not applying the background launch default: its mark could not be "
                "written");
            refresh();
            return;
        }
        setEnabled(true);
        return;
    }
    refresh();
}

void BackgroundLauncher::setEnabled(bool enabled) {
    // An earlier error is dropped before the new attempt, so the text describes the latest change
    // alone. refresh() leaves it in place.
    errorText_.reset();
    auto failure = enabled ? service_->registerItem() : service_->unregisterItem();
    if (!failure) {
        logger_.notice("Background launch enabled=%{public}s", {enabled ? "true" : "false"});
    } else {
        logger_.error("Login item change failed: %{public}s", {*failure});
        errorText_ = Localized::text(failureText).toStdString();
    }
    // Read back after a failure as well as a success, so the status is what the service reports
    // and not what was asked for.
    status_ = service_->status();
    emit changed();
}

void BackgroundLauncher::refresh() {
    status_ = service_->status();
    emit changed();
}

bool BackgroundLauncher::openLoginItemsSettings(Workspace& workspace) {
    return service_->openSystemSettingsLoginItems(workspace);
}

bool BackgroundLauncher::wasLaunchedAtLogin(const UserDefaults& defaults,
                                            const std::vector<std::string>& arguments) {
    if (defaults.boolean(launchedAtLoginKey)) return true;
    return LoginItemService::isLoginLaunch(arguments);
}

void BackgroundLauncher::enterBackground(Application& application) {
    application.setActivationPolicy(ActivationPolicy::accessory);
    // The closing runs later from the main queue, and the application may be gone by then; the
    // guarded pointer is null in that case.
    QPointer<Application> guard(&application);
    MainQueue::queue()->async([guard] {
        if (!guard) return;
        for (QWidget* window : guard->windows()) {
            if (!WindowKinds::isPanel(window) && WindowKinds::canBecomeMain(window))
                window->close();
        }
    });
}

void BackgroundLauncher::activate(Application& application) {
    // An application that is regular already is left alone, so this call does not pull it to the
    // front again.
    if (application.activationPolicy() == ActivationPolicy::regular) return;
    application.setActivationPolicy(ActivationPolicy::regular);
    application.activate(true);
}

}  // namespace tolvane

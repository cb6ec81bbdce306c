#include "app/shell/updater.h"

#include <QPointer>

#include "app/shell/analytics.h"
#include "app/shell/application_relauncher.h"
#include "app/shell/update_dialogs.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/main_queue.h"
#include "platform/updates/qt_http_client.h"
#include "platform/updates/standard_updater_controller.h"
#include "platform/updates/update_configuration.h"
#include "shared/app_info.h"

namespace tolvane {

// The framework's questions, answered for the owning Updater (which may be gone by the time a
// queued answer runs).
class Updater::Delegate : public UpdaterDelegate {
  public:
    explicit Delegate(Updater* owner) : owner_(owner) {}

    bool supportsGentleScheduledUpdateReminders() override { return true; }

    bool standardUserDriverShouldHandleShowingScheduledUpdate(const AppcastItem&, bool) override {
        return true;  // the application never shows scheduled updates itself
    }

    void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const AppcastItem&,
                                                   const UpdateUserState& state) override {
        // Something the user did not ask for is about to appear: a background application
        // comes forward first.
        if (handleShowingUpdate && !state.userInitiated && owner_) owner_->activate();
    }

    bool updaterShouldPostponeRelaunchForUpdate(const AppcastItem&,
                                                std::function<void()> resume) override {
        if (!owner_ || !owner_->hooks_.isMailRunning || !owner_->hooks_.isMailRunning())
            return false;
        QPointer<Updater> owner = owner_;
        MainQueue::queue()->async([owner, resume = std::move(resume)] {
            if (owner) {
                owner->showRestartMailAlert(resume);
            } else {
                resume();
            }
        });
        return true;
    }

  private:
    QPointer<Updater> owner_;
};

Updater::Updater(std::shared_ptr<StandardUpdaterController> controller,
                 const UpdateConfiguration& configuration, Hooks hooks, QObject* parent)
    : QObject(parent), controller_(std::move(controller)), hooks_(std::move(hooks)) {
    delegate_ = std::make_shared<Delegate>(this);
    controller_->setDelegate(delegate_);
    if (isFeedConfigured(configuration)) controller_->startUpdater();
    QPointer<Updater> self = this;
    controller_->observeCanCheckForUpdates([self](bool canCheck) {
        if (self) self->setCanCheckForUpdates(canCheck);
    });
}

Updater::~Updater() = default;

std::unique_ptr<Updater> Updater::makeForApplication(std::shared_ptr<Clock> clock, Hooks hooks,
                                                     QObject* parent) {
    const Bundle& bundle = Bundle::application();
    const UpdateConfiguration configuration = UpdateConfiguration::load(bundle.bundlePath());
    StandardUpdaterController::Dependencies dependencies;
    dependencies.configuration = configuration;
    dependencies.currentVersion = AppInfo::version();
    dependencies.installedBundle = bundle.bundlePath();
    dependencies.clock = std::move(clock);
    dependencies.http = std::make_shared<QtHttpClient>();
    dependencies.userDriver = std::make_shared<UpdateDialogs>();
    if (hooks.relaunch) {
        dependencies.relaunch = hooks.relaunch;
    } else {
        dependencies.relaunch = [](const std::filesystem::path& bundle) {
            ApplicationRelauncher::relaunchFromBundle(bundle);
        };
    }
    auto controller = StandardUpdaterController::make(std::move(dependencies));
    if (!hooks.showAlert) hooks.showAlert = UpdateDialogs::showRestartMailAlert;
    return std::make_unique<Updater>(std::move(controller), configuration, std::move(hooks),
                                     parent);
}

bool Updater::isFeedConfigured(const UpdateConfiguration& configuration) {
    return configuration.hasUsablePublicKey();
}

Updater::RestartMailAlert Updater::restartMailAlert() {
    // Keys of the shell's catalogue, looked up when the alert shows.
    return {//: Title of the alert before an update is installed while Mail is open.
            QT_TRANSLATE_NOOP("Localized", "Restart Mail after this update"),
            //: Text of the alert before an update is installed while Mail is open. "Mail →
            //: Settings → Extensions" names the mail client's menu path.
            QT_TRANSLATE_NOOP("Localized",
                              "Mail stops using Tolvane when Tolvane is updated while Mail is "
                              "open. After the update, quit and reopen Mail, or untick and tick "
                              "Tolvane in Mail → Settings → Extensions."),
            //: Button of the alert before an update is installed while Mail is open.
            QT_TRANSLATE_NOOP("Localized", "Install Update")};
}

bool Updater::isStarted() const {
    return controller_->isStarted();
}

void Updater::activate() {
    if (hooks_.activate) hooks_.activate();
}

void Updater::checkForUpdates() {
    activate();
    controller_->checkForUpdates();
}

void Updater::checkForUpdatesFromMenu() {
    track("update_check", {{"source", PropertyValue("menu")}});
    activate();
    controller_->checkForUpdates();
}

void Updater::setCanCheckForUpdates(bool value) {
    if (canCheckForUpdates_ == value) return;
    canCheckForUpdates_ = value;
    emit canCheckForUpdatesChanged(value);
}

void Updater::showRestartMailAlert(std::function<void()> resume) {
    activate();
    const RestartMailAlert alert = restartMailAlert();
    track("update_mail_notice", {});
    if (!hooks_.showAlert) {
        resume();
        return;
    }
    // However the alert is closed, the installation goes on: it has one button.
    auto once = std::make_shared<bool>(false);
    hooks_.showAlert(alert, [resume = std::move(resume), once] {
        if (*once) return;
        *once = true;
        resume();
    });
}

void Updater::track(const std::string& event, const PropertyValue::Dictionary& properties) {
    if (hooks_.track) {
        hooks_.track(event, properties);
    } else {
        Analytics::track(event, properties);
    }
}

}  // namespace tolvane

#include "app/shell/updater.h"

#include "platform/updates/standard_updater_controller.h"

namespace tolvane {

class Updater::Delegate {};

Updater::Updater(std::shared_ptr<StandardUpdaterController> controller, const UpdateConfiguration&,
                 Hooks hooks, QObject* parent)
    : QObject(parent), controller_(std::move(controller)), hooks_(std::move(hooks)) {}
Updater::~Updater() = default;

std::unique_ptr<Updater> Updater::makeForApplication(Hooks hooks, QObject* parent) {
    return std::make_unique<Updater>(nullptr, UpdateConfiguration{}, std::move(hooks), parent);
}

bool Updater::isFeedConfigured(const UpdateConfiguration&) {
    return false;
}

Updater::RestartMailAlert Updater::restartMailAlert() {
    return {};
}

bool Updater::isStarted() const {
    return false;
}
void Updater::checkForUpdates() {}
void Updater::checkForUpdatesFromMenu() {}
void Updater::setCanCheckForUpdates(bool value) {
    canCheckForUpdates_ = value;
}
void Updater::showRestartMailAlert(std::function<void()> resume) {
    resume();
}
void Updater::track(const std::string&, const PropertyValue::Dictionary&) {}

}  // namespace tolvane

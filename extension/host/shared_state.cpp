#include "extension/host/shared_state.h"

#include <utility>

#include "shared/translation_overrides.h"

namespace tolvane {

SharedState::SharedState(std::shared_ptr<Clock> clock,
                         std::function<TranslationSettings()> loadSettings, Reload reload,
                         std::shared_ptr<DispatchQueue> queue)
    : queue_(queue ? std::move(queue) : DispatchQueue::makeSerial(queueLabel, QoS::utility)),
      reporter_(std::make_shared<const Reporter>(Reporter{.reload = std::move(reload)})),
      settings_(std::make_shared<CachedSnapshot<TranslationSettings>>(
          queue_, settingsMaxAge, std::move(loadSettings), std::move(clock))) {
    settings_->setOnBackgroundChange([reporter = reporter_] { reporter->changed("settings"); });
}

SharedState::~SharedState() {
    if (listener_ != 0) Notify::cancel(listener_);
    if (overridesListener_ != 0) Notify::cancel(overridesListener_);
}

TranslationSettings SharedState::loadSharedSettings() {
    auto defaults = TranslationSettings::sharedDefaults();
    return defaults ? TranslationSettings::load(*defaults) : TranslationSettings::defaultValue();
}

void SharedState::async(DispatchQueue::Work work) {
    queue_->async(std::move(work));
}

void SharedState::invalidateAll() {
    settings_->invalidate();
}

unsigned SharedState::startListening(std::shared_ptr<DispatchQueue> handlerQueue) {
    // The handler holds the snapshot itself, so a late delivery never reaches a freed object.
    listener_ = Notify::registerDispatch(TranslationSettings::changedNotification, handlerQueue,
                                         [settings = settings_] { settings->invalidate(); });
    // The application's changes to stored choices and rules change what the open messages
    // show; the stores re-read their files, so only the reload is needed.
    overridesListener_ = Notify::registerDispatch(
        TranslationOverrides::changedNotification, std::move(handlerQueue), [reporter = reporter_] {
            if (reporter->reload) reporter->reload("overrides_changed", false);
        });
    unsigned status = listener_ != 0 ? 0u : 1u;
    reporter_->logger.notice("Listening for settings changes status=%{public}u", {status});
    return status;
}

void SharedState::sharedValueChanged(const std::string& name) {
    reporter_->changed(name);
}

void SharedState::Reporter::changed(const std::string& name) const {
    logger.notice("Shared %{public}s changed outside a notification; refreshing open emails",
                  {name});
    // The freshly stored snapshot stays: it already holds the new settings.
    if (reload) reload(name + "_changed", false);
}

}  // namespace tolvane

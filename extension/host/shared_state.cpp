#include "extension/host/shared_state.h"

#include <utility>

#include "shared/extension_status.h"
#include "shared/translation_overrides.h"

namespace tolvane {

namespace {

std::shared_ptr<SettingsFileWatch> makeWatch(const std::shared_ptr<Clock>& clock,
                                             const std::shared_ptr<DispatchQueue>& queue,
                                             SettingsFileWatch::File file,
                                             std::function<void()> readableAgain) {
    if (!file.stat || !file.readStatus) return nullptr;
    return std::make_shared<SettingsFileWatch>(clock, queue, std::move(file),
                                               std::move(readableAgain));
}

}  // namespace

SharedState::SharedState(std::shared_ptr<Clock> clock,
                         std::function<TranslationSettings()> loadSettings, Reload reload,
                         std::shared_ptr<DispatchQueue> queue, SettingsFileWatch::File settingsFile)
    : queue_(queue ? std::move(queue) : DispatchQueue::makeSerial(queueLabel, QoS::utility)),
      reporter_(std::make_shared<const Reporter>(Reporter{.reload = std::move(reload)})),
      watch_(makeWatch(clock, queue_, std::move(settingsFile),
                       [reporter = reporter_] { reporter->readable(); })),
      settings_(std::make_shared<CachedSnapshot<SettingsReading>>(
          queue_, settingsMaxAge,
          [watch = watch_, load = std::move(loadSettings)] {
              return watch ? watch->load(load)
                           : SettingsReading{load(), SettingsReading::FileState::usable};
          },
          std::move(clock))) {
    settings_->setOnBackgroundChange([reporter = reporter_] { reporter->changed("settings"); });
    if (watch_) watch_->follow(settings_);
}

SharedState::~SharedState() {
    if (listener_ != 0) Notify::cancel(listener_);
    if (overridesListener_ != 0) Notify::cancel(overridesListener_);
}

TranslationSettings SharedState::loadSharedSettings() {
    auto defaults = TranslationSettings::sharedDefaults();
    return defaults ? TranslationSettings::load(*defaults) : TranslationSettings::defaultValue();
}

SettingsFileWatch::File SharedState::sharedSettingsFile() {
    // The suite is opened afresh at each look, as every reader of the shared settings does.
    return {
        .stat =
            [] {
                auto defaults = TranslationSettings::sharedDefaults();
                return defaults ? FileStore(defaults->path()).stat() : StoredFile{};
            },
        .readStatus =
            [] {
                auto defaults = TranslationSettings::sharedDefaults();
                return defaults ? defaults->readStatus() : Status();
            },
        .changed =
            [] {
                if (auto defaults = TranslationSettings::sharedDefaults())
                    ExtensionStatus::restoreSeen(*defaults);
            },
    };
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

void SharedState::Reporter::readable() const {
    logger.notice("Shared settings can be read again; refreshing open emails");
    // The snapshot was dropped already: the decodes this asks for read the file afresh.
    if (reload) reload("settings_readable", false);
}

}  // namespace tolvane

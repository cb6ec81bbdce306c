#include "extension/host/shared_state.h"

#include <atomic>
#include <utility>

#include "shared/translation_overrides.h"

namespace tolvane {

// Follows a settings file that could not be read at a load of the snapshot, every
// unreadableCheckSeconds on the shared-state queue, until it reads again. Shared by the
// snapshot's load (on the decode threads and the queue) and its own timers.
class SharedState::UnreadableFileWatch
    : public std::enable_shared_from_this<SharedState::UnreadableFileWatch> {
  public:
    UnreadableFileWatch(std::shared_ptr<Clock> clock, std::shared_ptr<DispatchQueue> queue,
                        ReadStatus readStatus, std::shared_ptr<const Reporter> reporter)
        : clock_(std::move(clock)),
          queue_(std::move(queue)),
          readStatus_(std::move(readStatus)),
          reporter_(std::move(reporter)) {}

    void follow(std::weak_ptr<CachedSnapshot<TranslationSettings>> snapshot) {
        snapshot_ = std::move(snapshot);
    }

    // The snapshot's load. The file is asked before and after the read: a file mended during
    // the read would otherwise leave the defaults held with nothing watching.
    TranslationSettings load(const std::function<TranslationSettings()>& loadSettings) {
        if (!readStatus_) return loadSettings();
        const bool unreadableBefore = !readStatus_().ok();
        TranslationSettings settings = loadSettings();
        if (unreadableBefore || !readStatus_().ok()) start();
        return settings;
    }

  private:
    void start() {
        if (watching_.exchange(true)) return;
        scheduleCheck();
    }

    void scheduleCheck() {
        clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(unreadableCheckSeconds),
                         [weak = weak_from_this()] {
                             if (auto self = weak.lock())
                                 self->queue_->async([self] { self->check(); });
                         });
    }

    void check() {
        if (!readStatus_().ok()) {
            scheduleCheck();
            return;
        }
        watching_ = false;
        if (auto snapshot = snapshot_.lock()) snapshot->invalidate();
        reporter_->readable();
    }

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<DispatchQueue> queue_;
    ReadStatus readStatus_;
    std::shared_ptr<const Reporter> reporter_;
    std::weak_ptr<CachedSnapshot<TranslationSettings>> snapshot_;
    std::atomic<bool> watching_{false};
};

SharedState::SharedState(std::shared_ptr<Clock> clock,
                         std::function<TranslationSettings()> loadSettings, Reload reload,
                         std::shared_ptr<DispatchQueue> queue, ReadStatus settingsReadStatus)
    : queue_(queue ? std::move(queue) : DispatchQueue::makeSerial(queueLabel, QoS::utility)),
      reporter_(std::make_shared<const Reporter>(Reporter{.reload = std::move(reload)})),
      watch_(std::make_shared<UnreadableFileWatch>(clock, queue_, std::move(settingsReadStatus),
                                                   reporter_)),
      settings_(std::make_shared<CachedSnapshot<TranslationSettings>>(
          queue_, settingsMaxAge,
          [watch = watch_, load = std::move(loadSettings)] { return watch->load(load); },
          std::move(clock))) {
    settings_->setOnBackgroundChange([reporter = reporter_] { reporter->changed("settings"); });
    watch_->follow(settings_);
}

SharedState::~SharedState() {
    if (listener_ != 0) Notify::cancel(listener_);
    if (overridesListener_ != 0) Notify::cancel(overridesListener_);
}

TranslationSettings SharedState::loadSharedSettings() {
    auto defaults = TranslationSettings::sharedDefaults();
    return defaults ? TranslationSettings::load(*defaults) : TranslationSettings::defaultValue();
}

Status SharedState::sharedSettingsReadStatus() {
    auto defaults = TranslationSettings::sharedDefaults();
    return defaults ? defaults->readStatus() : Status();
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

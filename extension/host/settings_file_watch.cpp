#include "extension/host/settings_file_watch.h"

#include <utility>

namespace tolvane {

namespace {

// Whether two looks found the same version of the file: nothing there both times, the same
// refusal, or the same identity.
bool sameVersion(const StoredFile& a, const StoredFile& b) {
    return a.state == b.state && a.identity == b.identity && a.error == b.error;
}

}  // namespace

SettingsFileWatch::SettingsFileWatch(std::shared_ptr<Clock> clock,
                                     std::shared_ptr<DispatchQueue> queue, File file,
                                     std::function<void()> readableAgain)
    : clock_(std::move(clock)),
      queue_(std::move(queue)),
      file_(std::move(file)),
      readableAgain_(std::move(readableAgain)) {}

SettingsFileWatch::~SettingsFileWatch() {
    std::lock_guard lock(mutex_);
    if (timer_) clock_->cancel(*timer_);
}

void SettingsFileWatch::follow(std::weak_ptr<CachedSnapshot<SettingsReading>> snapshot) {
    snapshot_ = std::move(snapshot);
}

SettingsFileWatch::Look SettingsFileWatch::look() const {
    return Look{file_.stat(), SettingsReading::stateOf(file_.readStatus())};
}

SettingsReading SettingsFileWatch::load(const std::function<TranslationSettings()>& loadSettings) {
    if (!started_.exchange(true)) {
        const Look first = look();
        {
            std::lock_guard lock(mutex_);
            last_ = first;
        }
        scheduleCheck();
    }
    const SettingsReading::FileState state = SettingsReading::stateOf(file_.readStatus());
    return SettingsReading{loadSettings(), state};
}

void SettingsFileWatch::scheduleCheck() {
    // Not under the lock: a clock that fires at once may run the check on this thread.
    const Clock::TimerId timer = clock_->schedule(
        clock_->monotonicNow() + secondsToMonotonic(checkSeconds), [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->queue_->async([self] { self->check(); });
        });
    std::lock_guard lock(mutex_);
    timer_ = timer;
}

void SettingsFileWatch::check() {
    scheduleCheck();
    const Look now = look();
    std::optional<Look> before;
    {
        std::lock_guard lock(mutex_);
        before = std::exchange(last_, now);
    }
    if (before && sameVersion(before->file, now.file)) return;
    using FileState = SettingsReading::FileState;
    auto snapshot = snapshot_.lock();
    if (before && before->state != FileState::usable && now.state == FileState::usable) {
        // Settings read while the file could not be read were the defaults, whatever they
        // compare equal to: the decodes this asks for read the file afresh.
        if (snapshot) snapshot->invalidate();
        if (readableAgain_) readableAgain_();
    } else if (snapshot) {
        // Compared with the settings the file's state: a file that stops reading where there was
        // none gives the defaults again, and the messages then say they are the defaults.
        snapshot->refresh();
    }
    if (now.state == FileState::usable && file_.changed) file_.changed();
}

}  // namespace tolvane

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "extension/host/cached_snapshot.h"
#include "extension/host/settings_reading.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/result.h"
#include "shared/translation_settings.h"

namespace tolvane {

// Follows the shared settings file for the settings snapshot, whichever way it changes: made
// unreadable or damaged, moved away, put back or replaced by a rename, edited in place. None of
// these posts the change notification, and the snapshot alone would hold what it read for 60 s.
//
// Every `checkSeconds` (the settings window's sync) the file is looked at without being read:
// one stat on the shared-state queue, never on the mail client's time. Only when what it finds
// differs from the last look (absent, unreadable, or another identity: inode, size, times) is it
// read: the snapshot is refreshed, and a change to the settings it held or to the file's state
// (SettingsReading: usable, unreadable, damaged) asks the mail client to show its messages again
// ("settings_changed"); a file that reads again after it could not be read drops the snapshot and
// asks for it as "settings_readable". A change that leaves both as they were (the extension's own
// status record written) asks for nothing.
//
// The checks start with the snapshot's first load and last as long as this object.
class SettingsFileWatch : public std::enable_shared_from_this<SettingsFileWatch> {
  public:
    static constexpr double checkSeconds = 2.0;

    // The settings file as the watch sees it.
    struct File {
        // What is at the file's place now, without reading it (FileStore::stat).
        std::function<StoredFile()> stat;
        // Why the settings cannot be read now; success when they read or the file is absent.
        std::function<::tolvane::Status()> readStatus;
        // Told on the queue after each change found while the file reads (or is absent), once
        // the snapshot follows it. Optional.
        std::function<void()> changed;
    };

    // `readableAgain` asks the mail client for its messages once the file reads again; the
    // snapshot reports a change of its settings itself (its onBackgroundChange).
    SettingsFileWatch(std::shared_ptr<Clock> clock, std::shared_ptr<DispatchQueue> queue, File file,
                      std::function<void()> readableAgain);
    ~SettingsFileWatch();
    SettingsFileWatch(const SettingsFileWatch&) = delete;
    SettingsFileWatch& operator=(const SettingsFileWatch&) = delete;

    void follow(std::weak_ptr<CachedSnapshot<SettingsReading>> snapshot);

    // The snapshot's load: `loadSettings` read with the file's state, and the checks started at
    // the first one. The file is looked at before the read, so a change during the read is found
    // by the next check.
    SettingsReading load(const std::function<TranslationSettings()>& loadSettings);

    // One check now (the timer's work, on the queue).
    void check();

  private:
    struct Look {
        StoredFile file;
        SettingsReading::FileState state = SettingsReading::FileState::usable;
    };
    Look look() const;
    void scheduleCheck();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<DispatchQueue> queue_;
    File file_;
    std::function<void()> readableAgain_;
    std::weak_ptr<CachedSnapshot<SettingsReading>> snapshot_;
    std::atomic<bool> started_{false};
    std::mutex mutex_;
    std::optional<Look> last_;             // the last look, under mutex_
    std::optional<Clock::TimerId> timer_;  // the next check, under mutex_
};

}  // namespace tolvane

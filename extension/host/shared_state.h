#pragma once

#include <functional>
#include <memory>
#include <string>

#include "extension/host/cached_snapshot.h"
#include "extension/host/settings_file_watch.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/notify.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The extension's process-wide state for decoding: the settings snapshot every decode reads, the
// serial utility queue on which the status record is written and snapshots are refreshed, and the
// listener for the settings change notification. The plug-in's entry makes one for the process
// and hands it to what needs it.
//
// The snapshot spares each decode a read of the settings; a change notification drops it, and a
// settings file that changes without one (made unreadable or damaged, moved away, put back or
// replaced, edited by hand) is followed within 2 s by its SettingsFileWatch: the mail client is
// then asked to show its messages again, decoded under the settings the file holds now, whenever
// those or the file's state (readable, unreadable, damaged) changed.
class SharedState {
  public:
    // Asks the mail client to reload its visible messages (reason, invalidate).
    using Reload = std::function<void(const std::string& reason, bool invalidate)>;

    static constexpr const char* queueLabel = "app.tolvane.mac.extension.shared-state";
    static constexpr double settingsMaxAge = 60.0;

    // `loadSettings` reads the settings record (loadSharedSettings in the plug-in); `queue` is the
    // shared-state queue, a new serial utility queue when null; `settingsFile` is the file the
    // record is read from (sharedSettingsFile in the plug-in), followed from the first load on;
    // without its `stat` and `readStatus`, it is never looked at.
    SharedState(std::shared_ptr<Clock> clock, std::function<TranslationSettings()> loadSettings,
                Reload reload, std::shared_ptr<DispatchQueue> queue = nullptr,
                SettingsFileWatch::File settingsFile = {});
    ~SharedState();
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    // The settings record of the shared suite (the defaults when nothing readable is stored).
    static TranslationSettings loadSharedSettings();
    // The shared suite's file, as the watch follows it: the extension's status record, which
    // lives in it, is written again when a change of the file lost what this process recorded.
    static SettingsFileWatch::File sharedSettingsFile();

    // The settings with the state of the file they were read from (SettingsReading).
    CachedSnapshot<SettingsReading>& settings() { return *settings_; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    // Runs `work` later on the shared-state queue.
    void async(DispatchQueue::Work work);
    void invalidateAll();

    // Registers for the settings change notification, whose handler (on `handlerQueue`) empties
    // the snapshot, and for the application's notification that stored choices or rules changed,
    // which asks the mail client to reload its visible messages. Called once per process; the
    // registration lasts as long as this object. Returns the registration's status, 0 when it
    // succeeded.
    unsigned startListening(
        std::shared_ptr<DispatchQueue> handlerQueue = DispatchQueue::global(QoS::utility));

    // A background refresh found `name` changed although no notification said so.
    void sharedValueChanged(const std::string& name);

  private:
    // What a background refresh reports to; shared with the refresh, which may outlive this object.
    struct Reporter {
        Logger logger{"app.tolvane.mac.extension", "SharedState"};
        Reload reload;
        void changed(const std::string& name) const;
        // The settings file reads again after settings were read while it could not be.
        void readable() const;
    };
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<const Reporter> reporter_;
    std::shared_ptr<SettingsFileWatch> watch_;
    std::shared_ptr<CachedSnapshot<SettingsReading>> settings_;
    Notify::Token listener_ = 0;
    Notify::Token overridesListener_ = 0;
};

}  // namespace tolvane

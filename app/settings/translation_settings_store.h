#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/language_downloads.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/published.h"
#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"
#include "platform/packages/language_pack_error.h"
#include "shared/extension_status.h"
#include "shared/settings_file_problem.h"
#include "shared/translation_availability.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The application's one observable copy of the shared settings record and of the extension's
// status record. It learns what the extension did only from the shared suite: a 2 s tick re-reads
// the status record (never going back on when Mail last used the extension) and the in-email-banner
// switch, and takes the settings record again whenever it differs from the one shown, whichever
// way the file changed (moved away, put back or replaced, edited in place). Every
// change the user makes goes through update(), which saves the record (version raised by one) and
// reports the change as usage events.
//
// Main queue only. Published fields change only when their value differs (except `settings`,
// which reload() and update() always assign); each change emits changed().
class TranslationSettingsStore final : public QObject, public Published<TranslationSettingsStore> {
    Q_OBJECT

  public:
    enum class PairStatus { unknown, installed, notDownloaded, unsupported, sameAsBase };

    struct SenderRule {
        std::string address;
        TranslationOverride::Mode mode;
        bool operator==(const SenderRule&) const = default;
    };

    // How the last download the window asked for ended without its language, for the language
    // and base it was asked for.
    using DownloadEnd = LanguageDownloads::End;

    using PairMap = std::map<std::string, TranslationAvailability::LanguagePair>;
    using StatusMap = std::map<std::string, TranslationAvailability::Status>;
    // Asks the availability of every pair at once and answers on the main queue; `recheck` false
    // asks once, without the re-check waits.
    using AvailabilityAsker =
        std::function<void(PairMap pairs, bool recheck, std::function<void(StatusMap)> answer)>;
    using EventSink =
        std::function<void(const std::string& event, const PropertyValue::Dictionary& properties)>;

    // What the store uses besides the shared suite; every null member but the clock has a working
    // default.
    struct Services {
        std::shared_ptr<Clock> clock;       // required
        AvailabilityAsker askAvailability;  // null: TranslationAvailability on the platform
        EventSink track;                    // null: events are dropped
        // The mail-client restart rule, given the extension's status record. Null: never needed.
        std::function<bool(const ExtensionStatus&)> mailNeedsRestart;
        // Quits and reopens the mail client; answers whether it was reopened. Null: answers false.
        std::function<void(std::function<void(bool reopened)>)> restartMail;
        // The languages the platform translates ("zh-TW" style identifiers allowed). Null: the
        // language packs' table.
        std::function<std::vector<std::string>()> supportedLanguages;
        // Whether the per-message choices, sender rules and saved results are read (off in tests
        // that have no container).
        bool readStorage = true;
    };

    static constexpr double syncInterval = 2.0;
    static constexpr double downloadPollInterval = 3.0;

    TranslationSettingsStore(std::shared_ptr<UserDefaults> shared, Services services,
                             QObject* parent = nullptr);
    ~TranslationSettingsStore() override;

    // Published state.
    const TranslationSettings& settings() const { return settings_; }
    const std::map<std::string, PairStatus>& statuses() const { return statuses_; }
    // The language whose download the window follows, requested or under way.
    std::optional<std::string> downloadingCode() const;
    // Whether the user confirmed the followed download (until then it only waits for them).
    bool downloadConfirmed() const;
    std::optional<DownloadEnd> downloadEnd() const { return downloads_->lastEnd(); }
    // The window's downloads into the base language; their outcomes are reported to it.
    LanguageDownloads& downloads() { return *downloads_; }
    const LanguageDownloads& downloads() const { return *downloads_; }
    const std::vector<std::string>& baseLanguageOptions() const { return baseLanguageOptions_; }
    const ExtensionStatus& extensionStatus() const { return extensionStatus_; }
    // Why the shared settings record cannot be read (success while it can): the window then
    // shows defaults it cannot trust and refuses changes, so it says why.
    const ::tolvane::Status& settingsFileStatus() const { return settingsFileStatus_; }
    // Why the last change to a record that reads was not written (success once a change is
    // written, or the 2 s tick finds the file writable again): what is shown is the user's, but
    // changes are not kept.
    const ::tolvane::Status& settingsSaveStatus() const { return settingsSaveStatus_; }
    // The file's problem as every screen tells it: a record that cannot be read first, then a
    // change that could not be written; none while it reads and saves.
    std::optional<SettingsFileProblem> settingsFileProblem() const;
    // The shared settings record's file; empty without a suite.
    std::filesystem::path settingsFile() const {
        return shared_ ? shared_->path() : std::filesystem::path();
    }
    bool mailNeedsRestart() const { return mailNeedsRestart_; }
    bool restartingMail() const { return restartingMail_; }
    bool restartNeedsUser() const { return restartNeedsUser_; }
    bool useInEmailBanner() const { return useInEmailBanner_; }
    const std::vector<SenderRule>& senderRules() const { return senderRules_; }
    const std::string& cacheSizeText() const { return cacheSizeText_; }
    int64_t overrideCount() const { return overrideCount_; }

    // A language whose download the settings window is asked to start; the window clears it.
    const std::optional<std::string>& downloadRequest() const { return downloadRequest_; }
    void setDownloadRequest(std::optional<std::string> code);

    // Refreshing.
    void updateMailNeedsRestart();
    void refreshStorageInfo();
    // Takes the settings record and the banner switch from the shared suite again, then refreshes.
    void reload();
    int reloadCount() const { return reloadCount_; }
    // Recomputes `statuses`; `done` (optional) runs on the main queue once this run has ended,
    // whether or not it published.
    void refreshStatuses(std::function<void()> done = nullptr);
    // First-use loading for a window that comes on screen.
    void load(std::function<void()> done = nullptr);
    void loadBaseLanguageOptions();
    // The 2 s tick's work (the timer calls it).
    void syncTick();

    // Changes.
    // Success when the change was saved (or there is no suite); else why not, as
    // settingsFileProblem() then tells it, and nothing is shown as changed.
    ::tolvane::Status update(const std::function<void(TranslationSettings&)>& transform,
                             bool track = true);
    void setMode(TranslationSettings::LanguageMode mode, const std::string& code);
    void addLanguage(const std::string& code);
    void removeLanguage(const std::string& code);
    void clearCache();
    void removeSenderRule(const std::string& address);
    void resetPerEmailChoices();
    void setUseInEmailBanner(bool value);
    void quitAndReopenMail(const std::string& source);
    // Starts following the download of `code` into the base, asked for at `source`, in place of
    // the one followed before (which ends without an event); answers the request to prepare, or
    // none for a code with no translatable form.
    std::optional<LanguageDownloads::Request> startDownload(const std::string& code,
                                                            const std::string& source);

    // The clock every time rule of the settings window reads.
    const std::shared_ptr<Clock>& clock() const { return clock_; }
    // Sends a usage event through the store's sink (the window's own events use it too).
    void track(const std::string& event, const PropertyValue::Dictionary& properties);

    // The events update() sends for a change from `before` to `after`, in order.
    void reportSettingChanges(const TranslationSettings& before, const TranslationSettings& after);

  signals:
    void changed();
    void didReload();
    void downloadRequestChanged();

  private:
    void scheduleSync();
    void startPolling();
    void schedulePollPass(uint64_t generation);
    // The downloads follow the base: a new one drops the followed download and its end, silently.
    void followBaseLanguage();
    void cancelPoll();
    // A change could not be saved, `written` saying why: publishes it (the record stays as
    // stored).
    void noteSaveFailure(const ::tolvane::Status& written);
    // The tick's look at the file: what it reads, and whether a change that failed can be
    // written now.
    void checkSettingsFile();
    // The status record stored now, with the newest lastSeen this store has read.
    ExtensionStatus readExtensionStatus() const;
    void runOnMain(std::function<void(TranslationSettingsStore&)> work);

    std::shared_ptr<UserDefaults> shared_;
    Services services_;
    std::shared_ptr<Clock> clock_;
    // Timers and queued work check it, and do nothing once the store is gone.
    Liveness liveness_;

    TranslationSettings settings_;
    std::map<std::string, PairStatus> statuses_;
    std::unique_ptr<LanguageDownloads> downloads_;
    std::vector<std::string> baseLanguageOptions_;
    ExtensionStatus extensionStatus_;
    ::tolvane::Status settingsFileStatus_;
    ::tolvane::Status settingsSaveStatus_;
    bool mailNeedsRestart_ = false;
    bool restartingMail_ = false;
    bool restartNeedsUser_ = false;
    bool useInEmailBanner_ = true;
    std::optional<std::string> downloadRequest_;
    std::vector<SenderRule> senderRules_;
    std::string cacheSizeText_;
    int64_t overrideCount_ = 0;

    uint64_t pollGeneration_ = 0;  // raised to cancel the running poll
    std::optional<Clock::TimerId> pollTimer_;
    bool pollRunning_ = false;
    bool didInitialLoad_ = false;
    uint64_t statusRefreshGeneration_ = 0;
    std::optional<Clock::TimerId> syncTimer_;
    int reloadCount_ = 0;
};

}  // namespace tolvane

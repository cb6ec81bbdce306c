/*
 * Keeps an in-memory copy of the shared settings and extension status for a settings window, and
 * carries the window's changes back to the shared file. A repeating timer re-reads the file, while
 * user changes go through a locked read-modify-write, and both paths end in publishing fields and
 * emitting changed(). Language statuses come from asynchronous questions whose answers count only
 * if the base and language list they were asked for still stand. A followed download is polled by
 * repeating those questions until it is no longer in progress. Generation counters discard
 * superseded work, and liveness tokens and guards stop queued callbacks from touching a destroyed
 * store.
 */
#include "app/settings/translation_settings_store.h"

#include <QLocale>
#include <algorithm>
#include <set>

#include "platform/foundation/logger.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/notify.h"
#include "platform/foundation/required.h"
#include "platform/packages/language_packs.h"
#include "platform/translation/translation_service.h"
#include "shared/translation_overrides.h"
#include "shared/translation_storage.h"

namespace tolvane {

namespace {

const Logger& storeLog() {
    static const Logger logger("app.tolvane.mac", "Settings");
    return logger;
}

// A language the platform supports but has not installed is shown as not downloaded. The switch
// has no default, so a compiler can warn about a new enumerator; a value outside the three cases
// ends as unknown.
TranslationSettingsStore::PairStatus pairStatus(TranslationAvailability::Status status) {
    using Status = TranslationAvailability::Status;
    switch (status) {
        case Status::installed:
            return TranslationSettingsStore::PairStatus::installed;
        case Status::supported:
            return TranslationSettingsStore::PairStatus::notDownloaded;
        case Status::unsupported:
            return TranslationSettingsStore::PairStatus::unsupported;
    }
    return TranslationSettingsStore::PairStatus::unknown;
}

// The default stands in both when the key is absent and when it holds something other than a bool,
// so a value of the wrong type is never converted.
bool readBannerSwitch(const UserDefaults& defaults) {
    auto value = defaults.object(BannerSettings::defaultsKey);
    if (value) {
        if (const bool* flag = value->get<bool>()) return *flag;
    }
    return BannerSettings::defaultUseInEmailBanner();
}

// The code offered for a platform language identifier: Chinese of Taiwan or Hong Kong is
// Traditional Chinese.
std::optional<std::string> baseOptionCode(const std::string& identifier) {
    if (identifier.empty()) return std::nullopt;
    // Both separators are accepted and only the first one splits. "zh_TW" gives language "zh" and
    // rest "TW", hence "zh-Hant"; "pt-BR" gives "pt"; "fr" has no separator, so substr takes the
    // whole string. An identifier that starts with a separator has no language and gives none.
    const auto dash = identifier.find_first_of("-_");
    const std::string language = identifier.substr(0, dash);
    if (language.empty()) return std::nullopt;
    if (language == "zh" && dash != std::string::npos) {
        const std::string rest = identifier.substr(dash + 1);
        if (rest == "TW" || rest == "HK" || rest == "Hant") return std::string("zh-Hant");
    }
    return language;
}

}  // namespace

// clock_ is initialised from services_, not from the parameter, which has been moved from by then.
// This relies on services_ being declared before clock_ in the class.
TranslationSettingsStore::TranslationSettingsStore(std::shared_ptr<UserDefaults> shared,
                                                   Services services, QObject* parent)
    : QObject(parent),
      shared_(std::move(shared)),
      services_(std::move(services)),
      clock_(required(services_.clock, "TranslationSettingsStore::Services::clock")) {
    // The default asker is filled in once here, so refreshStatuses() can call it without a null
    // check. Without recheck it passes an empty list of delays. It also converts between the
    // ordered maps of this class and the unordered ones of the availability API.
    if (!services_.askAvailability) {
        services_.askAvailability = [](PairMap pairs, bool recheck,
                                       std::function<void(StatusMap)> answer) {
            std::unordered_map<std::string, TranslationAvailability::LanguagePair> asked(
                pairs.begin(), pairs.end());
            TranslationAvailability::statuses<std::string>(
                asked,
                recheck ? TranslationAvailability::defaultRecheckDelays() : std::vector<double>{},
                TranslationAvailability::defaultStatusProvider(), MainQueue::queue(),
                [answer = std::move(answer)](
                    std::unordered_map<std::string, TranslationAvailability::Status> result) {
                    answer(StatusMap(result.begin(), result.end()));
                });
        };
    }
    // These fields are assigned directly, not published, because nobody can observe the store yet.
    // The language statuses stay empty until a first refreshStatuses() run has answered.
    if (shared_) {
        settingsFileStatus_ = shared_->readStatus();
        settings_ = TranslationSettings::load(*shared_);
        extensionStatus_ = ExtensionStatus::load(*shared_);
        useInEmailBanner_ = readBannerSwitch(*shared_);
    } else {
        settings_ = TranslationSettings::defaultValue();
        useInEmailBanner_ = BannerSettings::defaultUseInEmailBanner();
    }
    // The store asks the availability of every chosen language itself and tells the downloads
    // when the followed one is installed.
    downloads_ = std::make_unique<LanguageDownloads>(
        LanguageDownloads::Services{clock_, nullptr, services_.track});
    // The target is set before the signal is connected, so nothing emitted by this first call is
    // forwarded as a change of the store.
    downloads_->setTarget(settings_.baseLanguage);
    connect(downloads_.get(), &LanguageDownloads::changed, this,
            &TranslationSettingsStore::changed);
    scheduleSync();
    updateMailNeedsRestart();
}

// Cancelling stops only a timer that has not fired. Ending the liveness first also disarms
// callbacks that already sit in the main queue and would otherwise use the destroyed store.
TranslationSettingsStore::~TranslationSettingsStore() {
    liveness_.end();
    if (syncTimer_) clock_->cancel(*syncTimer_);
    if (pollTimer_) clock_->cancel(*pollTimer_);
}

// The work runs in a later turn of the main queue, after the calling method has finished its own
// updates and signals, and is skipped if the store is gone by then.
void TranslationSettingsStore::runOnMain(std::function<void(TranslationSettingsStore&)> work) {
    MainQueue::queue()->async(liveness_.guard([this, work = std::move(work)] { work(*this); }));
}

// Each timer fires once and the tick arms the next one. The spent timer id is dropped first, so
// the destructor never cancels a stale one, and the next tick is armed before the work, so the
// interval does not grow by the time syncTick() takes. The clock's callback only queues the tick,
// which keeps all state on the main queue.
void TranslationSettingsStore::scheduleSync() {
    auto tick = liveness_.guard([this] {
        syncTimer_.reset();
        scheduleSync();
        syncTick();
    });
    syncTimer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(syncInterval),
                                  [tick] { MainQueue::queue()->async(tick); });
}

void TranslationSettingsStore::track(const std::string& event,
                                     const PropertyValue::Dictionary& properties) {
    if (services_.track) services_.track(event, properties);
}

// The new value is not compared with the old one: asking for the same language twice signals
// twice, so a repeated request is still noticed. None clears the request.
void TranslationSettingsStore::setDownloadRequest(std::optional<std::string> code) {
    if (code) storeLog().info("Download requested for %{public}s", {*code});
    downloadRequest_ = std::move(code);
    emit downloadRequestChanged();
    emit changed();
}

std::optional<SettingsFileProblem> TranslationSettingsStore::settingsFileProblem() const {
    return SettingsFileProblem::of(settingsFileStatus_, settingsSaveStatus_,
                                   settingsFile().string());
}

// Needs a suite; syncTick() checks for one before calling.
void TranslationSettingsStore::checkSettingsFile() {
    publish(settingsFileStatus_, shared_->readStatus());
    // A file that cannot be read tells its own problem; a failed write is then no longer news.
    if (!settingsFileStatus_.ok()) {
        publish(settingsSaveStatus_, Status());
        return;
    }
    if (settingsSaveStatus_.ok()) return;
    // Tried only while a failed write is shown, so the card goes once space or rights are back.
    const Status now = shared_->writeStatus();
    if (now.ok()) {
        storeLog().notice("Settings can be saved to %{public}s again", {shared_->path().string()});
        publish(settingsSaveStatus_, Status());
    } else if (now.code() != settingsSaveStatus_.code()) {
        // Each try names its own temporary file: only another reason is news.
        publish(settingsSaveStatus_, now);
    }
}

// The order matters: the extension status is published before the restart rule runs, because that
// rule reads the stored copy. A difference in the settings record is handled last, through
// reload(), which also restarts the language questions.
void TranslationSettingsStore::syncTick() {
    if (shared_) {
        checkSettingsFile();
        publish(extensionStatus_, readExtensionStatus());
        publish(useInEmailBanner_, readBannerSwitch(*shared_));
    }
    updateMailNeedsRestart();
    refreshStorageInfo();
    // Taken whenever it differs from the record shown, not only when its version moved: a file
    // moved away, put back or replaced by a copy, or edited by hand, may hold another record of
    // the same version. Reading it costs nothing while the file is unchanged (the suite parses a
    // file only when its identity changed).
    if (shared_ && TranslationSettings::load(*shared_) != settings_) reload();
}

ExtensionStatus TranslationSettingsStore::readExtensionStatus() const {
    ExtensionStatus status = ExtensionStatus::load(*shared_);
    // When Mail last used the extension is a fact the file only records: a file moved away, or
    // replaced by an older copy, takes the record along but not the fact (and the plug-in writes
    // its stamp back within its own check of the file).
    const auto& known = extensionStatus_.lastSeen;
    // Only lastSeen is carried over; the other fields come from the file. If 10:05 is known and
    // the file says 10:00 or nothing, 10:05 stays; if the file says 10:07, that is taken.
    if (known && (!status.lastSeen || *status.lastSeen < *known)) status.lastSeen = known;
    return status;
}

// Without a restart rule the answer is false. Once no restart is needed, the request for the user
// to do it by hand is withdrawn too, however the restart came about.
void TranslationSettingsStore::updateMailNeedsRestart() {
    const bool needed = services_.mailNeedsRestart && services_.mailNeedsRestart(extensionStatus_);
    publish(mailNeedsRestart_, needed);
    if (!needed && restartNeedsUser_) publish(restartNeedsUser_, false);
}

// With readStorage off the three values keep what they had, which is their initial empty text,
// zero and empty list.
void TranslationSettingsStore::refreshStorageInfo() {
    if (!services_.readStorage) return;
    publish(cacheSizeText_,
            QLocale().formattedDataSize(TranslationStorage::cacheSize()).toStdString());
    publish(overrideCount_, static_cast<int64_t>(TranslationOverrides::emails().count()));
    std::vector<SenderRule> rules;
    for (const auto& [address, override] : TranslationOverrides::senders().sortedEntries()) {
        // A sender entry may exist without a mode; only those with one are listed as rules.
        if (override.mode) rules.push_back({address, *override.mode});
    }
    publish(senderRules_, std::move(rules));
}

std::optional<std::string> TranslationSettingsStore::downloadingCode() const {
    const auto codes = downloads_->inProgress();
    if (codes.empty()) return std::nullopt;
    return codes.front();
}

// False both when nothing is followed and when the followed download is in progress with a status
// other than downloading.
bool TranslationSettingsStore::downloadConfirmed() const {
    const auto code = downloadingCode();
    return code && downloads_->status(*code) == LanguageDownloads::Status::downloading;
}

// Call this after settings_ holds the new base, since both the target and the interim statuses are
// taken from it. A status run still waiting for the old base cannot overwrite them: its answer is
// rejected when the base is compared.
void TranslationSettingsStore::followBaseLanguage() {
    downloads_->setTarget(settings_.baseLanguage);
    cancelPoll();
    // The statuses were asked against the old base: until the new answers come, only what is
    // known without asking stands, so no tile or card tells of the old base's languages.
    std::map<std::string, PairStatus> known;
    const std::string baseCode = TranslationSettings::normalizedLanguage(settings_.baseLanguage);
    for (const auto& code : settings_.detectLanguages) {
        if (code == baseCode) {
            known[code] = PairStatus::sameAsBase;
        } else if (!TranslationSettings::translatableCode(code)) {
            known[code] = PairStatus::unsupported;
        } else {
            known[code] = PairStatus::unknown;
        }
    }
    publish(statuses_, std::move(known));
}

// Cancelling the timer is not enough, because a pass may already be queued or waiting for
// availability answers. Raising the generation makes such a pass stop at its next check. Calling
// this with no poll running is harmless.
void TranslationSettingsStore::cancelPoll() {
    ++pollGeneration_;
    if (pollTimer_) clock_->cancel(*pollTimer_);
    pollTimer_.reset();
    pollRunning_ = false;
}

void TranslationSettingsStore::reload() {
    const TranslationSettings loaded =
        shared_ ? TranslationSettings::load(*shared_) : TranslationSettings::defaultValue();
    // Compared before settings_ is overwritten, as the old base is lost afterwards. If only other
    // fields changed, the poll goes on and the present statuses stay until the new answers arrive.
    const bool baseChanged = loaded.baseLanguage != settings_.baseLanguage;
    settings_ = loaded;
    if (baseChanged) followBaseLanguage();
    ++reloadCount_;
    emit changed();
    if (shared_) publish(useInEmailBanner_, readBannerSwitch(*shared_));
    refreshStorageInfo();
    emit didReload();
    runOnMain([](TranslationSettingsStore& store) { store.refreshStatuses(); });
}

void TranslationSettingsStore::refreshStatuses(std::function<void()> done) {
    // Only the newest run may publish. If run 1 answers after run 2 has started, 1 differs from 2,
    // so its result is dropped, yet its done callback still runs.
    const uint64_t generation = ++statusRefreshGeneration_;
    const TranslationSettings copy = settings_;
    const std::string baseCode = TranslationSettings::normalizedLanguage(copy.baseLanguage);
    auto result = std::make_shared<std::map<std::string, PairStatus>>();
    PairMap pairs;
    for (const auto& code : copy.detectLanguages) {
        if (code == baseCode) {
            (*result)[code] = PairStatus::sameAsBase;
        } else if (auto translatable = TranslationSettings::translatableCode(code)) {
            pairs[code] = {*translatable, copy.baseLanguage};
        } else {
            (*result)[code] = PairStatus::unsupported;
        }
    }
    // The result is shared because the codes settled without asking are filled in here and the
    // asked ones are added when the answer comes. If the store is gone by then, the callback
    // returns at once and done is not called either.
    auto finish = [this, alive = liveness_.token(), generation, copy, result,
                   done = std::move(done)](StatusMap answers) {
        if (!alive) return;
        for (const auto& [code, answer] : answers) (*result)[code] = pairStatus(answer);
        // The generation alone does not cover every change: removeLanguage() alters the list
        // without starting a new run. Comparing the base and the list as well keeps answers for an
        // outdated record from being published.
        if (generation == statusRefreshGeneration_ && settings_.baseLanguage == copy.baseLanguage &&
            settings_.detectLanguages == copy.detectLanguages) {
            publish(statuses_, *result);
            if (const auto followed = downloadingCode()) {
                auto found = result->find(*followed);
                if (found != result->end() && found->second == PairStatus::installed) {
                    downloads_->answer(*followed, LanguageAvailability::Status::installed);
                }
            }
        }
        if (done) done();
    };
    if (pairs.empty()) {
        // Nothing to ask: answer on the main queue all the same, so every run ends the same way.
        MainQueue::queue()->async([finish = std::move(finish)]() mutable { finish({}); });
        return;
    }
    // While a download is followed the question is asked once, without the re-check waits, because
    // the poll repeats it anyway.
    services_.askAvailability(std::move(pairs), !downloadingCode(), std::move(finish));
}

// The base language options are built on the first call only, while statuses and storage figures
// are refreshed on every call. The storage figures are read after the statuses have ended and
// before done runs.
void TranslationSettingsStore::load(std::function<void()> done) {
    if (!didInitialLoad_) {
        didInitialLoad_ = true;
        loadBaseLanguageOptions();
    }
    refreshStatuses([this, alive = liveness_.token(), done = std::move(done)] {
        if (alive) refreshStorageInfo();
        if (done) done();
    });
}

void TranslationSettingsStore::loadBaseLanguageOptions() {
    const std::vector<std::string> supported =
        services_.supportedLanguages
            ? services_.supportedLanguages()
            : LanguagePacks::supportedLanguages(TranslationService::shared());
    // The set merges identifiers that lead to one option: "zh-TW" and "zh-HK" together give a
    // single "zh-Hant". If no usable identifier is left, the fixed list of the settings record
    // takes over.
    std::set<std::string> codes;
    for (const auto& identifier : supported) {
        if (auto code = baseOptionCode(identifier)) codes.insert(*code);
    }
    if (codes.empty()) {
        const auto fixed =
            TranslationSettings::supportedTranslationLanguages(settings_.baseLanguage);
        codes.insert(fixed.begin(), fixed.end());
    }
    // Serbo-Croatian is offered by the names of its standards, as in every other list.
    std::erase_if(codes, [](const std::string& code) {
        return TranslationSettings::isUmbrellaLanguage(code);
    });
    // Added after the umbrella languages are removed, so the current base is always among the
    // options, even if it is one of those or the platform does not list it.
    codes.insert(settings_.baseLanguage);
    std::vector<std::pair<QString, std::string>> named;
    for (const auto& code : codes) {
        named.emplace_back(QString::fromStdString(TranslationSettings::displayName(code)), code);
    }
    // Names are compared by the user's locale and without regard to case. Names that compare equal
    // keep the code order of the set, so the list does not vary between runs.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first.toCaseFolded(), b.first.toCaseFolded()) < 0;
    });
    std::vector<std::string> sorted;
    for (auto& entry : named) sorted.push_back(std::move(entry.second));
    publish(baseLanguageOptions_, std::move(sorted));
}

Status TranslationSettingsStore::update(const std::function<void(TranslationSettings&)>& transform,
                                        bool track) {
    // The transform applies to the record stored at the moment of the write (read under the
    // suite's lock), so a change the options popup saved meanwhile is never lost. Nothing else
    // runs under that lock: the usage events go out once it is released.
    std::optional<TranslationSettings> before;
    TranslationSettings after;
    // Captures the record on both sides of the transform, for use after the lock is released.
    // Whether before was set later tells if the change ran during the write.
    auto change = [&](TranslationSettings& record) {
        before = record;
        transform(record);
        after = record;
    };
    std::optional<TranslationSettings> stored;
    if (shared_) {
        Result<TranslationSettings> written = TranslationSettings::update(*shared_, change);
        if (!written) {
            // The record stays as it is on disk and on screen: showing the change would only
            // make it vanish at the next sync.
            noteSaveFailure(written.status());
            // noteSaveFailure() has just published both statuses, and an unreadable file takes
            // precedence over the failed write, as it does in settingsFileProblem().
            return settingsFileStatus_.ok() ? settingsSaveStatus_ : settingsFileStatus_;
        }
        stored = std::move(*written);
        publish(settingsFileStatus_, Status());
        publish(settingsSaveStatus_, Status());
    }
    if (!before) {
        // Nothing could be stored: the change applies to what a reader sees now.
        after = shared_ ? TranslationSettings::load(*shared_) : TranslationSettings::defaultValue();
        change(after);
    }
    // The old side is the record found at the write, not the one on screen, so a change another
    // writer saved meanwhile is not reported as this one. Normalizing both sides keeps a mere
    // difference of form from sending events.
    if (track) reportSettingChanges(before->normalized(), after.normalized());
    // Compared with the base on screen, unlike the events above: a base another writer changed,
    // picked up by this write, must also move the downloads and statuses.
    const bool baseChanged = after.baseLanguage != settings_.baseLanguage;
    if (stored) {
        settings_ = *stored;
    } else {
        after = after.normalized();
        // Nothing was written, so the version is raised here, for example from 7 to 8. At the
        // largest int64_t it stays, since signed overflow is undefined.
        if (after.version < INT64_MAX) after.version += 1;
        settings_ = after;
    }
    emit changed();
    if (baseChanged) {
        followBaseLanguage();
        runOnMain([](TranslationSettingsStore& store) { store.refreshStatuses(); });
    }
    return {};
}

void TranslationSettingsStore::reportSettingChanges(const TranslationSettings& old,
                                                    const TranslationSettings& now) {
    if (old.enabled != now.enabled) {
        this->track("setting_changed", {{"setting", "enabled"}, {"value", now.enabled}});
    }
    if (old.baseLanguage != now.baseLanguage) {
        this->track("setting_changed", {{"setting", "base_language"},
                                        {"value", now.baseLanguage},
                                        {"from", old.baseLanguage}});
    }
    if (old.alwaysShowBanner != now.alwaysShowBanner) {
        this->track("setting_changed",
                    {{"setting", "always_show_banner"}, {"value", now.alwaysShowBanner}});
    }
    auto holds = [](const std::vector<std::string>& list, const std::string& code) {
        return std::find(list.begin(), list.end(), code) != list.end();
    };
    for (const auto& code : now.detectLanguages) {
        if (!holds(old.detectLanguages, code)) this->track("language_added", {{"language", code}});
    }
    for (const auto& code : old.detectLanguages) {
        if (!holds(now.detectLanguages, code)) {
            this->track("language_removed", {{"language", code}});
        }
    }
    // Only languages in both lists are compared, so an added or removed one does not also send a
    // mode event. From {fr, de} to {de, ja} this sends ja added, fr removed, and then looks at the
    // mode of de alone.
    for (const auto& code : now.detectLanguages) {
        if (!holds(old.detectLanguages, code)) continue;
        const auto from = old.mode(code);
        const auto to = now.mode(code);
        if (from != to) {
            this->track("language_mode_changed", {{"language", code},
                                                  {"mode", LanguageModes::rawValue(to)},
                                                  {"from", LanguageModes::rawValue(from)}});
        }
    }
}

void TranslationSettingsStore::setMode(TranslationSettings::LanguageMode mode,
                                       const std::string& code) {
    // The returned status can be ignored here, because update() has already published a failure.
    update([&](TranslationSettings& settings) { settings.setMode(mode, code); });
}

void TranslationSettingsStore::addLanguage(const std::string& code) {
    update([&](TranslationSettings& settings) {
        auto& list = settings.detectLanguages;
        // The check runs inside the transform, against the stored record, so a language another
        // writer has just added is not entered twice.
        if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
    });
    // update() refreshes the statuses only for a new base, so a new language needs its own run to
    // get a status.
    runOnMain([](TranslationSettingsStore& store) { store.refreshStatuses(); });
}

void TranslationSettingsStore::removeLanguage(const std::string& code) {
    update([&](TranslationSettings& settings) {
        auto& list = settings.detectLanguages;
        list.erase(std::remove(list.begin(), list.end(), code), list.end());
    });
}

void TranslationSettingsStore::clearCache() {
    TranslationStorage::clearCache();
    refreshStorageInfo();
}

void TranslationSettingsStore::removeSenderRule(const std::string& address) {
    // Setting none removes the choice for this address. The notification depends on set()
    // returning true, but the list is read again in either case.
    if (TranslationOverrides::senders().set(std::nullopt, address)) {
        Notify::post(TranslationOverrides::changedNotification);
    }
    refreshStorageInfo();
}

void TranslationSettingsStore::resetPerEmailChoices() {
    TranslationOverrides::emails().removeAll();
    Notify::post(TranslationOverrides::changedNotification);
    refreshStorageInfo();
}

// Needs a suite and a failed status. The file's readability is asked afresh, so the failure is
// shown either as an unreadable file or as a failed write, not both.
void TranslationSettingsStore::noteSaveFailure(const Status& written) {
    const Status read = shared_->readStatus();
    storeLog().error("Settings not saved to %{public}s: %{public}s",
                     {shared_->path().string(), read.ok() ? written.message() : read.message()});
    publish(settingsFileStatus_, read);
    publish(settingsSaveStatus_, read.ok() ? written : Status());
    // Controls that showed the refused change go back to what is stored.
    emit changed();
}

// The switch has its own key outside the settings record, so it does not pass through update() and
// raises no version. If the write fails, the shown value stays and no event is sent; without a
// suite the value lives in memory only.
void TranslationSettingsStore::setUseInEmailBanner(bool value) {
    if (shared_) {
        const Status written = shared_->trySet(BannerSettings::defaultsKey, value);
        if (!written.ok()) {
            noteSaveFailure(written);
            return;
        }
        publish(settingsSaveStatus_, Status());
    }
    track("setting_changed", {{"setting", "in_email_banner"}, {"value", value}});
    publish(useInEmailBanner_, value);
}

void TranslationSettingsStore::quitAndReopenMail(const std::string& source) {
    // A second request during a restart is ignored. The flag falls only when the restart service
    // reports back.
    if (restartingMail_) return;
    publish(restartingMail_, true);
    publish(restartNeedsUser_, false);
    // The service may report from another thread, so the result is moved to the main queue, and
    // the liveness is checked there, right before the store is used.
    auto finished = [this, alive = liveness_.token(), source](bool reopened) {
        MainQueue::queue()->async([this, alive, source, reopened] {
            if (!alive) return;
            track("restart_mail",
                  {{"source", source}, {"result", reopened ? "restarted" : "needs_user"}});
            publish(restartingMail_, false);
            publish(restartNeedsUser_, !reopened);
            // Runs after the outcome is published, so a failed restart leaves no request to the
            // user if the rule says none is needed.
            updateMailNeedsRestart();
        });
    };
    // The service is copied into the queued work, which therefore does not need the store to be
    // alive when it runs. Without a service the outcome is false, reported as "needs_user".
    MainQueue::queue()->async([restart = services_.restartMail, finished] {
        if (restart) {
            restart(finished);
        } else {
            finished(false);
        }
    });
}

std::optional<LanguageDownloads::Request> TranslationSettingsStore::startDownload(
    const std::string& code, const std::string& source) {
    auto request = downloads_->start(code, {source, std::nullopt});
    // Returning before the loop matters: a refused code leaves the download followed until now,
    // and its poll, untouched.
    if (!request) return std::nullopt;
    // The window follows one download at a time.
    for (const auto& other : downloads_->inProgress()) {
        if (other != code) downloads_->withdraw(other);
    }
    startPolling();
    return request;
}

// The old poll is cancelled first, which also raises the generation. With generation 4 running,
// the new chain gets 5 and leftovers of 4 stop by themselves.
void TranslationSettingsStore::startPolling() {
    cancelPoll();
    pollRunning_ = true;
    schedulePollPass(pollGeneration_);
}

void TranslationSettingsStore::schedulePollPass(uint64_t generation) {
    auto pass = liveness_.guard([this, generation] {
        if (generation != pollGeneration_) return;  // cancelled
        pollTimer_.reset();
        // The chain ends here once nothing is in progress, without asking for availability again.
        if (!downloadingCode()) {
            pollRunning_ = false;
            return;
        }
        // The next pass is armed only after this refresh has ended, so passes of one chain never
        // overlap and the gap is 3 s plus the answer time. The generation is checked again because
        // the poll may have been cancelled or restarted during the wait.
        refreshStatuses(liveness_.guard([this, generation] {
            if (generation != pollGeneration_) return;
            schedulePollPass(generation);
        }));
    });
    pollTimer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(downloadPollInterval),
                                  [pass] { MainQueue::queue()->async(pass); });
}

}  // namespace tolvane

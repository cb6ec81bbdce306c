/*
 * Drives a TranslationSettingsStore from outside and checks what it shows, saves, asks and
 * reports. A test puts a record into a settings file under a temporary home, opens a store on it,
 * and then acts as the world around it: another writer of the file, the clock, the availability
 * service or the user. Time moves when the test advances the fake clock, and queued work runs when
 * it drains the main queue, so a tick is checked after advancing first and draining second.
 * Availability questions and usage events collect in the fixture, where the test answers or
 * compares them.
 */
#include "app/settings/translation_settings_store.h"

#include <gtest/gtest.h>

#include "app/settings/tests/usage_event.h"

#include <deque>
#include <fstream>

#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

using Status = TranslationAvailability::Status;
using PairStatus = TranslationSettingsStore::PairStatus;

// An availability service whose asks wait until the test answers them, in any order.
struct ScriptedAvailability {
    // One call of askAvailability, held back with its callback. Since the callback is stored and
    // not called, a test can change the settings or start another refresh while the question is
    // still open.
    struct Ask {
        TranslationSettingsStore::PairMap pairs;
        bool recheck;
        std::function<void(TranslationSettingsStore::StatusMap)> answer;
    };
    std::vector<Ask> asks;
    // Read when an ask is released, not when it is made, so a test may change it in between to
    // give two overlapping asks different answers.
    std::map<std::string, Status> answers;  // by source code; absent: supported

    // Looks each pair up by its source but files the status under the code that the store used as
    // key. A pair asked as no → nb is therefore scripted under nb and answered under no. An index
    // past the end throws, because at() checks it.
    void release(size_t index) {
        TranslationSettingsStore::StatusMap result;
        for (const auto& [code, pair] : asks.at(index).pairs) {
            auto found = answers.find(pair.source);
            result[code] = found == answers.end() ? Status::supported : found->second;
        }
        auto answer = std::move(asks.at(index).answer);
        // The answer goes through the main queue and is drained at once, so when release returns
        // the store has already handled it and its statuses can be checked directly.
        MainQueue::queue()->async([answer, result] { answer(result); });
        MainQueue::drain();
    }
    void releaseAll() {
        // Handling an answer may make the store ask again and so grow the vector. Indexing and
        // reading the size on each pass stays valid then, and takes in the new asks, where
        // iterators could be invalidated by the push_back.
        for (size_t i = 0; i < asks.size(); ++i) {
            if (asks[i].answer) release(i);
        }
    }
};

using Event = test_support::UsageEvent;

// Holds all that a store under test talks to. The callbacks given to the store capture this
// fixture, so the store has to go before the members they write to.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shared = UserDefaults::atPath(home.dataHome() / "shared.json");
        MainQueue::drain();
    }
    // The store is destroyed first, then the queue is drained, while the fixture's members are
    // still alive for whatever tasks were left behind.
    void TearDown() override {
        store.reset();
        MainQueue::drain();
    }

    // Starts from the record now in the file, so fields that the edit leaves alone keep their
    // values from earlier writes in the same test. The version is set after normalizing, which
    // makes the given number the one stored.
    void write(const std::function<void(TranslationSettings&)>& edit, int64_t version) {
        // Stored as it stands, with exactly this version (as another writer or a reset leaves it):
        // a save would raise it above the stored one.
        TranslationSettings settings = TranslationSettings::load(*shared);
        edit(settings);
        settings = settings.normalized();
        settings.version = version;
        const auto json = settings.toJSON();
        // The assertion stops this helper and not the calling test. Checking json first keeps the
        // empty optional from being dereferenced.
        ASSERT_TRUE(json && shared->set(TranslationSettings::defaultsKey,
                                        Data(json->begin(), json->end())));
    }

    // May be called several times in a test: the new store is built before the assignment destroys
    // the old one. Asks and events gathered so far stay, so a test that counts them afresh must
    // clear them itself.
    void makeStore() {
        TranslationSettingsStore::Services services;
        services.clock = clock;
        services.readStorage = false;
        // Nothing is answered here. Until the test releases the ask, the store is in the state of
        // waiting for the service.
        services.askAvailability = [this](TranslationSettingsStore::PairMap pairs, bool recheck,
                                          auto answer) {
            availability.asks.push_back({std::move(pairs), recheck, std::move(answer)});
        };
        services.track = [this](const std::string& name, const PropertyValue::Dictionary& p) {
            events.push_back({name, p});
        };
        // Left unset for the engine's table, so this choice is fixed when the store is made:
        // engineLanguages must be set before makeStore. The contents of supported are read later,
        // when the store asks.
        if (!engineLanguages) services.supportedLanguages = [this] { return supported; };
        store = std::make_unique<TranslationSettingsStore>(shared, services);
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.name);
        return names;
    }

    // Members are destroyed in reverse order, so the home declared first outlives the defaults
    // whose file lies in it, and the store declared last goes before them all.
    test_support::TemporaryHome home;
    std::shared_ptr<UserDefaults> shared;
    // Shared with the store, so advancing it here moves the time that the store sees.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ScriptedAvailability availability;
    std::vector<Event> events;
    std::vector<std::string> supported;
    bool engineLanguages = false;  // base options from the engine's table, not `supported`
    std::unique_ptr<TranslationSettingsStore> store;
};

// The record is taken at the tick whenever it differs from the one shown, whatever its version:
// a settings file edited by hand, or replaced by a copy, may hold another record of the same
// version.
TEST_F(StoreTest, TickTakesTheRecordWheneverItDiffers) {
    write([](TranslationSettings& s) { s.baseLanguage = "en"; }, 10);
    makeStore();
    ASSERT_EQ(store->settings().version, 10);
    struct Case {
        const char* what;
        int64_t version;
        std::string base;
        std::string expectedBase;
    };
    // The cases run in this order on one store, each against what the one before left: en at 10,
    // de at 10, fr at 11, then es at 3. Moving a case changes what it proves.
    const Case cases[] = {
        {"same version, same record: kept", 10, "en", "en"},
        {"same version, other record: taken", 10, "de", "de"},
        {"higher version: taken", 11, "fr", "fr"},
        {"lower version (suite reset): taken", 3, "es", "es"},
    };
    for (const auto& c : cases) {
        write([&](TranslationSettings& s) { s.baseLanguage = c.base; }, c.version);
        // Read after the write and before the tick, so the difference counted below belongs to
        // this tick alone.
        const int reloads = store->reloadCount();
        clock->advance(TranslationSettingsStore::syncInterval);
        MainQueue::drain();
        EXPECT_EQ(store->settings().baseLanguage, c.expectedBase) << c.what;
        // The label decides the expectation: a case whose text contains "taken" must reload
        // exactly once, the others not at all. Rewording a label can therefore change the test.
        const bool taken = std::string(c.what).find("taken") != std::string::npos;
        EXPECT_EQ(store->reloadCount(), reloads + (taken ? 1 : 0)) << c.what;
    }
}

// Whichever way the settings file changes, one tick later the store shows what a store opened
// on it now shows: the record, the banner switch, the extension's status and the file's problem.
TEST_F(StoreTest, OneTickAfterAnyChangeOfTheFileTheStoreShowsWhatItHolds) {
    const std::filesystem::path file = shared->path();
    // Next to the settings file, so that renaming between the two stays within one directory and
    // swaps the file in a single step.
    const std::filesystem::path aside = file.string() + ".damaged";
    // Edits a copy through a separate UserDefaults object, so the change does not pass through the
    // one the store uses. The store can learn of it from the file alone, once the copy is renamed
    // into place.
    auto copyWith = [&](const std::function<void(UserDefaults&)>& edit) {
        std::filesystem::copy_file(file, aside, std::filesystem::copy_options::overwrite_existing);
        edit(*UserDefaults::atPath(aside));
    };
    auto record = [&](int64_t version, const std::string& base) {
        auto settings = TranslationSettings::defaultValue();
        settings.baseLanguage = base;
        settings.version = version;
        const auto json = settings.normalized().toJSON();
        return PropertyValue(Data(json->begin(), json->end()));
    };
    // Rewrites the existing file instead of replacing it, the counterpart to the rename steps. The
    // temporary stream closes at the end of the statement, so the bytes are written out before the
    // tick.
    auto inPlace = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::trunc | std::ios::binary) << bytes;
    };
    write([](TranslationSettings& s) { s.baseLanguage = "fr"; }, 10);
    ExtensionStatus::resetProcessStateForTesting();
    ExtensionStatus::markSeen(clock->now(), *shared);
    const auto seen = ExtensionStatus::load(*shared).lastSeen;
    makeStore();
    // A good copy of the whole file, taken once the record and the extension's mark are in it. Two
    // of the steps return to these bytes.
    const std::string kept = *test_support::fileContents(file);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The order matters. The damaged file is moved away, leaving none; the repair overwrites that
    // moved file and renames it back; only then is there a sound file for copyWith to copy. The
    // last step goes from base de back to fr, both at version 10, so the version cannot give the
    // change away.
    const Step steps[] = {
        {"damaged in place", [&] { inPlace("{"); }},
        {"moved away", [&] { std::filesystem::rename(file, aside); }},
        {"put back by rename, repaired",
         [&] {
             std::ofstream(aside, std::ios::trunc) << kept;
             std::filesystem::rename(aside, file);
         }},
        {"replaced by rename, same version, other base and banner switch",
         [&] {
             copyWith([&](UserDefaults& copy) {
                 copy.set(TranslationSettings::defaultsKey, record(10, "de"));
                 // The opposite of the default, so a store that fell back to the default instead
                 // of reading the file would show the wrong value.
                 copy.set(BannerSettings::defaultsKey, !BannerSettings::defaultUseInEmailBanner());
             });
             std::filesystem::rename(aside, file);
         }},
        {"edited in place, same version", [&] { inPlace(kept); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        clock->advance(TranslationSettingsStore::syncInterval);
        MainQueue::drain();
        // The reference store is opened after the change and has a clock of its own, so advancing
        // the test's clock does not tick it, and its asks get no answer. What it shows comes from
        // opening the file as it is now.
        TranslationSettingsStore::Services services;
        services.clock = std::make_shared<FakeClock>();
        services.readStorage = false;
        services.askAvailability = [](auto, bool, auto) {};
        const TranslationSettingsStore fresh(shared, services);
        EXPECT_EQ(store->settings(), fresh.settings());
        EXPECT_EQ(store->useInEmailBanner(), fresh.useInEmailBanner());
        EXPECT_EQ(store->settingsFileStatus().code(), fresh.settingsFileStatus().code());
        // The status record too, but for when Mail last used the extension: a fact the file only
        // records, which a move or an older copy does not undo.
        ExtensionStatus status = fresh.extensionStatus();
        EXPECT_EQ(store->extensionStatus().lastSeen, seen);
        // The time was checked on its own above. Putting it into the fresh status lets the next
        // comparison cover all the other fields at once.
        status.lastSeen = seen;
        EXPECT_EQ(store->extensionStatus(), status);
    }
}

TEST_F(StoreTest, OwnSavesAndTheBannerSwitchDoNotMakeTheTickReload) {
    makeStore();
    store->update([](TranslationSettings& s) { s.enabled = false; });
    store->setUseInEmailBanner(!store->useInEmailBanner());
    // Counted after both saves, so a reload in any of the three following ticks would mean that
    // the store took its own writes for a foreign change.
    const int reloads = store->reloadCount();
    for (int i = 0; i < 3; ++i) {
        clock->advance(TranslationSettingsStore::syncInterval);
        MainQueue::drain();
    }
    EXPECT_EQ(store->reloadCount(), reloads);
}

TEST_F(StoreTest, RefreshStatusesMapsEveryChosenLanguage) {
    struct Case {
        const char* what;
        std::string base;
        std::vector<std::string> languages;
        std::map<std::string, Status> answers;
        std::map<std::string, PairStatus> expected;
        std::map<std::string, std::pair<std::string, std::string>>
            asked;  // code → (source, target)
    };
    // A language missing from the answers is released as supported, which the store shows as
    // notDownloaded: that is how no gets its status with an empty map. In the first case zh must
    // not be asked at all, while es is asked with the full zh-Hant as target.
    const Case cases[] = {
        {"zh-Hant base: zh is the base itself",
         "zh-Hant",
         {"zh", "es"},
         {{"es", Status::installed}},
         {{"zh", PairStatus::sameAsBase}, {"es", PairStatus::installed}},
         {{"es", {"es", "zh-Hant"}}}},
        {"no is asked as nb and reported as no",
         "sv",
         {"no"},
         {},
         {{"no", PairStatus::notDownloaded}},
         {{"no", {"nb", "sv"}}}},
        {"an unsupported answer",
         "en",
         {"fr"},
         {{"fr", Status::unsupported}},
         {{"fr", PairStatus::unsupported}},
         {{"fr", {"fr", "en"}}}},
    };
    for (const auto& c : cases) {
        write(
            [&](TranslationSettings& s) {
                s.baseLanguage = c.base;
                s.detectLanguages = c.languages;
            },
            5);
        makeStore();
        // Cleared after the store is made, so asks left from the previous case or from opening the
        // store do not count as asks of this refresh.
        availability = {};
        availability.answers = c.answers;
        store->refreshStatuses();
        MainQueue::drain();
        std::map<std::string, std::pair<std::string, std::string>> asked;
        // Pairs from all asks are merged, so the check does not depend on how the store divides
        // the languages among them.
        for (const auto& ask : availability.asks) {
            EXPECT_TRUE(ask.recheck) << c.what << ": nothing followed, re-checks wanted";
            for (const auto& [code, pair] : ask.pairs) asked[code] = {pair.source, pair.target};
        }
        EXPECT_EQ(asked, c.asked) << c.what;
        availability.releaseAll();
        // The stored record always holds its base language among the chosen ones.
        auto expected = c.expected;
        const std::string baseCode = TranslationSettings::normalizedLanguage(c.base);
        // The table lists just the languages a case names, so the base is added here. With base sv
        // and language no, the stored list holds both, and sv is expected as sameAsBase.
        for (const auto& code : store->settings().detectLanguages) {
            if (code == baseCode) expected[code] = PairStatus::sameAsBase;
        }
        EXPECT_EQ(store->statuses(), expected) << c.what;
    }
}

TEST_F(StoreTest, OnlyTheNewestOfOverlappingRefreshesPublishes) {
    write([](TranslationSettings& s) { s.detectLanguages = {"es"}; }, 2);
    makeStore();
    store->refreshStatuses();
    availability.answers = {{"es", Status::installed}};
    store->refreshStatuses();
    // Both asks are already out although neither was answered: a second refresh does not wait for
    // the first.
    ASSERT_EQ(availability.asks.size(), 2u);
    availability.release(1);  // the newer answers first
    EXPECT_EQ(store->statuses().at("es"), PairStatus::installed);
    // With no scripted answer the older ask reports es as supported, which would show as
    // notDownloaded. If it were published, the check below would see the status change.
    availability.answers = {};
    availability.release(0);  // the older, late answer is dropped
    EXPECT_EQ(store->statuses().at("es"), PairStatus::installed);
}

TEST_F(StoreTest, ARefreshWhoseLanguagesChangedWhileItWaitedPublishesNothing) {
    write([](TranslationSettings& s) { s.detectLanguages = {"es"}; }, 2);
    makeStore();
    store->refreshStatuses();
    store->update([](TranslationSettings& s) { s.detectLanguages = {"es", "fr"}; }, false);
    // This ask was made before fr was added. Its answer for es is dropped too, not published in
    // part.
    availability.release(0);
    EXPECT_TRUE(store->statuses().empty());
}

TEST_F(StoreTest, UpdateKeepsTheExtensionsNewerRecordAndRaisesItsVersion) {
    makeStore();
    // The extension's options popup saved meanwhile; the store still shows the older record.
    write(
        [](TranslationSettings& s) {
            s.detectLanguages = {"es", "fr"};
            s.setMode(TranslationSettings::LanguageMode::never, "fr");
        },
        40);
    // The edit is applied to the record now stored, not to the older one shown. That is why the
    // new version is 40 + 1, and why the popup's mode for fr survives.
    store->update([](TranslationSettings& s) { s.alwaysShowBanner = true; });
    const TranslationSettings stored = TranslationSettings::load(*shared);
    EXPECT_EQ(stored.version, 41);
    EXPECT_EQ(store->settings().version, 41);
    EXPECT_TRUE(stored.alwaysShowBanner);
    EXPECT_EQ(stored.mode("fr"), TranslationSettings::LanguageMode::never) << "the change kept";
    // The one event is for the banner setting. The fr that the other writer added is not reported,
    // since this update did not add it.
    EXPECT_EQ(eventNames(), std::vector<std::string>{"setting_changed"});
}

TEST_F(StoreTest, UpdateWithoutTrackingSavesButSendsNothing) {
    makeStore();
    const int64_t before = store->settings().version;
    // Flipping the value guarantees a real change, one that would have something to report if
    // tracking were on.
    store->update([](TranslationSettings& s) { s.enabled = !s.enabled; }, false);
    EXPECT_EQ(store->settings().version, before + 1);
    EXPECT_EQ(TranslationSettings::load(*shared).version, before + 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(StoreTest, ReportSettingChangesSendsEventsInOrder) {
    makeStore();
    TranslationSettings old = TranslationSettings::defaultValue();
    old.enabled = true;
    old.baseLanguage = "en";
    old.alwaysShowBanner = false;
    old.detectLanguages = {"es", "fr", "de", "it"};
    old.translateLanguages = {"es"};
    old.neverLanguages = {"fr"};
    TranslationSettings now = old;
    now.enabled = false;
    now.baseLanguage = "nl";
    now.alwaysShowBanner = true;
    // The order of the lists shows in the events. Added languages follow the new list (pt, sv),
    // removed ones the old list (de, it), and changed modes the new list again, where fr stands
    // before es although the old list has them the other way round.
    now.detectLanguages = {"pt", "fr", "es", "sv"};
    now.translateLanguages = {"fr"};
    now.neverLanguages = {"es"};
    store->reportSettingChanges(old, now);
    ASSERT_EQ(events.size(), 9u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"setting_changed", "enabled"},
        {"setting_changed", "base_language"},
        {"setting_changed", "always_show_banner"},
        {"language_added", "pt"},
        {"language_added", "sv"},
        {"language_removed", "de"},
        {"language_removed", "it"},
        {"language_mode_changed", "fr"},
        {"language_mode_changed", "es"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].name, expected[i].first) << i;
        const auto& p = events[i].properties;
        const char* key = events[i].name == "setting_changed" ? "setting" : "language";
        EXPECT_EQ(p.at(key), PropertyValue(expected[i].second)) << i;
    }
    EXPECT_EQ(events[1].properties.at("from"), PropertyValue("en"));
    EXPECT_EQ(events[1].properties.at("value"), PropertyValue("nl"));
    EXPECT_EQ(events[0].properties.at("value"), PropertyValue(false));
    // Entry 7 is fr, which moved from the never list to the translate list. The latter is reported
    // as automatic.
    EXPECT_EQ(events[7].properties.at("mode"), PropertyValue("automatic"));
    EXPECT_EQ(events[7].properties.at("from"), PropertyValue("never"));
}

TEST_F(StoreTest, SetModeOfANewLanguageAddsItWithOneEvent) {
    write([](TranslationSettings& s) { s.detectLanguages = {"es"}; }, 2);
    makeStore();
    // Choosing a mode for a language not yet in the list adds it too. The addition is reported and
    // the mode does not get an event of its own.
    store->setMode(TranslationSettings::LanguageMode::automatic, "fr");
    EXPECT_EQ(eventNames(), std::vector<std::string>{"language_added"});
}

TEST_F(StoreTest, FollowedDownloadEndsReadyOnceOnTheThreeSecondPoll) {
    write(
        [](TranslationSettings& s) {
            s.baseLanguage = "en";
            s.detectLanguages = {"es"};
        },
        2);
    makeStore();
    ASSERT_TRUE(store->startDownload("es", "home"));
    ASSERT_EQ(eventNames(), std::vector<std::string>{"language_download_started"});
    EXPECT_EQ(events[0].properties,
              (PropertyValue::Dictionary{{"language", "es"}, {"target", "en"}, {"source", "home"}}))
        << "no retry count from the settings window";
    clock->advance(TranslationSettingsStore::downloadPollInterval);
    MainQueue::drain();
    ASSERT_EQ(availability.asks.size(), 1u);
    EXPECT_FALSE(availability.asks[0].recheck) << "a followed download is asked without waits";
    // Nothing is scripted yet, so es comes back as supported: the download is still followed and
    // the next interval asks again.
    availability.release(0);  // still not downloaded
    EXPECT_EQ(store->downloadingCode(), std::optional<std::string>("es"));
    clock->advance(TranslationSettingsStore::downloadPollInterval);
    MainQueue::drain();
    ASSERT_EQ(availability.asks.size(), 2u);
    // Must be set before the release, which reads it. This second poll comes two intervals after
    // the start, hence the 6 seconds in the event.
    availability.answers = {{"es", Status::installed}};
    availability.release(1);
    EXPECT_EQ(store->downloadingCode(), std::nullopt);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "language_download_ready");
    EXPECT_EQ(events[1].properties,
              (PropertyValue::Dictionary{
                  {"language", "es"}, {"target", "en"}, {"source", "home"}, {"seconds", 6}}));
    // The poll ends; later refreshes send nothing.
    clock->advance(TranslationSettingsStore::downloadPollInterval);
    MainQueue::drain();
    EXPECT_EQ(availability.asks.size(), 2u);
    // es is answered as installed once more, but the download is no longer followed, so the ready
    // event is not repeated.
    store->refreshStatuses();
    availability.releaseAll();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(StoreTest, BaseLanguageChangeDropsTheFollowedDownloadWithoutEvent) {
    write(
        [](TranslationSettings& s) {
            s.baseLanguage = "en";
            s.detectLanguages = {"es"};
        },
        2);
    makeStore();
    const auto request = store->startDownload("es", "settings");
    ASSERT_TRUE(request);
    events.clear();
    // Tracking is off, so an event found at the end could not come from the setting change itself
    // and would have to come from the dropped download.
    store->update([](TranslationSettings& s) { s.baseLanguage = "de"; }, false);
    EXPECT_EQ(store->downloadingCode(), std::nullopt);
    // The prompt for the old base still answers: too late to count.
    store->downloads().requestReturned(
        *request, LanguagePackError{LanguagePackError::Code::cancelled, "cancelled"});
    EXPECT_EQ(store->downloadEnd(), std::nullopt);
    MainQueue::drain();
    ASSERT_EQ(availability.asks.size(), 1u) << "statuses refreshed for the new base";
    EXPECT_EQ(availability.asks[0].pairs.at("es").target, "de");
    // Long enough for several polls. One that was still running would have added asks to the
    // single one above.
    clock->advance(TranslationSettingsStore::downloadPollInterval * 3);
    MainQueue::drain();
    EXPECT_EQ(availability.asks.size(), 1u) << "the poll was cancelled";
    EXPECT_TRUE(events.empty());
}

TEST_F(StoreTest, OnlyTheFollowedDownloadsOutcomesCount) {
    makeStore();
    // Each start returns a request of its own, and an outcome is matched against it. Once fr
    // replaces es, a cancellation for es changes neither the events nor the recorded end.
    const auto es = store->startDownload("es", "mail_popup");
    const auto fr = store->startDownload("fr", "settings");  // replaces, no event
    ASSERT_TRUE(es && fr);
    EXPECT_EQ(store->downloadingCode(), std::optional<std::string>("fr"));
    events.clear();
    const LanguagePackError cancelled{LanguagePackError::Code::cancelled, "cancelled"};
    store->downloads().requestReturned(*es, cancelled);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(store->downloadEnd(), std::nullopt);
    store->downloads().requestReturned(*fr, cancelled);
    ASSERT_EQ(eventNames(), std::vector<std::string>{"language_download_cancelled"});
    EXPECT_EQ(
        events[0].properties,
        (PropertyValue::Dictionary{{"language", "fr"}, {"target", "en"}, {"source", "settings"}}));
    EXPECT_EQ(store->downloadingCode(), std::nullopt);
    EXPECT_EQ(store->downloadEnd(), (TranslationSettingsStore::DownloadEnd{"fr", "en", cancelled}));
    // Asked again, the language is waiting for its confirmation, and the old end is gone.
    const auto again = store->startDownload("fr", "settings");
    ASSERT_TRUE(again);
    EXPECT_EQ(store->downloadEnd(), std::nullopt);
    EXPECT_FALSE(store->downloadConfirmed());
    // Same language, but the request of the download that already ended. Matching by language
    // alone would confirm the new one here. An outcome without an error is what confirms a
    // download.
    store->downloads().requestReturned(*fr, std::nullopt);  // the earlier request
    EXPECT_FALSE(store->downloadConfirmed());
    store->downloads().requestReturned(*again, std::nullopt);
    EXPECT_TRUE(store->downloadConfirmed());
}

TEST_F(StoreTest, BaseOptionsMapTraditionalChineseAndKeepTheCurrentBase) {
    write([](TranslationSettings& s) { s.baseLanguage = "ga"; }, 2);
    supported = {"zh-TW", "zh-CN", "de", "en", "zh"};
    makeStore();
    // Loading twice must not double the options. The five codes given shrink to four, since zh-TW
    // becomes zh-Hant and zh-CN falls together with zh; ga, which the service does not name, is
    // added as the current base, which makes five.
    store->load();
    store->load();
    MainQueue::drain();
    const auto& options = store->baseLanguageOptions();
    for (const char* code : {"zh-Hant", "zh", "de", "en", "ga"}) {
        EXPECT_NE(std::find(options.begin(), options.end(), code), options.end()) << code;
    }
    EXPECT_EQ(options.size(), 5u);
}

// The base languages offered are those that something translates into, whatever the base is now;
// with no answer from the service, the languages that reach the current base stand in. Serbo-
// Croatian is offered as Bosnian, Croatian and Serbian, never by its umbrella name.
TEST_F(StoreTest, BaseOptionsAreTheLanguagesSomethingTranslatesInto) {
    struct Case {
        std::string base;
        bool engine;
        std::vector<std::string> offered;
        std::vector<std::string> notOffered;
        size_t size;
    };
    // The sizes are exact counts, so a change to the engine's languages can change them. The first
    // two cases give 35 for different bases, showing that the base plays no part; with sh as base
    // the same 35 gain that one entry and become 36.
    const std::vector<Case> cases = {
        {"en",
         true,
         {"en", "es", "fr", "ca", "sv", "bs", "hr", "sr", "nb", "pt"},
         {"de", "eu", "br", "ro", "no", "sh"},
         35},
        {"es",
         true,
         {"en", "es", "fr", "ca", "sv", "bs", "hr", "sr", "nb", "pt"},
         {"de", "eu", "br", "ro", "no", "sh"},
         35},
        // Nothing from the service: what reaches Spanish, Spanish among it.
        {"es",
         false,
         {"es", "en", "fr", "br", "eu", "ro", "bs", "hr", "sr"},
         {"sv", "de", "nb", "sh"},
         19},
        // A record that kept the umbrella as its base still offers its current choice.
        {"sh", true, {"sh", "bs", "hr", "sr", "en"}, {"no"}, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + (c.engine ? " engine" : " fallback"));
        write([&](TranslationSettings& s) { s.baseLanguage = c.base; }, 2);
        engineLanguages = c.engine;
        // An empty list is how the service gives no answer, which brings in the languages that
        // reach the current base. The engine cases do not read it.
        supported = {};
        makeStore();
        store->load();
        MainQueue::drain();
        const auto& options = store->baseLanguageOptions();
        for (const auto& code : c.offered) {
            EXPECT_NE(std::find(options.begin(), options.end(), code), options.end()) << code;
        }
        for (const auto& code : c.notOffered) {
            EXPECT_EQ(std::find(options.begin(), options.end(), code), options.end()) << code;
        }
        EXPECT_EQ(options.size(), c.size);
    }
}

TEST_F(StoreTest, RestartMailReportsTheResultAndIgnoresASecondCall) {
    std::function<void(bool)> pending;
    TranslationSettingsStore::Services services;
    services.clock = clock;
    services.readStorage = false;
    services.askAvailability = [](auto, bool, auto) {};
    services.track = [this](const std::string& name, const PropertyValue::Dictionary& p) {
        events.push_back({name, p});
    };
    // Keeps the completion callback instead of restarting anything, so the test can look at the
    // store while the restart is under way and then choose the result.
    services.restartMail = [&](std::function<void(bool)> done) { pending = std::move(done); };
    store = std::make_unique<TranslationSettingsStore>(shared, services);
    store->quitAndReopenMail("home");
    store->quitAndReopenMail("home");
    MainQueue::drain();
    EXPECT_TRUE(store->restartingMail());
    ASSERT_TRUE(pending);
    // Reports that the restart did not succeed, which the event gives as needs_user.
    pending(false);
    MainQueue::drain();
    EXPECT_FALSE(store->restartingMail());
    ASSERT_EQ(eventNames(), std::vector<std::string>{"restart_mail"});
    EXPECT_EQ(events[0].properties.at("result"), PropertyValue("needs_user"));
    // The rule says no restart is needed (null rule), so the manual restart counts as done.
    EXPECT_FALSE(store->restartNeedsUser());
}

}  // namespace
}  // namespace tolvane

#include "extension/host/shared_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "decode_runtime_test_support.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/extension_status.h"
#include "shared/tests/shared_test_support.h"
#include "shared/translation_overrides.h"

namespace tolvane {
namespace {

using decode_testing::ManualQueue;

struct ReloadCall {
    std::string reason;
    bool invalidate;
    bool operator==(const ReloadCall&) const = default;
};

// The shared state on fake time, with a refresh queue that the test runs by hand and a settings
// source that the test changes.
class SharedStateTest : public ::testing::Test {
  protected:
    SharedStateTest()
        : state(
              clock,
              [this] {
                  ++loads;
                  std::lock_guard lock(mutex);
                  if (duringLoad) std::exchange(duringLoad, nullptr)();
                  return stored;
              },
              [this](const std::string& reason, bool invalidate) {
                  std::lock_guard lock(mutex);
                  reloads.push_back({reason, invalidate});
              },
              queue) {}

    void store(const TranslationSettings& settings) {
        std::lock_guard lock(mutex);
        stored = settings;
    }
    std::vector<ReloadCall> takeReloads() {
        std::lock_guard lock(mutex);
        return std::exchange(reloads, {});
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::atomic<int> loads{0};
    std::recursive_mutex mutex;
    TranslationSettings stored = TranslationSettings::defaultValue();
    std::function<void()> duringLoad;
    std::vector<ReloadCall> reloads;
    LogCapture logs;
    SharedState state;
};

TEST_F(SharedStateTest, TheFirstReadLoadsAndTheNextSixtySecondsReadTheHeldValue) {
    EXPECT_FALSE(state.settings().holdsValue());
    EXPECT_EQ(state.settings().get().settings, stored);
    EXPECT_EQ(loads, 1);
    clock->advance(60.0);  // exactly 60 s old: still fresh
    store([] {
        auto changed = TranslationSettings::defaultValue();
        changed.version = 7;
        return changed;
    }());
    EXPECT_EQ(state.settings().get().settings.version, 1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(queue->pending(), 0u);
}

TEST_F(SharedStateTest, AStaleReadAnswersAtOnceAndStartsExactlyOneRefresh) {
    state.settings().get();
    clock->advance(61.0);
    auto changed = TranslationSettings::defaultValue();
    changed.version = 2;
    store(changed);

    EXPECT_EQ(state.settings().get().settings.version, 1);  // the held value, without waiting
    EXPECT_EQ(queue->pending(), 1u);
    EXPECT_EQ(state.settings().get().settings.version, 1);
    EXPECT_EQ(queue->pending(), 1u);  // a refresh is under way: no second one
    EXPECT_EQ(loads, 1);

    EXPECT_EQ(queue->runAll(), 1u);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(state.settings().get().settings.version, 2);
    clock->advance(60.0);  // the refresh reset the age
    state.settings().get();
    EXPECT_EQ(queue->pending(), 0u);
}

TEST_F(SharedStateTest, ARefreshThatFindsOtherSettingsReportsItAndAsksForAReload) {
    struct Case {
        const char* name;
        std::function<void(TranslationSettings&)> change;
        bool reported;
    };
    const Case cases[] = {
        {"nothing", [](TranslationSettings&) {}, false},
        {"version", [](TranslationSettings& s) { ++s.version; }, true},
        {"enabled", [](TranslationSettings& s) { s.enabled = false; }, true},
        {"base language", [](TranslationSettings& s) { s.baseLanguage = "fi"; }, true},
        {"never list", [](TranslationSettings& s) { s.neverLanguages = {{"de"}}; }, true},
        {"banner", [](TranslationSettings& s) { s.alwaysShowBanner = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        state.invalidateAll();
        store(TranslationSettings::defaultValue());
        state.settings().get();
        auto changed = TranslationSettings::defaultValue();
        c.change(changed);
        store(changed);
        clock->advance(61.0);
        state.settings().get();
        queue->runAll();
        EXPECT_EQ(state.settings().get().settings, changed);
        auto lines = logs.matching("changed outside a notification");
        if (c.reported) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].message,
                      "Shared settings changed outside a notification; refreshing open emails");
            EXPECT_EQ(lines[0].category, "SharedState");
            EXPECT_EQ(takeReloads(), (std::vector<ReloadCall>{{"settings_changed", false}}));
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(takeReloads().empty());
        }
    }
}

TEST_F(SharedStateTest, AnInvalidationDuringALoadKeepsTheSnapshotEmpty) {
    duringLoad = [this] { state.invalidateAll(); };
    auto changed = TranslationSettings::defaultValue();
    changed.version = 3;
    store(changed);
    EXPECT_EQ(state.settings().get().settings.version, 3);  // the caller gets what it loaded
    EXPECT_FALSE(state.settings().holdsValue());
    state.settings().get();
    EXPECT_EQ(loads, 2);  // the next read loads again
    EXPECT_TRUE(state.settings().holdsValue());
}

TEST_F(SharedStateTest, ARefreshOvertakenByAnInvalidationIsDropped) {
    state.settings().get();
    clock->advance(61.0);
    state.settings().get();
    ASSERT_EQ(queue->pending(), 1u);
    state.invalidateAll();
    auto changed = TranslationSettings::defaultValue();
    changed.version = 9;
    store(changed);
    queue->runAll();
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(state.settings().holdsValue());  // the refresh stored nothing
    EXPECT_TRUE(takeReloads().empty());

    EXPECT_EQ(state.settings().get().settings.version, 9);  // loaded on the reading thread
    EXPECT_EQ(loads, 3);
    clock->advance(61.0);
    state.settings().get();
    EXPECT_EQ(queue->pending(), 1u);  // a later stale read may refresh again
}

// The age is counted on the monotonic clock: setting the wall clock neither delays nor hurries
// the refresh.
TEST_F(SharedStateTest, TheAgeIgnoresTheWallClock) {
    state.settings().get();
    clock->setNow(clock->now().addingTimeInterval(-3600));
    clock->advance(61.0);
    state.settings().get();
    EXPECT_EQ(queue->pending(), 1u);
    queue->runAll();

    clock->setNow(clock->now().addingTimeInterval(86400));
    clock->advance(30.0);
    state.settings().get();
    EXPECT_EQ(queue->pending(), 0u);
}

TEST_F(SharedStateTest, AsyncRunsOnTheSharedStateQueue) {
    bool ran = false;
    state.async([&] { ran = true; });
    EXPECT_FALSE(ran);
    queue->runAll();
    EXPECT_TRUE(ran);
}

TEST(SharedStateQueueTest, TheDefaultQueueIsTheSerialUtilityQueue) {
    SharedState state(std::make_shared<FakeClock>(), TranslationSettings::defaultValue,
                      [](const std::string&, bool) {});
    EXPECT_EQ(state.queue()->label(), "app.tolvane.mac.extension.shared-state");
    EXPECT_EQ(state.queue()->qos(), QoS::utility);
    QoS seen = QoS::unspecified;
    state.queue()->sync([&] { seen = ThreadQoS::current(); });
    EXPECT_EQ(seen, QoS::utility);
}

// The change notification, posted by the application in another process, empties the snapshot;
// the next read loads the new settings and nothing asks for a reload.
class SharedStateNotificationTest : public testing_support::IsolatedHome {};

// Counts the items it has run on the real utility queue, so the test can wait for a delivery.
class CountingQueue final : public DispatchQueue,
                            public std::enable_shared_from_this<CountingQueue> {
  public:
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::utility; }
    void async(Work work) override {
        DispatchQueue::global(QoS::utility)->async([self = shared_from_this(), work] {
            work();
            self->ran.signal();
        });
    }
    void sync(Work work) override { work(); }
    DispatchSemaphore ran{0, Clock::makeReal()};

  private:
    std::string label_ = "app.tolvane.test.counting";
};

TEST_F(SharedStateNotificationTest, AChangeSavedByAnotherProcessEmptiesTheSnapshot) {
    std::vector<ReloadCall> reloads;
    std::mutex mutex;
    SharedState state(std::make_shared<FakeClock>(), SharedState::loadSharedSettings,
                      [&](const std::string& reason, bool invalidate) {
                          std::lock_guard lock(mutex);
                          reloads.push_back({reason, invalidate});
                      });
    LogCapture logs;
    auto delivered = std::make_shared<CountingQueue>();
    EXPECT_EQ(state.startListening(delivered), 0u);
    EXPECT_EQ(logs.matching("Listening for settings changes status=0").size(), 1u);

    EXPECT_TRUE(state.settings().get().settings.enabled);
    ASSERT_TRUE(state.settings().holdsValue());
    ASSERT_TRUE(testing_support::runChildProcessesTogether("SaveDisabledSettings", 1));
    ASSERT_TRUE(delivered->ran.wait(30.0));

    EXPECT_FALSE(state.settings().holdsValue());
    auto read = state.settings().get().settings;
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.version, 2);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(reloads.empty());
}

// The application's notification that stored choices or rules changed (a sender rule removed in
// its settings window) asks the mail client to show the open messages again.
TEST_F(SharedStateNotificationTest, ChangedRulesInAnotherProcessAskForAReload) {
    std::vector<ReloadCall> reloads;
    std::mutex mutex;
    SharedState state(std::make_shared<FakeClock>(), SharedState::loadSharedSettings,
                      [&](const std::string& reason, bool invalidate) {
                          std::lock_guard lock(mutex);
                          reloads.push_back({reason, invalidate});
                      });
    auto delivered = std::make_shared<CountingQueue>();
    EXPECT_EQ(state.startListening(delivered), 0u);
    EXPECT_TRUE(state.settings().get().settings.enabled);
    ASSERT_TRUE(testing_support::runChildProcessesTogether("PostOverridesChanged", 1));
    ASSERT_TRUE(delivered->ran.wait(30.0));

    EXPECT_TRUE(state.settings().holdsValue());  // the settings did not change
    std::lock_guard lock(mutex);
    EXPECT_EQ(reloads, (std::vector<ReloadCall>{{"overrides_changed", false}}));
}

// The extension's status record lives in the settings file. Moved away, the file takes it along
// while Mail goes on running the extension, and the application would tell the user the extension
// is not on in Mail until a message is decoded: the check that finds the move writes this
// process's stamp back, beside the defaults the snapshot now holds.
TEST_F(SharedStateNotificationTest, AMovedAwayFileGetsTheStatusStampBackWithinACheck) {
    ExtensionStatus::resetProcessStateForTesting();
    auto clock = std::make_shared<FakeClock>();
    auto queue = std::make_shared<ManualQueue>();
    std::vector<ReloadCall> reloads;
    SharedState state(
        clock, SharedState::loadSharedSettings,
        [&](const std::string& reason, bool invalidate) {
            reloads.push_back({reason, invalidate});
        },
        queue, SharedState::sharedSettingsFile());
    auto defaults = TranslationSettings::sharedDefaults();
    ASSERT_TRUE(defaults);
    auto settings = TranslationSettings::load(*defaults);
    settings.baseLanguage = "en";
    settings.setMode(TranslationSettings::LanguageMode::automatic, "es");
    TranslationSettings::save(settings, *defaults, [](const std::string&) { return true; });
    const Date stamp = Date::fromTimeIntervalSince1970(1772884800.25);
    ExtensionStatus::markSeen(stamp, *defaults);
    EXPECT_EQ(state.settings().get().settings.mode("es"),
              TranslationSettings::LanguageMode::automatic);

    std::filesystem::rename(defaults->path(), defaults->path().string() + ".damaged");
    clock->advance(SettingsFileWatch::checkSeconds);
    queue->runAll();
    EXPECT_EQ(ExtensionStatus::load(*defaults).lastSeen, stamp);
    EXPECT_EQ(state.settings().get().settings.mode("es"),
              TranslationSettings::LanguageMode::onRequest);
    EXPECT_EQ(reloads, (std::vector<ReloadCall>{{"settings_changed", false}}));
    ExtensionStatus::resetProcessStateForTesting();
}

// Settings read while the shared file could not be read (its rights taken away, for a user whose
// rights count; or damaged) are the defaults, not the user's. Nothing is posted when the file
// reads again (a chmod or a repair), so the snapshot follows the file itself: within a check
// (2 s) of the file reading again it is dropped and the mail client is asked to show its
// messages again, decoded under the settings the file holds.
TEST(SharedStateFileTest, DefaultsReadWhileTheFileCouldNotBeReadGoOnceItReadsAgain) {
    struct Case {
        const char* what;
        bool damaged;  // else its rights are taken away
    };
    const Case cases[] = {{"rights taken away", false}, {"damaged", true}};
    test_support::TemporaryHome home;
    const auto file = home.root() / "shared.json";
    auto defaults = UserDefaults::atPath(file);
    auto stored = TranslationSettings::load(*defaults);
    stored.baseLanguage = "en";
    stored.setMode(TranslationSettings::LanguageMode::automatic, "es");
    TranslationSettings::save(stored, *defaults, [](const std::string&) { return true; });
    const std::string kept = file.string() + ".test-kept";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clock = std::make_shared<FakeClock>();
        auto queue = std::make_shared<ManualQueue>();
        std::vector<ReloadCall> reloads;
        LogCapture logs;
        SharedState state(
            clock, [defaults] { return TranslationSettings::load(*defaults); },
            [&](const std::string& reason, bool invalidate) {
                reloads.push_back({reason, invalidate});
            },
            queue,
            SettingsFileWatch::File{.stat = [file] { return FileStore(file).stat(); },
                                    .readStatus = [defaults] { return defaults->readStatus(); },
                                    .changed = nullptr});
        test_support::FileModesCount::letThrough(home.root(), file);
        // Every read of the file, as a user whose rights count.
        auto asUser = [&](const std::function<void()>& work) {
            test_support::FileModesCount user;
            if (!user.active()) GTEST_SKIP() << "root may not change its file-system user here";
            work();
        };
        auto check = [&] {
            asUser([&] {
                clock->advance(2.0);
                queue->runAll();
            });
        };
        asUser([&] {
            EXPECT_EQ(state.settings().get().settings.mode("es"),
                      TranslationSettings::LanguageMode::automatic);
        });
        if (IsSkipped()) return;

        state.invalidateAll();
        if (c.damaged) {
            std::filesystem::rename(file, kept);
            std::ofstream(file) << "{\"TolvaneTranslation.Settings\": ";
        } else {
            ASSERT_EQ(chmod(file.c_str(), 0), 0);
        }
        asUser([&] {
            EXPECT_EQ(state.settings().get().settings.mode("es"),
                      TranslationSettings::LanguageMode::onRequest);
        });
        check();
        check();
        EXPECT_TRUE(reloads.empty()) << "still unreadable";

        if (c.damaged) {
            std::filesystem::remove(file);
            std::filesystem::rename(kept, file);
        } else {
            ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        }
        test_support::FileModesCount::letThrough(home.root(), file);
        check();
        EXPECT_EQ(reloads, (std::vector<ReloadCall>{{"settings_readable", false}}));
        EXPECT_EQ(logs.matching("Shared settings can be read again; refreshing open emails").size(),
                  1u);
        asUser([&] {
            EXPECT_EQ(state.settings().get().settings.mode("es"),
                      TranslationSettings::LanguageMode::automatic);
        });
        // The file as it was: nothing more is asked.
        check();
        check();
        EXPECT_EQ(reloads.size(), 1u);
    }
}

TEST(ChildProcess, PostOverridesChanged) {
    CHILD_PROCESS_ONLY();
    ASSERT_TRUE(Notify::post(TranslationOverrides::changedNotification));
}

TEST(ChildProcess, SaveDisabledSettings) {
    CHILD_PROCESS_ONLY();
    auto defaults = TranslationSettings::sharedDefaults();
    ASSERT_TRUE(defaults);
    auto settings = TranslationSettings::load(*defaults);
    settings.enabled = false;
    TranslationSettings::save(settings, *defaults);
}

}  // namespace
}  // namespace tolvane

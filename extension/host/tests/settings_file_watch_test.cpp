#include "extension/host/settings_file_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "decode_runtime_test_support.h"
#include "extension/host/shared_state.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/extension_status.h"

namespace tolvane {
namespace {

using decode_testing::ManualQueue;
using Mode = TranslationSettings::LanguageMode;

struct AskedReload {
    std::string reason;
    bool invalidate;
    bool operator==(const AskedReload&) const = default;
};

// The user's settings and another record of the same version, as a copy put in place may hold.
TranslationSettings watchedSettings() {
    auto settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    settings.setMode(Mode::automatic, "es");
    settings.setMode(Mode::onRequest, "fr");
    settings.version = 5;
    return settings;
}

TranslationSettings otherWatchedSettings() {
    auto settings = watchedSettings();
    settings.setMode(Mode::never, "es");
    return settings;
}

// The bytes of a settings file that holds `settings` as the programs write it.
std::string watchedSuiteText(const std::filesystem::path& scratch,
                             const TranslationSettings& settings) {
    const auto json = settings.toJSON();
    std::filesystem::remove(scratch);
    UserDefaults::atPath(scratch)->set(TranslationSettings::defaultsKey,
                                       PropertyValue(Data(json->begin(), json->end())));
    return test_support::fileContents(scratch).value_or("");
}

// The settings snapshot over a real settings file, on fake time, with the shared-state queue run
// by hand: what the decodes of Mail would read, and the reloads it would be asked for.
class SettingsFileWatchTest : public ::testing::Test {
  protected:
    SettingsFileWatchTest() {
        write(file, watchedSettings());
        state = std::make_unique<SharedState>(
            clock,
            [this] {
                ++loads;
                return TranslationSettings::load(*defaults);
            },
            [this](const std::string& reason, bool invalidate) {
                std::lock_guard lock(mutex);
                reloads.push_back({reason, invalidate});
            },
            queue,
            SettingsFileWatch::File{
                .stat = [this] { return FileStore(file).stat(); },
                .readStatus = [this] { return defaults->readStatus(); },
                .changed = [this] { ++changes; },
            });
    }

    std::string suiteText(const TranslationSettings& settings) {
        return watchedSuiteText(home.root() / "scratch.json", settings);
    }
    void write(const std::filesystem::path& path, const TranslationSettings& settings) {
        ASSERT_TRUE(FileStore(path).replace(suiteText(settings)).ok());
    }
    // Rewrites the file's bytes in place (the same inode), as an editor that saves in place.
    void editInPlace(const std::string& bytes) {
        std::ofstream out(file, std::ios::trunc | std::ios::binary);
        out << bytes;
    }
    // One check of the watch: the clock moves on by the sync's 2 s.
    void check() {
        clock->advance(SettingsFileWatch::checkSeconds);
        queue->runAll();
    }
    std::vector<AskedReload> takeReloads() {
        std::lock_guard lock(mutex);
        return std::exchange(reloads, {});
    }

    test_support::TemporaryHome home;
    std::filesystem::path file = home.root() / "shared.json";
    std::filesystem::path aside = home.root() / "shared.json.damaged";
    std::shared_ptr<UserDefaults> defaults = UserDefaults::atPath(file);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::atomic<int> loads{0};
    std::atomic<int> changes{0};
    std::mutex mutex;
    std::vector<AskedReload> reloads;
    LogCapture logs;
    std::unique_ptr<SharedState> state;
};

// Whichever way the file changes, within one check the snapshot holds what it gives now, and the
// mail client is asked to show its messages again exactly when the settings they were decoded
// under are no longer the file's. A check that finds the file as it was reads nothing.
TEST_F(SettingsFileWatchTest, TheSnapshotFollowsTheFileWithinOneCheckWhicheverWayItChanges) {
    struct Step {
        const char* what;
        std::function<void()> change;
        Mode spanish;                      // the mode the snapshot gives Spanish after the check
        std::vector<AskedReload> reloads;  // what the mail client is asked for
    };
    const std::vector<AskedReload> changed{{"settings_changed", false}};
    const std::vector<AskedReload> readable{{"settings_readable", false}};
    const std::vector<Step> steps = {
        {"nothing", [] {}, Mode::automatic, {}},
        {"the extension's status record written",
         [&] { ExtensionStatus::markSeen(Date::fromTimeIntervalSince1970(1e9), *defaults); },
         Mode::automatic,
         {}},
        {"moved away", [&] { std::filesystem::rename(file, aside); }, Mode::onRequest, changed},
        {"put back by rename", [&] { std::filesystem::rename(aside, file); }, Mode::automatic,
         changed},
        {"replaced by rename while readable, the same version",
         [&] {
             write(aside, otherWatchedSettings());
             std::filesystem::rename(aside, file);
         },
         Mode::never, changed},
        {"edited in place", [&] { editInPlace(suiteText(watchedSettings())); }, Mode::automatic,
         changed},
        {"damaged in place", [&] { editInPlace(R"({"TolvaneTranslation.Settings": )"); },
         Mode::onRequest, changed},
        {"repaired in place", [&] { editInPlace(suiteText(watchedSettings())); }, Mode::automatic,
         readable},
        {"damaged, then moved away",
         [&] {
             editInPlace("{");
             std::filesystem::rename(file, aside);
         },
         Mode::onRequest, changed},
        {"a repaired copy put back by rename",
         [&] {
             write(aside, watchedSettings());
             std::filesystem::rename(aside, file);
         },
         Mode::automatic, changed},
    };

    ASSERT_EQ(clock->pendingTimers(), 0u) << "the watch starts with the first load";
    EXPECT_EQ(state->settings().get().settings.mode("es"), Mode::automatic);
    EXPECT_EQ(clock->pendingTimers(), 1u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const int loadsBefore = loads;
        check();
        EXPECT_EQ(takeReloads(), step.reloads);
        if (std::string(step.what) == "nothing") {
            EXPECT_EQ(loads, loadsBefore);
        }
        EXPECT_EQ(state->settings().get().settings.mode("es"), step.spanish);
        // The next check finds the file as this one left it: nothing more is read or asked.
        const int loadsAfter = loads;
        check();
        EXPECT_TRUE(takeReloads().empty());
        EXPECT_EQ(loads, loadsAfter);
    }
    EXPECT_EQ(logs.matching("Shared settings changed outside a notification").size(), 7u);
    EXPECT_EQ(logs.matching("Shared settings can be read again").size(), 1u);
}

// What stands at the settings file's place, as the message on screen depends on it: settings read
// while the file cannot be read are the defaults, no one's choice, and the options popup says so.
enum class FileState { absent, readable, unreadable, damaged };

// Every change of the file's state asks the mail client to show its messages again within one
// check, also where the settings read compare equal (the defaults of an absent, an unreadable and
// a damaged file); one that reads again after it could not be read is asked for as such. A file
// that comes where there was none with the defaults' settings (the extension's own status record
// written) is no change for the messages: an absent file gives the defaults as the user's.
TEST_F(SettingsFileWatchTest, EveryChangeOfTheFilesStateAsksForTheMessagesAgain) {
    const std::vector<AskedReload> changed{{"settings_changed", false}};
    const std::vector<AskedReload> readable{{"settings_readable", false}};
    const std::pair<FileState, const char*> states[] = {
        {FileState::absent, "absent"},
        {FileState::readable, "readable"},
        {FileState::unreadable, "unreadable"},
        {FileState::damaged, "damaged"},
    };
    auto put = [&](FileState state) {
        std::filesystem::remove_all(file);
        switch (state) {
            case FileState::absent:
                break;
            case FileState::readable:
                write(file, watchedSettings());
                break;
            case FileState::unreadable:
                // A folder in its place: the system refuses to read it, whatever the user's rights.
                std::filesystem::create_directory(file);
                break;
            case FileState::damaged:
                editInPlace(R"({"TolvaneTranslation.Settings": )");
                break;
        }
    };
    auto cannotRead = [](FileState state) {
        return state == FileState::unreadable || state == FileState::damaged;
    };
    EXPECT_EQ(state->settings().get().settings.mode("es"), Mode::automatic);
    for (const auto& [from, fromName] : states) {
        for (const auto& [to, toName] : states) {
            if (from == to) continue;
            SCOPED_TRACE(std::string(fromName) + " to " + toName);
            put(from);
            check();
            state->settings().get();  // the decodes that reload asked for
            takeReloads();
            put(to);
            check();
            EXPECT_EQ(takeReloads(), cannotRead(from) && !cannotRead(to) ? readable : changed);
            EXPECT_EQ(state->settings().get().settings.mode("es"),
                      to == FileState::readable ? Mode::automatic : Mode::onRequest);
            check();
            EXPECT_TRUE(takeReloads().empty());
        }
    }

    put(FileState::absent);
    check();
    takeReloads();
    ExtensionStatus::resetProcessStateForTesting();
    ExtensionStatus::markSeen(Date::fromTimeIntervalSince1970(1e9), *defaults);
    ExtensionStatus::resetProcessStateForTesting();
    ASSERT_TRUE(std::filesystem::exists(file));
    check();
    EXPECT_TRUE(takeReloads().empty());
}

// The file's owner (the plug-in: its status record) is told of each change it may have to
// follow while the file reads or is absent; not of a damaged file, nor when nothing changed.
TEST_F(SettingsFileWatchTest, EachChangeOfAFileThatReadsIsTold) {
    state->settings().get();
    check();
    EXPECT_EQ(changes, 0);
    std::filesystem::rename(file, aside);
    check();
    EXPECT_EQ(changes, 1);
    editInPlace("{");
    check();
    EXPECT_EQ(changes, 1);
    editInPlace(suiteText(watchedSettings()));
    check();
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace tolvane

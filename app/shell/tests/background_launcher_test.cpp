/*
 * Runs the background launcher against a real autostart folder and a real preferences store, both
 * inside a temporary home. The tests apply the first-run default or flip the switch, then compare
 * the launcher's own answer with the desktop entry on disk and the mark in the store. A second
 * launcher over the same folder and store stands for the next start of the program, so whatever it
 * knows has come through those two. The last test needs no launcher: it checks how the stored
 * switch and the command line combine.
 */
#include "app/shell/background_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

class BackgroundLauncherTest : public ::testing::Test {
  protected:
    // Puts a small executable script where the configuration says the program is. Mode 0755 lets
    // the owner write it and everyone run it.
    BackgroundLauncherTest() {
        program = home.root() / "Tolvane.app" / "Tolvane";
        std::filesystem::create_directories(program.parent_path());
        writeFileAtomically(program, "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
        // The values are matched by position, so their order must follow the structure's fields.
        configuration = {home.configHome() / "autostart", "tolvane.desktop", "Tolvane", program,
                         "tolvane"};
        defaults = UserDefaults::atPath(home.configHome() / "tolvane" / "app.json");
    }

    // A launcher as a new start of the program makes one.
    std::unique_ptr<BackgroundLauncher> launch() {
        // The service is built from the configuration as it stands at this call, so a test that
        // wants another folder changes it before calling launch(). The store is shared by all
        // launchers of a test.
        return std::make_unique<BackgroundLauncher>(
            std::make_shared<LoginItemService>(configuration), defaults);
    }

    // Declared first so that it is destroyed last, after the store whose file lies inside it.
    test_support::TemporaryHome home;
    std::filesystem::path program;
    LoginItemService::Configuration configuration;
    std::shared_ptr<UserDefaults> defaults;
};

TEST_F(BackgroundLauncherTest, FirstRunRegistersAndAUsersOffStaysOff) {
    LogCapture log;
    auto first = launch();
    first->applyDefaultOnce();
    // The mark records that the default was applied, not that the item is on. That is why it can
    // keep the second launcher below from registering again after the user's off.
    EXPECT_TRUE(defaults->boolean(BackgroundLauncher::defaultAppliedKey));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(configuration.autostartFolder / "tolvane.desktop"));
    EXPECT_EQ(log.matching("Background launch enabled=true").size(), 1u);

    first->setEnabled(false);
    EXPECT_FALSE(first->isEnabled());

    auto second = launch();
    second->applyDefaultOnce();
    EXPECT_FALSE(second->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(configuration.autostartFolder / "tolvane.desktop"));
}

// A store that cannot be read refuses every write: the default is then not applied at all, so a
// login item the user switched off is not switched on again at every launch.
TEST_F(BackgroundLauncherTest, WhenTheMarkCannotBeWrittenTheDefaultIsNotApplied) {
    std::filesystem::create_directories(defaults->path());  // a folder where the store should be
    LogCapture log;
    auto launcher = launch();
    // The mark has to be secured before the item is registered. In the opposite order a desktop
    // entry would already be there when the write fails.
    launcher->applyDefaultOnce();
    EXPECT_FALSE(launcher->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(configuration.autostartFolder / "tolvane.desktop"));
    EXPECT_EQ(log.matching("Not applying the background launch default").size(), 1u);
}

TEST_F(BackgroundLauncherTest, LaterRunsReadTheStateTheDesktopLeft) {
    auto first = launch();
    first->applyDefaultOnce();
    // The user switched it off in the desktop's startup applications.
    writeFileAtomically(configuration.autostartFolder / "tolvane.desktop",
                        "[Desktop Entry]\nExec=x\nHidden=true\n");
    auto second = launch();
    int changes = 0;
    // Connected after construction, so the single change counted below comes from
    // applyDefaultOnce() itself. The entry file still exists; its Hidden=true is what makes the
    // state off.
    QObject::connect(second.get(), &BackgroundLauncher::changed, [&] { ++changes; });
    second->applyDefaultOnce();
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(changes, 1);
}

TEST_F(BackgroundLauncherTest, AFailedChangeShowsTheErrorAndTheTrueState) {
    // A plain file cannot have children, so the autostart folder below it can never be created and
    // registration fails.
    writeFileAtomically(home.root() / "blocker", "file");
    configuration.autostartFolder = home.root() / "blocker" / "autostart";
    LogCapture log;
    auto launcher = launch();
    launcher->applyDefaultOnce();
    EXPECT_TRUE(defaults->boolean(BackgroundLauncher::defaultAppliedKey))
        << "the default is not tried again";
    EXPECT_FALSE(launcher->isEnabled());
    ASSERT_TRUE(launcher->errorText());
    EXPECT_EQ(*launcher->errorText(),
              "Tolvane couldn't change its login item. Try again, or change it in your desktop's "
              "startup applications settings.");
    auto failures = log.matching("Login item change failed: ");
    // Stops the test here on a wrong count, because the next check reads the first element.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, LogLevel::error);

    // The next attempt clears the text first; a working folder succeeds.
    configuration.autostartFolder = home.configHome() / "autostart";
    auto fixed = launch();
    fixed->setEnabled(true);
    EXPECT_FALSE(fixed->errorText());
    EXPECT_TRUE(fixed->isEnabled());
}

TEST_F(BackgroundLauncherTest, ALaunchAtLoginIsTheDefaultsSwitchOrTheLoginMark) {
    struct Case {
        std::optional<bool> stored;
        std::vector<std::string> arguments;
        bool atLogin;
    };
    // Either sign is enough. In the fifth row a stored false does not cancel the argument, so the
    // answer is true; in the last row a link among the arguments counts for nothing.
    const Case cases[] = {
        {std::nullopt, {}, false},
        {std::nullopt, {"--launched-at-login"}, true},
        {true, {}, true},
        {false, {}, false},
        {false, {"--launched-at-login"}, true},
        {std::nullopt, {"tolvane://settings"}, false},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            defaults->set(BackgroundLauncher::launchedAtLoginKey, PropertyValue(*c.stored));
        } else {
            // The store outlives each row. Without the removal the last row would still find the
            // false of the row before it and would not test a missing value.
            defaults->remove(BackgroundLauncher::launchedAtLoginKey);
        }
        EXPECT_EQ(BackgroundLauncher::wasLaunchedAtLogin(*defaults, c.arguments), c.atLogin);
    }
}

}  // namespace
}  // namespace tolvane

/*
 * Runs LoginItemService against a temporary home folder, so entry files are really written and
 * read back, while a recording workspace takes the place of the desktop. The fixture prepares an
 * existing program and a configuration; a test that needs another situation changes the
 * configuration before it builds its service from it. Results are checked from two sides: the
 * state the service reports, and the entry file, which one test reads and another writes directly.
 */
#include "platform/servicemanagement/login_item_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/appkit/desktop_entry.h"
#include "platform/appkit/testing/recording_workspace.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

class LoginItemServiceTest : public ::testing::Test {
  protected:
    LoginItemServiceTest() {
        // The space in "lib dir" gives the Exec check its point: the path must come back in double
        // quotes, or a desktop would split it into two arguments.
        const auto bundle = home.root() / "lib dir" / "Tolvane.app";
        std::filesystem::create_directories(bundle);
        program = bundle / "Tolvane";
        writeFileAtomically(program, "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
        configuration = {home.configHome() / "autostart", "tolvane.desktop", "Tolvane", program,
                         "tolvane"};
    }

    test_support::TemporaryHome home;
    std::filesystem::path program;
    LoginItemService::Configuration configuration;
};

TEST_F(LoginItemServiceTest, RegisterWritesAnAutostartEntryThatMarksTheLaunch) {
    LoginItemService service(configuration);
    EXPECT_EQ(service.status(), AppServiceStatus::notRegistered);
    EXPECT_EQ(service.registerItem(), std::nullopt);
    EXPECT_EQ(service.status(), AppServiceStatus::enabled);

    auto text = readWholeFile(home.configHome() / "autostart" / "tolvane.desktop");
    // Fatal on failure, because the parse below dereferences the text.
    ASSERT_TRUE(text);
    const auto keys = DesktopEntry::parse(*text);
    EXPECT_EQ(keys.at("Exec"), "\"" + program.string() + "\" --launched-at-login");
    EXPECT_EQ(keys.at("Type"), "Application");

    EXPECT_EQ(service.unregisterItem(), std::nullopt);
    EXPECT_EQ(service.status(), AppServiceStatus::notRegistered);
    EXPECT_EQ(service.unregisterItem(), std::nullopt) << "removing a missing entry is no failure";
}

TEST_F(LoginItemServiceTest, StatusFollowsWhatTheDesktopSettingsWroteIntoTheEntry) {
    struct Case {
        std::string text;
        AppServiceStatus status;
    };
    // "Exec=x" does not name the configured program, yet the first case counts as enabled: the
    // state follows the entry's flags, not its command.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=x\n", AppServiceStatus::enabled},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", AppServiceStatus::notRegistered},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n",
         AppServiceStatus::notRegistered},
        {"not an entry", AppServiceStatus::notRegistered},
    };
    std::filesystem::create_directories(configuration.autostartFolder);
    // One service serves all the cases, so a state remembered from the first file would fail the
    // second case.
    LoginItemService service(configuration);
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFileAtomically(service.entryPath(), c.text));
        EXPECT_EQ(service.status(), c.status) << c.text;
    }
}

TEST_F(LoginItemServiceTest, AFolderThatCannotBeWrittenGivesAnErrorAndLeavesTheState) {
    // A parent that is a file stands for a folder the user cannot write (tests run as root).
    ASSERT_TRUE(writeFileAtomically(home.root() / "blocker", "file"));
    // Creating a folder below a regular file fails for root too, whereas permission bits would not
    // stop root.
    configuration.autostartFolder = home.root() / "blocker" / "autostart";
    LoginItemService service(configuration);
    auto failure = service.registerItem();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("blocker"), std::string::npos) << *failure;
    EXPECT_EQ(service.status(), AppServiceStatus::notRegistered);
}

TEST_F(LoginItemServiceTest, AMissingProgramIsNotFoundAndCannotBeRegistered) {
    // "gone" is never created. A missing program outranks a missing entry: with the program in
    // place, the same absent entry gives notRegistered.
    configuration.executable = home.root() / "gone" / "Tolvane";
    LoginItemService service(configuration);
    EXPECT_EQ(service.status(), AppServiceStatus::notFound);
    // True here means that an error came back.
    EXPECT_TRUE(service.registerItem());
    EXPECT_FALSE(std::filesystem::exists(service.entryPath()));
}

// The mark counts at any position but only as a whole argument; a prefix comparison would wrongly
// accept the "=no" case.
TEST_F(LoginItemServiceTest, LoginLaunchIsTheMarkArgumentOnly) {
    EXPECT_TRUE(LoginItemService::isLoginLaunch({"--launched-at-login"}));
    EXPECT_TRUE(LoginItemService::isLoginLaunch({"tolvane://settings", "--launched-at-login"}));
    EXPECT_FALSE(LoginItemService::isLoginLaunch({}));
    EXPECT_FALSE(LoginItemService::isLoginLaunch({"--launched-at-login=no"}));
}

TEST_F(LoginItemServiceTest, LoginItemsSettingsOpenTheDesktopToolElseTheFolder) {
    LoginItemService service(configuration);
    test_support::RecordingWorkspace workspace;
    EXPECT_TRUE(service.openSystemSettingsLoginItems(workspace));
    ASSERT_EQ(workspace.openedFiles.size(), 1u);
    EXPECT_EQ(workspace.openedFiles[0], configuration.autostartFolder);
    workspace.installedPrograms = {"gnome-session-properties"};
    EXPECT_TRUE(service.openSystemSettingsLoginItems(workspace));
    // Exactly one launch also shows that the earlier call, made without the tool, started nothing.
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].program, "gnome-session-properties");
}

}  // namespace
}  // namespace tolvane

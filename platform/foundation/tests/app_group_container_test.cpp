#include "platform/foundation/app_group_container.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_home.h"

namespace tolvane {
namespace {

using AppGroupContainerTest = TemporaryHomeTest;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST_F(AppGroupContainerTest, ContainerIsAPrivateFolderUnderTheDataHome) {
    auto url = AppGroupContainer::url("Q7R2ZK5T9W.app.tolvane.mac");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(*url, home.dataHome() / "tolvane" / "Q7R2ZK5T9W.app.tolvane.mac");
    EXPECT_TRUE(std::filesystem::is_directory(*url));
    EXPECT_EQ(modeOf(*url), 0700u);
    EXPECT_EQ(modeOf(home.dataHome() / "tolvane"), 0700u);

    // Wider rights are taken back.
    chmod(url->c_str(), 0755);
    chmod((home.dataHome() / "tolvane").c_str(), 0755);
    EXPECT_EQ(AppGroupContainer::url("Q7R2ZK5T9W.app.tolvane.mac"), url);
    EXPECT_EQ(modeOf(*url), 0700u);
    EXPECT_EQ(modeOf(home.dataHome() / "tolvane"), 0700u);
}

TEST_F(AppGroupContainerTest, GroupNamesThatCouldLeaveTheFolderAreRefused) {
    for (const char* name : {"", ".", "..", ".hidden", "a/b", "/abs", "a..b", "../x", "x/.."}) {
        EXPECT_FALSE(AppGroupContainer::url(name).has_value()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "x"));
    EXPECT_TRUE(AppGroupContainer::url("group.with-dash_1").has_value());
}

TEST_F(AppGroupContainerTest, PathsFollowTheBaseDirectoriesAndFallBackToTheHome) {
    EXPECT_EQ(UserPaths::dataHome(), home.dataHome());
    EXPECT_EQ(UserPaths::configHome(), home.configHome());
    EXPECT_EQ(UserPaths::runtimeDir(), home.runtimeDir());

    home.setEnvironment("XDG_DATA_HOME", std::nullopt);
    home.setEnvironment("XDG_CONFIG_HOME", "relative/is/ignored");
    home.setEnvironment("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(UserPaths::dataHome(), home.home() / ".local" / "share");
    EXPECT_EQ(UserPaths::configHome(), home.home() / ".config");
    EXPECT_FALSE(UserPaths::runtimeDir().has_value());

    home.setEnvironment("HOME", std::nullopt);
    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(UserPaths::dataHome(), std::filesystem::path(entry->pw_dir) / ".local" / "share");
}

}  // namespace
}  // namespace tolvane

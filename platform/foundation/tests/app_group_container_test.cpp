/*
 * Tests where the application's folders go, which rights they get and which requests are refused.
 * The first three tests ask for a group's folders and then look at the file system for what was
 * made, tightened or left alone. The last two change environment variables one value at a time and
 * compare the resolved locations with paths built from the fixture's temporary home.
 */
#include "platform/foundation/app_group_container.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/foundation/container_relocation.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/user_defaults.h"
#include "temp_home.h"

namespace tolvane {
namespace {

using AppGroupContainerTest = TemporaryHomeTest;

// The permission bits together with set-user, set-group and sticky, so 02700 would not pass for
// 0700. A path that cannot be read gives 0, which fails the comparisons below. stat follows links,
// so a link answers with its target's rights.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

constexpr const char* group = "Q7R2ZK5T9W.app.tolvane.mac";

TEST_F(AppGroupContainerTest, FoldersArePrivateUnderTheConfigAndCacheHomes) {
    struct Case {
        const char* what;
        std::optional<std::filesystem::path> (*url)(const std::string&);
        std::filesystem::path base;
    };
    // Both functions have the same signature, so one loop holds them to the same rules under
    // different base folders.
    const Case cases[] = {
        {"settings and records", AppGroupContainer::url, home.configHome()},
        {"saved results", AppGroupContainer::cachesURL, home.cacheHome()},
    };
    for (const auto& c : cases) {
        auto url = c.url(group);
        ASSERT_TRUE(url.has_value()) << c.what;
        EXPECT_EQ(*url, c.base / "tolvane" / group) << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(*url)) << c.what;
        EXPECT_EQ(modeOf(*url), 0700u) << c.what;
        EXPECT_EQ(modeOf(c.base / "tolvane"), 0700u) << c.what;

        // Wider rights are taken back.
        chmod(url->c_str(), 0755);
        chmod((c.base / "tolvane").c_str(), 0755);
        // The rights are narrowed by asking for the folder again, so this call has to come before
        // the two checks of the modes. It covers both levels, the group's folder and the `tolvane`
        // folder above it.
        EXPECT_EQ(c.url(group), url) << c.what;
        EXPECT_EQ(modeOf(*url), 0700u) << c.what;
        EXPECT_EQ(modeOf(c.base / "tolvane"), 0700u) << c.what;
    }
    // The data home is where ContainerRelocation looks for the old container; asking for the
    // current folders must make nothing there.
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "tolvane"));
}

// A folder of ours that is a link, or another user's, is refused: its rights are not changed and
// nothing is made where the link points.
TEST_F(AppGroupContainerTest, AFolderThatIsALinkOrAnotherUsersIsRefused) {
    const std::filesystem::path elsewhere = home.root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // A mode other than 0700 is needed here: had the link been followed and its target made
    // private, the check of `elsewhere` below would see the change.
    chmod(elsewhere.c_str(), 0755);
    // The parent is a real folder, so the link at the last step is the only reason to refuse.
    std::filesystem::create_directories(home.cacheHome() / "tolvane");
    std::filesystem::create_symlink(elsewhere, home.cacheHome() / "tolvane" / group);
    // The capture has to exist before the calls whose messages are searched for.
    LogCapture log;
    EXPECT_EQ(AppGroupContainer::cachesURL(group), std::nullopt);
    EXPECT_EQ(UserPaths::privateFolder(home.cacheHome() / "tolvane" / group), std::nullopt);
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_FALSE(log.matching("it is a link").empty());

    // Skipping leaves the test at this point, after the checks of the link have run for every
    // user.
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    // Here the parent folder is the foreign one and the group's folder does not exist yet, so the
    // refusal has to come from the level above the one asked for.
    const std::filesystem::path theirs = home.configHome() / "tolvane";
    std::filesystem::create_directories(theirs);
    chmod(theirs.c_str(), 0755);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(AppGroupContainer::url(group), std::nullopt);
    EXPECT_EQ(modeOf(theirs), 0755u);
    EXPECT_FALSE(log.matching("it belongs to another user").empty());
}

TEST_F(AppGroupContainerTest, GroupNamesThatCouldLeaveTheFolderAreRefused) {
    // The list goes further than names that climb out: "a..b" is a single ordinary folder name and
    // is refused as well, as is a name with a leading dot.
    for (const char* name : {"", ".", "..", ".hidden", "a/b", "/abs", "a..b", "../x", "x/.."}) {
        EXPECT_FALSE(AppGroupContainer::url(name).has_value()) << name;
        EXPECT_FALSE(AppGroupContainer::cachesURL(name).has_value()) << name;
    }
    // "../x" joined to the config home's `tolvane` folder would end up at `x` beside it, so that
    // is where an escaped folder would appear.
    EXPECT_FALSE(std::filesystem::exists(home.configHome() / "x"));
    EXPECT_FALSE(std::filesystem::exists(home.cacheHome() / "x"));
    // Dots inside a name, dashes and underscores stay allowed, so the refusals above do not come
    // from a rule that rejects everything.
    EXPECT_TRUE(AppGroupContainer::url("group.with-dash_1").has_value());
}

// Every base folder and the locations made from it, for each kind of value its variable can have:
// only a set, non-empty, absolute value counts; anything else gives the default under $HOME.
TEST_F(AppGroupContainerTest, LocationsFollowTheBaseDirectoryRules) {
    struct Location {
        const char* name;
        // A function rather than a path, because the location has to be worked out again after
        // each change of the variable.
        std::function<std::optional<std::filesystem::path>()> resolve;
        std::filesystem::path underBase;
    };
    struct Variable {
        const char* name;
        std::filesystem::path defaultUnderHome;
        std::vector<Location> locations;
    };
    const std::string suiteFile = std::string(group) + ".json";
    // The stores are asked for inside the functions too, so a suite that kept its path from an
    // earlier value would fail the comparison.
    const std::vector<Variable> variables = {
        {"XDG_CONFIG_HOME",
         ".config",
         {{"configHome", [] { return UserPaths::configHome(); }, ""},
          {"container", [] { return AppGroupContainer::url(group); },
           std::filesystem::path("tolvane") / group},
          {"suite", [] { return UserDefaults::suite(group)->path(); },
           std::filesystem::path("tolvane") / group / suiteFile},
          {"standard store", [] { return UserDefaults::standard()->path(); },
           std::filesystem::path("tolvane") / "app.tolvane.mac.json"}}},
        {"XDG_CACHE_HOME",
         ".cache",
         {{"cacheHome", [] { return UserPaths::cacheHome(); }, ""},
          {"caches", [] { return AppGroupContainer::cachesURL(group); },
           std::filesystem::path("tolvane") / group}}},
        {"XDG_DATA_HOME",
         ".local/share",
         {{"dataHome", [] { return UserPaths::dataHome(); }, ""},
          {"old container", [] { return ContainerRelocation::oldContainer(group); },
           std::filesystem::path("tolvane") / group}}},
        {"XDG_STATE_HOME",
         ".local/state",
         {{"stateHome", [] { return UserPaths::stateHome(); }, ""}}},
    };
    struct Value {
        const char* what;
        std::optional<std::string> value;
        bool counts;
    };
    const std::filesystem::path elsewhere = home.root() / "elsewhere";
    const Value values[] = {
        {"unset", std::nullopt, false},         {"empty", "", false},
        {"relative", "relative/folder", false}, {"dot-relative", "./folder", false},
        {"absolute", elsewhere.string(), true},
    };
    for (const auto& variable : variables) {
        for (const auto& value : values) {
            // The variable keeps its last value, the absolute folder, while the following
            // variables are tested.
            home.setEnvironment(variable.name, value.value);
            // For XDG_CACHE_HOME, "relative/folder" gives `.cache` under the home, while the
            // absolute value gives `elsewhere` itself with no `.cache` added.
            const std::filesystem::path base =
                value.counts ? elsewhere : home.home() / variable.defaultUnderHome;
            for (const auto& location : variable.locations) {
                auto path = location.resolve();
                ASSERT_TRUE(path.has_value()) << variable.name << " " << value.what;
                // Joining an empty path would add a trailing separator, and "base/" does not
                // compare equal to "base".
                const auto expected = location.underBase.empty() ? base : base / location.underBase;
                EXPECT_EQ(*path, expected)
                    << variable.name << " " << value.what << ": " << location.name;
            }
        }
    }
    // A relative value taken at its word would have made its folder under the working directory.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "relative"));
}

TEST_F(AppGroupContainerTest, WithoutAHomeTheUsersEntryGivesTheDefaults) {
    // The runtime folder has no default: an unset or relative variable gives none, unlike the
    // other base folders.
    EXPECT_EQ(UserPaths::runtimeDir(), home.runtimeDir());
    home.setEnvironment("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_FALSE(UserPaths::runtimeDir().has_value());
    home.setEnvironment("XDG_RUNTIME_DIR", "relative");
    EXPECT_FALSE(UserPaths::runtimeDir().has_value());

    home.setEnvironment("XDG_DATA_HOME", std::nullopt);
    // XDG_DATA_HOME is removed first because an absolute value there would answer before HOME
    // mattered. With both gone, the home folder comes from the user's passwd entry, and
    // `.local/share` is added to it as it would be to HOME.
    home.setEnvironment("HOME", std::nullopt);
    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(UserPaths::dataHome(), std::filesystem::path(entry->pw_dir) / ".local" / "share");
}

}  // namespace
}  // namespace tolvane

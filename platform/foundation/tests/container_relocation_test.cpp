#include "platform/foundation/container_relocation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/user_defaults.h"
#include "temp_home.h"

namespace tolvane {
namespace {

constexpr const char* appGroup = "Q7R2ZK5T9W.app.tolvane.mac";
const std::string suiteFile = std::string(appGroup) + ".json";
const std::string savedEntry = std::string(64, '0') + ".tvc";

mode_t ownModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Every file under `folder`, as paths relative to it.
std::set<std::string> filesUnder(const std::filesystem::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
    }
    return files;
}

void write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(test_support::replaceFileContents(file, bytes)) << file;
}

// A home with what an older version left: the shared suite (written through the store, so its
// lock file is there too), a suite file kept aside, an unfinished temporary file, both record
// files and saved translations.
class ContainerRelocationTest : public TemporaryHomeTest {
  protected:
    std::filesystem::path oldContainer() const {
        return UserPaths::dataHome() / "tolvane" / appGroup;
    }
    std::filesystem::path oldPreferences() const {
        return oldContainer() / "Library" / "Preferences";
    }
    std::filesystem::path oldRecords() const {
        return oldContainer() / "Library" / "Application Support";
    }
    std::filesystem::path oldCaches() const { return oldContainer() / "Library" / "Caches"; }
    std::filesystem::path settings() const { return home.configHome() / "tolvane" / appGroup; }
    // The settings folder as the stores make it, without their move.
    std::filesystem::path newFolder() const {
        UserPaths::privateFolder(home.configHome() / "tolvane");
        return *UserPaths::privateFolder(settings());
    }

    void leaveOldTree() {
        std::filesystem::create_directories(oldPreferences());
        auto suite = UserDefaults::atPath(oldPreferences() / suiteFile);
        ASSERT_TRUE(suite->set("TolvaneTranslation.Settings", Data{'{', '}'}));
        ASSERT_TRUE(suite->set("TolvaneExtension.UseInEmailBanner", false));
        ASSERT_TRUE(suite->set("TolvaneTranslation.CacheGeneration", int64_t{7}));
        write(oldPreferences() / (suiteFile + ".corrupt"), "{not json");
        write(oldPreferences() / ("." + suiteFile + ".tmp-0123456789ab"), "{\"half");
        write(oldRecords() / "TranslationOverrides.json", "{\"emails\":1}");
        write(oldRecords() / "SenderRules.json", "{\"senders\":2}");
        write(oldCaches() / "Translations" / savedEntry, "saved");
        std::filesystem::create_directories(oldCaches() / ".Translations.staging");
    }

    // What the settings folder holds after a complete move of `leaveOldTree`.
    static std::set<std::string> movedFiles() {
        return {".move.lock", suiteFile, suiteFile + ".corrupt", "TranslationOverrides.json",
                "SenderRules.json"};
    }

    void expectSettingsReadable() {
        auto suite = UserDefaults::suite(appGroup);
        ASSERT_NE(suite, nullptr);
        EXPECT_EQ(suite->path(), settings() / suiteFile);
        EXPECT_EQ(suite->data("TolvaneTranslation.Settings"), (Data{'{', '}'}));
        EXPECT_EQ(suite->object("TolvaneExtension.UseInEmailBanner"), PropertyValue(false));
        EXPECT_EQ(suite->integer("TolvaneTranslation.CacheGeneration"), 7);
        EXPECT_EQ(test_support::fileContents(settings() / "TranslationOverrides.json"),
                  "{\"emails\":1}");
        EXPECT_EQ(test_support::fileContents(settings() / "SenderRules.json"), "{\"senders\":2}");
        EXPECT_EQ(test_support::fileContents(settings() / (suiteFile + ".corrupt")), "{not json");
    }
};

TEST_F(ContainerRelocationTest, FirstStartMovesSettingsAndRecordsAndDropsSavedTranslations) {
    leaveOldTree();
    // The stores' own entry moves the old tree in before the suite is opened.
    expectSettingsReadable();

    EXPECT_EQ(filesUnder(settings()), movedFiles());
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "tolvane"));
    EXPECT_EQ(ownModeOf(home.configHome() / "tolvane"), 0700u);
    EXPECT_EQ(ownModeOf(settings()), 0700u);
    EXPECT_EQ(ownModeOf(settings() / suiteFile), 0600u);
    // Saved translations start afresh in the cache folder.
    auto caches = AppGroupContainer::cachesURL(appGroup);
    ASSERT_TRUE(caches);
    EXPECT_EQ(filesUnder(*caches), std::set<std::string>{});
    EXPECT_EQ(ownModeOf(*caches), 0700u);
}

TEST_F(ContainerRelocationTest, ASecondStartDoesNothing) {
    leaveOldTree();
    auto first = ContainerRelocation::moveOldContainer(appGroup, newFolder());
    EXPECT_TRUE(first.found);
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(first.moved, 4);
    EXPECT_EQ(first.superseded, 0);
    EXPECT_EQ(first.left, 0);

    const auto before = FileStore(settings() / suiteFile).stat().identity;
    auto second = ContainerRelocation::moveOldContainer(appGroup, settings());
    EXPECT_FALSE(second.found);
    EXPECT_EQ(second.moved, 0);
    EXPECT_EQ(FileStore(settings() / suiteFile).stat().identity, before);
    EXPECT_EQ(filesUnder(settings()), movedFiles());
    expectSettingsReadable();
}

TEST_F(ContainerRelocationTest, AFileAtTheNewPlaceIsNeverOverwritten) {
    leaveOldTree();
    write(settings() / "SenderRules.json", "{\"senders\":\"newer\"}");
    auto newer = UserDefaults::atPath(settings() / suiteFile);
    ASSERT_TRUE(newer->set("TolvaneTranslation.CacheGeneration", int64_t{9}));

    auto outcome = ContainerRelocation::moveOldContainer(appGroup, settings());
    EXPECT_EQ(outcome.moved, 2);
    EXPECT_EQ(outcome.superseded, 1);
    EXPECT_EQ(outcome.merged, 1);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(test_support::fileContents(settings() / "SenderRules.json"),
              "{\"senders\":\"newer\"}");
    auto suite = UserDefaults::suite(appGroup);
    // The newer file wins where both hold a value; what only the old one held is merged in.
    EXPECT_EQ(suite->integer("TolvaneTranslation.CacheGeneration"), 9);
    EXPECT_EQ(suite->object("TolvaneExtension.UseInEmailBanner"), PropertyValue(false));
    EXPECT_EQ(suite->data("TolvaneTranslation.Settings"), (Data{'{', '}'}));
    EXPECT_EQ(test_support::fileContents(settings() / "TranslationOverrides.json"),
              "{\"emails\":1}");
}

// A crash left part of the tree moved, the cache already gone and a copy half made.
TEST_F(ContainerRelocationTest, AMoveThatACrashCutShortIsCompleted) {
    leaveOldTree();
    std::filesystem::create_directories(settings());
    std::filesystem::rename(oldRecords() / "TranslationOverrides.json",
                            settings() / "TranslationOverrides.json");
    std::filesystem::remove_all(oldCaches());
    write(settings() / ".SenderRules.json.moving", "{\"sen");

    expectSettingsReadable();
    EXPECT_EQ(filesUnder(settings()), movedFiles());
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "tolvane"));
}

TEST_F(ContainerRelocationTest, WhatCannotMoveKeepsTheOldTree) {
    leaveOldTree();
    std::filesystem::create_directories(oldPreferences() / "unexpected");
    write(oldPreferences() / "unexpected" / "kept", "x");

    auto outcome = ContainerRelocation::moveOldContainer(appGroup, newFolder());
    EXPECT_EQ(outcome.left, 1);
    EXPECT_FALSE(outcome.finished);
    // Everything else moved; nothing of the old tree is deleted while anything is left in it.
    expectSettingsReadable();
    EXPECT_EQ(test_support::fileContents(oldPreferences() / "unexpected" / "kept"), "x");
    EXPECT_TRUE(std::filesystem::exists(oldCaches() / "Translations" / savedEntry));
}

TEST_F(ContainerRelocationTest, AcrossFileSystemsFilesAreCopiedThroughAStagingFile) {
    // /dev/shm is a memory file system, unlike the temporary folder on most machines.
    struct stat shm {
    }, temporary{};
    if (stat("/dev/shm", &shm) != 0 || stat(home.root().c_str(), &temporary) != 0 ||
        shm.st_dev == temporary.st_dev || access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "needs /dev/shm on another file system";
    }
    std::string pattern = "/dev/shm/tolvane-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path otherData = pattern;
    struct Removal {
        std::filesystem::path folder;
        ~Removal() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removal{otherData};
    home.setEnvironment("XDG_DATA_HOME", otherData.string());
    leaveOldTree();
    const std::filesystem::path link = oldRecords() / "Linked.json";
    std::filesystem::create_symlink("SenderRules.json", link);
    struct stat oldInfo {};
    ASSERT_EQ(stat((oldRecords() / "SenderRules.json").c_str(), &oldInfo), 0);

    auto outcome = ContainerRelocation::moveOldContainer(appGroup, newFolder());
    EXPECT_EQ(outcome.moved, 5);
    EXPECT_TRUE(outcome.finished);
    expectSettingsReadable();
    auto expected = movedFiles();
    expected.insert("Linked.json");
    EXPECT_EQ(filesUnder(settings()), expected);  // no staging file is left
    EXPECT_EQ(std::filesystem::read_symlink(settings() / "Linked.json"), "SenderRules.json");
    struct stat newInfo {};
    ASSERT_EQ(stat((settings() / "SenderRules.json").c_str(), &newInfo), 0);
    EXPECT_EQ(newInfo.st_mtim.tv_sec, oldInfo.st_mtim.tv_sec);
    EXPECT_EQ(newInfo.st_mtim.tv_nsec, oldInfo.st_mtim.tv_nsec);
    EXPECT_EQ(newInfo.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(otherData / "tolvane"));
}

// An old file the new place also holds is never simply dropped: identical or holding nothing
// more, it goes; a JSON object with more members has them merged in; anything else is kept aside
// beside the new file. Both folders of the old tree holding the same record count the same way.
TEST_F(ContainerRelocationTest, OldFilesHoldingMoreAreMergedOrKeptAside) {
    leaveOldTree();
    write(oldPreferences() / "TranslationOverrides.json", "{\"emails\":0,\"senders\":3}");
    write(oldRecords() / "TranslationOverrides.json", "{\"emails\":1,\"extra\":4}");
    write(oldPreferences() / "SenderRules.json", "not json");
    write(settings() / (suiteFile + ".corrupt"), "{also not json");

    auto outcome = ContainerRelocation::moveOldContainer(appGroup, newFolder());
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.merged, 1);
    EXPECT_EQ(outcome.keptAside, 2);
    // Preferences moves first, so its copy is at the new place when Application Support's comes:
    // the first one's "emails" stays, the second one's "extra" is added.
    const auto overrides = nlohmann::json::parse(
        *test_support::fileContents(settings() / "TranslationOverrides.json"));
    EXPECT_EQ(overrides, nlohmann::json::parse("{\"emails\":0,\"senders\":3,\"extra\":4}"));
    EXPECT_EQ(test_support::fileContents(settings() / "SenderRules.json"), "not json");
    EXPECT_EQ(test_support::fileContents(settings() / "SenderRules.json.old-layout"),
              "{\"senders\":2}");
    EXPECT_EQ(test_support::fileContents(settings() / (suiteFile + ".corrupt")), "{also not json");
    EXPECT_EQ(test_support::fileContents(settings() / (suiteFile + ".corrupt.old-layout")),
              "{not json");
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "tolvane"));
}

// A settings file that is a relative link still reaches its file from the new place; one that
// points nowhere stays a link, and the stores never write defaults over it.
TEST_F(ContainerRelocationTest, LinkedSettingsStillReachTheirFiles) {
    leaveOldTree();
    const std::filesystem::path dotfiles = home.root() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::filesystem::rename(oldPreferences() / suiteFile, dotfiles / "tolvane.json");
    const auto relative = (dotfiles / "tolvane.json").lexically_relative(oldPreferences());
    std::filesystem::create_symlink(relative, oldPreferences() / suiteFile);
    std::filesystem::create_symlink("../../../nowhere.json", oldRecords() / "Missing.json");

    expectSettingsReadable();
    EXPECT_TRUE(std::filesystem::is_symlink(settings() / suiteFile));
    EXPECT_EQ(std::filesystem::canonical(settings() / suiteFile),
              std::filesystem::canonical(dotfiles / "tolvane.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(settings() / "Missing.json"));
    auto missing = UserDefaults::atPath(settings() / "Missing.json");
    EXPECT_FALSE(missing->set("TolvaneTranslation.CacheGeneration", int64_t{1}));
    EXPECT_TRUE(std::filesystem::is_symlink(settings() / "Missing.json"));
    EXPECT_FALSE(std::filesystem::exists(settings() / "Missing.json"));
}

// While the move cannot take its lock, the stores work where the settings are: nothing is written
// at the new place, and the move that follows keeps everything.
TEST_F(ContainerRelocationTest, WhileTheMoveCannotRunTheStoresUseTheOldPlace) {
    leaveOldTree();
    std::filesystem::create_directories(newFolder() / ".move.lock");

    auto suite = UserDefaults::suite(appGroup);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->path(), oldPreferences() / suiteFile);
    EXPECT_EQ(suite->object("TolvaneExtension.UseInEmailBanner"), PropertyValue(false));
    EXPECT_TRUE(suite->set("TolvaneExtension.Status", std::string("written meanwhile")));
    EXPECT_EQ(AppGroupContainer::recordsURL(appGroup), oldRecords());
    EXPECT_EQ(filesUnder(settings()), std::set<std::string>{});

    std::filesystem::remove(settings() / ".move.lock");
    auto outcome = ContainerRelocation::moveOldContainer(appGroup, settings());
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.superseded, 0);
    auto moved = UserDefaults::atPath(settings() / suiteFile);
    EXPECT_EQ(moved->string("TolvaneExtension.Status"), "written meanwhile");
    EXPECT_EQ(moved->object("TolvaneExtension.UseInEmailBanner"), PropertyValue(false));
    EXPECT_EQ(moved->integer("TolvaneTranslation.CacheGeneration"), 7);
}

// A container reached through a link gives up its settings, but nothing in it is deleted; an old
// cache folder loses only the cache's own entry files, never what else is there.
TEST_F(ContainerRelocationTest, NothingIsDeletedThroughALinkOrBesideTheCachesEntries) {
    leaveOldTree();
    const std::filesystem::path target = home.root() / "synced";
    std::filesystem::rename(oldContainer(), target);
    std::filesystem::create_symlink(target, oldContainer());
    write(target / "Library" / "Caches" / "Translations" / "notes.txt", "mine");

    auto outcome = ContainerRelocation::moveOldContainer(appGroup, newFolder());
    expectSettingsReadable();
    EXPECT_EQ(outcome.left, 0);
    EXPECT_EQ(
        test_support::fileContents(target / "Library" / "Caches" / "Translations" / savedEntry),
        "saved");
    EXPECT_EQ(
        test_support::fileContents(target / "Library" / "Caches" / "Translations" / "notes.txt"),
        "mine");
    EXPECT_TRUE(std::filesystem::is_symlink(oldContainer()));

    // The same tree without the link: the entry goes, the other file and its folders stay.
    std::filesystem::remove(oldContainer());
    std::filesystem::rename(target, oldContainer());
    outcome = ContainerRelocation::moveOldContainer(appGroup, settings());
    EXPECT_FALSE(outcome.finished);
    EXPECT_FALSE(std::filesystem::exists(oldCaches() / "Translations" / savedEntry));
    EXPECT_EQ(test_support::fileContents(oldCaches() / "Translations" / "notes.txt"), "mine");
}

// Many records, so that processes starting together overlap while the files move.
TEST_F(ContainerRelocationTest, ProcessesStartingTogetherMoveEverythingOnce) {
    leaveOldTree();
    for (int i = 0; i < 200; ++i)
        write(oldRecords() / ("Record" + std::to_string(i) + ".json"), std::to_string(i));

    ASSERT_TRUE(test_support::runChildProcessesTogether("OpensTheSharedSuite", 4));
    expectSettingsReadable();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(test_support::fileContents(settings() / ("Record" + std::to_string(i) + ".json")),
                  std::to_string(i));
    }
    EXPECT_EQ(filesUnder(settings()).size(), movedFiles().size() + 200);
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "tolvane"));
}

// Every process reads the moved settings as it opens the suite, whichever of them moved them.
TEST(ChildProcess, OpensTheSharedSuite) {
    CHILD_PROCESS_ONLY();
    auto suite = UserDefaults::suite(appGroup);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->integer("TolvaneTranslation.CacheGeneration"), 7);
    EXPECT_EQ(suite->object("TolvaneExtension.UseInEmailBanner"), PropertyValue(false));
}

}  // namespace
}  // namespace tolvane

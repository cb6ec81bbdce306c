/*
 * Checks where translation files are kept, how the cache is measured and cleared, and how the
 * banner switch is read from the shared defaults. The tests put files and links into the folders
 * directly and look at the disk after each call. Clearing has two effects that are checked
 * together: matching entry files go, and a generation number kept in the shared defaults rises.
 */
#include "shared/translation_storage.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "shared/tests/shared_test_support.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

class TranslationStorageTest : public testing_support::IsolatedHome {
  protected:
    // The parent folder must exist already: a stream does not create folders, and a failed open is
    // not reported here.
    void writeFile(const std::filesystem::path& path, size_t size) {
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    }
};

TEST_F(TranslationStorageTest, RecordsLiveInTheConfigFolderAndSavedResultsInTheCache) {
    const std::filesystem::path settings =
        root() / "config" / "tolvane" / TranslationSettings::appGroup;
    EXPECT_EQ(TranslationStorage::containerURL(), settings);
    auto overrides = TranslationStorage::overridesURL();
    ASSERT_TRUE(overrides);
    // Asking for the path makes sure that its folder is there but does not create the file, so a
    // caller can write at once and must expect the file to be missing when it reads.
    EXPECT_TRUE(std::filesystem::is_directory(overrides->parent_path()));
    EXPECT_FALSE(std::filesystem::exists(*overrides));
    EXPECT_EQ(*overrides, settings / "TranslationOverrides.json");
    EXPECT_EQ(TranslationStorage::senderRulesURL(), settings / "SenderRules.json");
    EXPECT_EQ(TranslationSettings::sharedDefaults()->path(),
              settings / (std::string(TranslationSettings::appGroup) + ".json"));
    const std::filesystem::path cache =
        root() / "cache" / "tolvane" / TranslationSettings::appGroup / "Translations";
    EXPECT_EQ(TranslationStorage::cacheDirectory(), cache);
    EXPECT_TRUE(std::filesystem::is_directory(cache));
    // The mode must be exactly 0700, so access for group or others fails the check as much as a
    // missing owner right.
    EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(TranslationStorageTest, CacheSizeCountsDirectChildrenOnly) {
    EXPECT_EQ(TranslationStorage::cacheSize(), 0);
    auto folder = *TranslationStorage::cacheDirectory();
    writeFile(folder / "a.tvc", 100);
    writeFile(folder / "b.tvc", 250);
    std::filesystem::create_directories(folder / "sub");
    writeFile(folder / "sub" / "c.tvc", 1000);
    // 100 + 250 = 350; the 1000 bytes one level down are left out. The size counts names such as
    // "a.tvc" that clearing leaves in place, so it need not be 0 after a clear.
    EXPECT_EQ(TranslationStorage::cacheSize(), 350);
}

TEST_F(TranslationStorageTest, ClearCacheEmptiesTheFolderAndRaisesTheGeneration) {
    EXPECT_EQ(TranslationStorage::cacheGeneration(), 0);
    TranslationStorage::clearCache();
    // The generation rises even when there was nothing to delete, and an unset one counts as 0.
    EXPECT_EQ(TranslationStorage::cacheGeneration(), 1);

    // The next clear must build on the stored number and give 5. A count kept in memory would give
    // 2.
    TranslationSettings::sharedDefaults()->set(TranslationStorage::cacheGenerationKey, int64_t{4});
    auto folder = *TranslationStorage::cacheDirectory();
    // An entry name is 64 characters followed by ".tvc"; the next test shows which near misses are
    // left alone.
    const std::string entry = std::string(64, 'a') + ".tvc";
    writeFile(folder / entry, 10);
    writeFile(folder / (std::string(64, 'b') + ".tvc"), 10);
    TranslationStorage::clearCache();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(TranslationStorage::cacheGeneration(), 5);
}

// Clearing deletes the cache's own entry files and nothing else: not a folder, not a file another
// program put there, not a file a link in the folder points at.
TEST_F(TranslationStorageTest, ClearCacheDeletesOnlyTheCachesOwnEntries) {
    auto folder = *TranslationStorage::cacheDirectory();
    const std::filesystem::path outside = root() / "outside.txt";
    writeFile(outside, 5);
    // Each of these misses in one way: a name that is too short, upper case instead of lower case,
    // an entry name inside a subfolder, and a link with an entry name.
    writeFile(folder / "a.tvc", 10);
    writeFile(folder / (std::string(64, 'A') + ".tvc"), 10);
    std::filesystem::create_directories(folder / "sub");
    writeFile(folder / "sub" / (std::string(64, 'c') + ".tvc"), 10);
    std::filesystem::create_symlink(outside, folder / (std::string(64, 'd') + ".tvc"));
    // The one real entry. Without it a clear that did nothing at all would pass this test.
    writeFile(folder / (std::string(64, 'e') + ".tvc"), 10);

    TranslationStorage::clearCache();
    EXPECT_TRUE(std::filesystem::exists(folder / "a.tvc"));
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(64, 'A') + ".tvc")));
    EXPECT_TRUE(std::filesystem::exists(folder / "sub" / (std::string(64, 'c') + ".tvc")));
    // Looks at the link itself; exists() would follow it and report on the target instead.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / (std::string(64, 'd') + ".tvc")));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(64, 'e') + ".tvc")));
}

// A cache folder that is a link is refused, so nothing is pruned or cleared wherever it points.
TEST_F(TranslationStorageTest, ACacheFolderThatIsALinkIsRefused) {
    const std::filesystem::path elsewhere = root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // Set explicitly so that the process's umask has no say. The check at the end would notice if
    // the folder's mode were tightened to 0700 through the link.
    std::filesystem::permissions(elsewhere, std::filesystem::perms(0755));
    writeFile(elsewhere / (std::string(64, 'f') + ".tvc"), 10);
    const std::filesystem::path groupCache =
        root() / "cache" / "tolvane" / TranslationSettings::appGroup;
    // Built by hand before the first call to cacheDirectory, which would otherwise create a real
    // folder under the name the link needs.
    std::filesystem::create_directories(groupCache);
    std::filesystem::create_symlink(elsewhere, groupCache / "Translations");

    EXPECT_EQ(TranslationStorage::cacheDirectory(), std::nullopt);
    TranslationStorage::clearCache();
    EXPECT_TRUE(std::filesystem::exists(elsewhere / (std::string(64, 'f') + ".tvc")));
    EXPECT_EQ(std::filesystem::status(elsewhere).permissions(), std::filesystem::perms(0755));
}

TEST_F(TranslationStorageTest, BannerSwitchIsTheUsersElseTheMailClients) {
    struct Case {
        std::optional<PropertyValue> stored;
        bool expected;
    };
    // Only a stored boolean counts. The string "no" and the integer 1 are treated like an unset
    // value and give the default, which is off.
    const Case cases[] = {
        {std::nullopt, false},
        {PropertyValue(false), false},
        {PropertyValue(true), true},
        {PropertyValue("no"), false},
        {PropertyValue(int64_t{1}), false},
    };
    EXPECT_FALSE(BannerSettings::defaultUseInEmailBanner());
    for (const auto& c : cases) {
        auto defaults = TranslationSettings::sharedDefaults();
        if (c.stored) {
            defaults->set(BannerSettings::defaultsKey, *c.stored);
        } else {
            defaults->remove(BannerSettings::defaultsKey);
        }
        EXPECT_EQ(BannerSettings::useInEmailBanner(), c.expected)
            << (c.stored ? c.stored->toJSON().dump() : "(unset)");
    }
}

}  // namespace
}  // namespace tolvane

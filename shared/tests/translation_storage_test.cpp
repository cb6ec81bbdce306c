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
    EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(TranslationStorageTest, CacheSizeCountsDirectChildrenOnly) {
    EXPECT_EQ(TranslationStorage::cacheSize(), 0);
    auto folder = *TranslationStorage::cacheDirectory();
    writeFile(folder / "a.tvc", 100);
    writeFile(folder / "b.tvc", 250);
    std::filesystem::create_directories(folder / "sub");
    writeFile(folder / "sub" / "c.tvc", 1000);
    EXPECT_EQ(TranslationStorage::cacheSize(), 350);
}

TEST_F(TranslationStorageTest, ClearCacheEmptiesTheFolderAndRaisesTheGeneration) {
    EXPECT_EQ(TranslationStorage::cacheGeneration(), 0);
    TranslationStorage::clearCache();
    EXPECT_EQ(TranslationStorage::cacheGeneration(), 1);

    TranslationSettings::sharedDefaults()->set(TranslationStorage::cacheGenerationKey, int64_t{4});
    auto folder = *TranslationStorage::cacheDirectory();
    writeFile(folder / "a.tvc", 10);
    std::filesystem::create_directories(folder / "sub");
    TranslationStorage::clearCache();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(TranslationStorage::cacheGeneration(), 5);
}

TEST_F(TranslationStorageTest, BannerSwitchIsTheUsersElseTheMailClients) {
    struct Case {
        std::optional<PropertyValue> stored;
        bool expected;
    };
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

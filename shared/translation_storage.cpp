/*
 * Locates the cache folder and the record files in the app group's container, measures and empties
 * the cache, and reads the in-email banner choice from the shared defaults. The path functions
 * give none when the container cannot be located; cacheSize() then answers 0, and clearCache()
 * deletes nothing but still updates the generation. That number lives in the shared defaults,
 * apart from the cached files.
 */
#include "shared/translation_storage.h"

#include <limits>
#include <system_error>

#include "platform/foundation/app_group_container.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace TranslationStorage {

std::optional<std::filesystem::path> containerURL() {
    return AppGroupContainer::url(TranslationSettings::appGroup);
}

// Appends the names in order, so {"a", "b"} gives the container's a/b. A failure to create the
// folders is ignored: a returned path does not prove that the folder exists.
std::optional<std::filesystem::path> directory(std::initializer_list<const char*> names) {
    auto folder = containerURL();
    if (!folder) return std::nullopt;
    for (const char* name : names) *folder /= name;
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    return folder;
}

std::optional<std::filesystem::path> cacheDirectory() {
    auto folder = AppGroupContainer::cachesURL(TranslationSettings::appGroup);
    if (!folder) return std::nullopt;
    return UserPaths::privateFolder(*folder / "Translations");
}

std::optional<std::filesystem::path> overridesURL() {
    auto folder = AppGroupContainer::recordsURL(TranslationSettings::appGroup);
    if (!folder) return std::nullopt;
    return *folder / "TranslationOverrides.json";
}

std::optional<std::filesystem::path> senderRulesURL() {
    auto folder = AppGroupContainer::recordsURL(TranslationSettings::appGroup);
    if (!folder) return std::nullopt;
    return *folder / "SenderRules.json";
}

int64_t cacheSize() {
    auto folder = cacheDirectory();
    if (!folder) return 0;
    std::error_code error;
    std::filesystem::directory_iterator it(*folder, error);
    if (error) return 0;
    int64_t total = 0;
    // Only the folder's direct entries are counted, without going into subfolders. An error on the
    // way ends the walk and returns the sum so far.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::error_code sizeError;
        // A file can vanish between being listed and being measured, as another process may use
        // the folder; such an entry is skipped and the count goes on.
        if (!it->is_regular_file(sizeError)) continue;
        auto size = it->file_size(sizeError);
        if (sizeError) continue;
        // Saturate rather than wrap: a negative size would read as an empty cache.
        if (size > uint64_t(std::numeric_limits<int64_t>::max() - total))
            return std::numeric_limits<int64_t>::max();
        // The test above compares with the room left instead of adding first, so this sum cannot
        // overflow.
        total += int64_t(size);
    }
    return total;
}

void clearCache() {
    if (auto folder = cacheDirectory()) {
        std::error_code error;
        std::filesystem::directory_iterator it(*folder, error);
        if (!error) {
            // Paths are gathered first and removed afterwards, because it is unspecified whether a
            // directory iterator notices entries removed during its walk.
            std::vector<std::filesystem::path> entries;
            for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
                if (error) break;
                // Only the cache's own entry files: whatever else is there is not ours to delete.
                std::error_code typeError;
                // symlink_status() does not follow links, so a link stays even if its name
                // matches. cacheSize() counts regular files of any name, so it may be above 0
                // after a clear.
                if (AppGroupContainer::isSavedResultName(it->path().filename().string()) &&
                    it->symlink_status(typeError).type() == std::filesystem::file_type::regular)
                    entries.push_back(it->path());
            }
            for (const auto& entry : entries) {
                // One file that cannot be removed does not stop the others, nor the generation
                // update below.
                std::error_code ignored;
                std::filesystem::remove(entry, ignored);
            }
        }
    }
    // Raised from the value stored at the moment of the write, under the suite's lock, so two
    // clears never leave the same generation.
    TranslationSettings::sharedDefaults()->update(
        cacheGenerationKey, [](const std::optional<PropertyValue>& current) {
            // A missing value or one that is not an integer counts as 0, so the first clear stores
            // 1.
            int64_t generation = current ? current->asInteger().value_or(0) : 0;
            // At the top of the range the generation stays put; wrapping would bring back old
            // results.
            if (generation < std::numeric_limits<int64_t>::max()) ++generation;
            return std::optional<PropertyValue>(PropertyValue(generation));
        });
}

int64_t cacheGeneration() {
    return TranslationSettings::sharedDefaults()->integer(cacheGenerationKey);
}

}  // namespace TranslationStorage

namespace BannerSettings {

bool defaultUseInEmailBanner() {
    return inEmailBannerByDefault;
}

bool useInEmailBanner() {
    auto value = TranslationSettings::sharedDefaults()->object(defaultsKey);
    if (value) {
        // The pointer tells whether a boolean is stored, its target what was chosen. That keeps a
        // stored false apart from no choice; a value of another type gets the default.
        if (const bool* flag = value->get<bool>()) return *flag;
    }
    return defaultUseInEmailBanner();
}

}  // namespace BannerSettings
}  // namespace tolvane

#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace tolvane {

// Locations both deliverables share, created on demand: the records in the app-group container
// ($XDG_CONFIG_HOME/tolvane/<app group>/), saved translations in the group's cache folder
// ($XDG_CACHE_HOME/tolvane/<app group>/Translations/); and the cache generation that tells every
// process when saved results stopped counting.
namespace TranslationStorage {

inline constexpr const char* cacheGenerationKey = "TolvaneTranslation.CacheGeneration";

std::optional<std::filesystem::path> containerURL();
// The container with `names` appended as folders, created with missing parents; none without a
// container. Names are fixed by the callers, never taken from outside input.
std::optional<std::filesystem::path> directory(std::initializer_list<const char*> names);
std::optional<std::filesystem::path> cacheDirectory();
std::optional<std::filesystem::path> overridesURL();
std::optional<std::filesystem::path> senderRulesURL();

int64_t cacheSize();
void clearCache();
int64_t cacheGeneration();

}  // namespace TranslationStorage

// The in-email-banner switch: whether the extension puts its own HTML banner inside a
// translated message.
namespace BannerSettings {

inline constexpr const char* defaultsKey = "TolvaneExtension.UseInEmailBanner";

// The switch's value while the user has not set it. One fixed answer on this system, whatever its
// version: the mail client's own banner, with its button ("Translate" for a language translated
// when asked, "Options" otherwise), which the setup's last step promises. The banner inside the
// message has no button; a user who wants it switches it on.
inline constexpr bool inEmailBannerByDefault = false;

bool useInEmailBanner();
bool defaultUseInEmailBanner();

}  // namespace BannerSettings
}  // namespace tolvane

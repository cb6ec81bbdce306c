#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Where the user's data lives, following the XDG base directories ($HOME when they are unset).
namespace UserPaths {
std::filesystem::path dataHome();                   // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path configHome();                 // $XDG_CONFIG_HOME or ~/.config
std::optional<std::filesystem::path> runtimeDir();  // $XDG_RUNTIME_DIR when set
}  // namespace UserPaths

// The folder that both deliverables share: $XDG_DATA_HOME/tolvane/<app group>/, created 0700
// (and made 0700 again when it exists with wider rights). None when it cannot be created or the
// group identifier is not a plain name (it must not be able to leave the tolvane folder).
namespace AppGroupContainer {
std::optional<std::filesystem::path> url(const std::string& appGroup);
}  // namespace AppGroupContainer

// One-off files (desktop entries, autostart entries, fixtures) through the file store's rules:
// `writeFileAtomically` replaces the file atomically (false on failure, the old file then
// unchanged); `readWholeFile` gives the whole file, none when it is absent, unreadable or larger
// than the store's limit.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace tolvane

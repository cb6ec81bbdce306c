#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Where the user's files live, by the XDG base-directory rules: a variable counts only when it is
// set, not empty and an absolute path; otherwise its default under $HOME (the password database's
// home when HOME is not an absolute path either).
namespace UserPaths {
std::filesystem::path dataHome();                   // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path configHome();                 // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path cacheHome();                  // $XDG_CACHE_HOME or ~/.cache
std::filesystem::path stateHome();                  // $XDG_STATE_HOME or ~/.local/state
std::optional<std::filesystem::path> runtimeDir();  // $XDG_RUNTIME_DIR when set

// `folder`, created with any missing parent and given rights 0700 (again when it has wider ones);
// none when it cannot be made a folder, or when it is a link or belongs to another user (logged:
// a folder of ours reached through a link would have its rights changed, and its files pruned,
// wherever the link points).
std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder);
}  // namespace UserPaths

// The folders a group of our programs shares, each created 0700 (and made 0700 again when it
// exists with wider rights). None when one cannot be created or the group identifier is not a
// plain name (it must not be able to leave the tolvane folder).
namespace AppGroupContainer {
// Settings and records: $XDG_CONFIG_HOME/tolvane/<app group>/. The first call in a process moves
// in what an older version kept under $XDG_DATA_HOME/tolvane/<app group>/ (container_relocation.h).
// While that move could not run (its lock could not be taken), the stores keep working where the
// older version kept them: `url` is then the old `Library/Preferences/` (the suite) and
// `recordsURL` the old `Library/Application Support/` (the records), so nothing is written at the
// new place that the move would later have to reconcile.
std::optional<std::filesystem::path> url(const std::string& appGroup);
std::optional<std::filesystem::path> recordsURL(const std::string& appGroup);
// Saved results that can be made again: $XDG_CACHE_HOME/tolvane/<app group>/.
std::optional<std::filesystem::path> cachesURL(const std::string& appGroup);
// Whether `name` is one a group's result cache gives its entry files: 64 lowercase hexadecimal
// digits and ".tvc". Pruning and clearing delete nothing else.
bool isSavedResultName(std::string_view name);
}  // namespace AppGroupContainer

// One-off files (desktop entries, autostart entries, fixtures) through the file store's rules:
// `writeFileAtomically` replaces the file atomically (false on failure, the old file then
// unchanged); `readWholeFile` gives the whole file, none when it is absent, unreadable or larger
// than the store's limit.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace tolvane

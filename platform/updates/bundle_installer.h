#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tolvane {

// Puts a verified update archive in place of the installed bundle: unpacked into a new folder
// beside it, then swapped in by rename, so the installed copy is whole at every moment.
namespace BundleInstaller {

struct Staged {
    std::filesystem::path folder;  // <parent>/.<bundle name>.update-XXXXXX
    std::filesystem::path bundle;  // folder / <bundle name>
};

// Unpacks `archive` (whose top folder carries the installed bundle's name) beside
// `installedBundle`. On any error nothing is left behind.
std::variant<Staged, std::string> stage(std::string_view archive,
                                        const std::filesystem::path& installedBundle);
// Exchanges the staged bundle with the installed one and removes the old copy. Returns the error,
// or none; on error the installed bundle is as it was.
std::optional<std::string> swapIn(const Staged& staged,
                                  const std::filesystem::path& installedBundle);
void discard(const Staged& staged);
// The version a bundle says it is ("CFBundleShortVersionString" of its Resources/Info.json); none
// when the file is missing, unreadable, larger than 1 MiB or has no such string.
std::optional<std::string> shortVersion(const std::filesystem::path& bundle);

}  // namespace BundleInstaller
}  // namespace tolvane

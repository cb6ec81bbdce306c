/*
 * Replaces an installed bundle directory with one unpacked from an archive. stage() unpacks into a
 * fresh hidden folder next to the installed bundle and returns a Staged, which the caller then
 * passes to either swapIn() or discard(). shortVersion() reads a bundle's stated version and can
 * be used between those steps to look at the staged copy.
 */
#include "platform/updates/bundle_installer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/file_store.h"
#include "platform/foundation/stored_json.h"
#include "platform/updates/archive_unpacker.h"
#include "platform/updates/update_configuration.h"

namespace tolvane::BundleInstaller {

// Removal is best effort: the error code overload keeps a failure from throwing, and the result is
// dropped.
void discard(const Staged& staged) {
    std::error_code error;
    std::filesystem::remove_all(staged.folder, error);
}

std::optional<std::string> shortVersion(const std::filesystem::path& bundle) {
    FileStore::Options options;
    options.sizeLimit = size_t{1} << 20;
    // Read without blocking and only when it is a regular file (a FIFO in an archive is refused
    // anyway, but the installed bundle is read the same way).
    const StoredFile file =
        FileStore(bundle / "Resources" / UpdateConfiguration::infoFileName, options).read();
    if (file.state != StoredFile::State::read) return std::nullopt;
    const auto info = StoredJSON::parse(file.bytes);
    if (!info || !info->is_object()) return std::nullopt;
    const auto version = info->find("CFBundleShortVersionString");
    if (version == info->end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

std::variant<Staged, std::string> stage(std::string_view archive,
                                        const std::filesystem::path& installedBundle) {
    const auto name = installedBundle.filename();
    // A path with a trailing slash has an empty filename, which would make the staged bundle path
    // equal its folder.
    if (name.empty()) return std::string("installed bundle has no name");
    // For /opt/App the pattern is /opt/.App.update-XXXXXX. Sharing the parent folder normally
    // keeps both copies on one file system, which rename needs. mkdtemp() overwrites the X's in
    // place, so `pattern` holds the real name afterwards.
    std::string pattern =
        (installedBundle.parent_path() / ("." + name.string() + ".update-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr)
        return "cannot create a folder beside " + installedBundle.string();
    Staged staged{pattern, std::filesystem::path(pattern) / name};
    if (auto error = ArchiveUnpacker::unpack(archive, staged.folder)) {
        discard(staged);
        return *error;
    }
    struct stat info {};
    // lstat() does not follow links, so a link or plain file under the bundle's name is refused.
    if (::lstat(staged.bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        discard(staged);
        return "archive does not hold " + name.string();
    }
    return staged;
}

std::optional<std::string> swapIn(const Staged& staged,
                                  const std::filesystem::path& installedBundle) {
    struct stat info {};
    if (::lstat(installedBundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "installed bundle is missing: " + installedBundle.string();
    // One atomic exchange where the file system offers it; the old copy lands in the staging
    // folder and goes with it.
    if (::renameat2(AT_FDCWD, staged.bundle.c_str(), AT_FDCWD, installedBundle.c_str(),
                    RENAME_EXCHANGE) != 0) {
        // These two codes mean that the exchange is not supported here, so plain renames are
        // tried; others are real failures.
        if (errno != EINVAL && errno != ENOSYS)
            return "cannot swap in the update: " + installedBundle.string();
        // rename() cannot replace a directory that has content, so the old bundle must leave its
        // path first. Inside the staging folder it is removed by the same discard().
        const auto previous = staged.folder / "previous";
        if (::rename(installedBundle.c_str(), previous.c_str()) != 0)
            return "cannot move the installed bundle aside";
        if (::rename(staged.bundle.c_str(), installedBundle.c_str()) != 0) {
            ::rename(previous.c_str(), installedBundle.c_str());
            return "cannot move the update in place";
        }
    }
    discard(staged);
    return std::nullopt;
}

}  // namespace tolvane::BundleInstaller

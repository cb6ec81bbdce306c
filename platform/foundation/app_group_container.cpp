/*
 * Turns the XDG variables into per-user base folders, and a group identifier into a private folder
 * under one of them. Settings and records share the config base and pass through
 * ContainerRelocation::settle() before their folder is given out; caches skip that step.
 * privateFolder() checks both levels of a group's path, and a failure at either reaches the caller
 * as no value. The file helpers at the end reduce FileStore's outcomes to success or failure.
 */
#include "platform/foundation/app_group_container.h"

#include "platform/foundation/container_relocation.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/logger.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tolvane {

namespace {

const Logger& logger() {
    static const Logger instance("app.tolvane.foundation", "AppGroupContainer");
    return instance;
}

std::optional<std::string> absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    // The base-directory rules ignore unset, empty and relative values alike.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::filesystem::path homeDirectory() {
    if (auto home = absoluteEnvironmentPath("HOME")) return *home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // A zero return does not mean an entry was found: for an unknown user `result` is null. The
    // entry's strings lie in `buffer`, so pw_dir must be copied into a path before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return "/tmp";
}

// Refuses ".." anywhere, not just as the whole name: "app.group" passes, "a..b" and ".hidden" do
// not. An embedded zero would cut the name short in C calls such as lstat.
bool isPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

}  // namespace

namespace UserPaths {

std::filesystem::path dataHome() {
    if (auto value = absoluteEnvironmentPath("XDG_DATA_HOME")) return *value;
    return homeDirectory() / ".local" / "share";
}

std::filesystem::path configHome() {
    if (auto value = absoluteEnvironmentPath("XDG_CONFIG_HOME")) return *value;
    return homeDirectory() / ".config";
}

std::filesystem::path cacheHome() {
    if (auto value = absoluteEnvironmentPath("XDG_CACHE_HOME")) return *value;
    return homeDirectory() / ".cache";
}

std::filesystem::path stateHome() {
    if (auto value = absoluteEnvironmentPath("XDG_STATE_HOME")) return *value;
    return homeDirectory() / ".local" / "state";
}

std::optional<std::filesystem::path> runtimeDir() {
    if (auto value = absoluteEnvironmentPath("XDG_RUNTIME_DIR"))
        return std::filesystem::path(*value);
    return std::nullopt;
}

std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode)) {
        logger().error("Not using %{public}s: it is a link", {folder.string()});
        return std::nullopt;
    }
    // Checked and changed on the folder that was opened, so a link put in its place meanwhile
    // is not followed either.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    bool usable = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    // Tested before fchmod, because a process running as root could change a folder that is not
    // its own.
    if (usable && info.st_uid != geteuid()) {
        logger().error("Not using %{public}s: it belongs to another user", {folder.string()});
        usable = false;
    }
    // The mask includes the setuid, setgid and sticky bits, so 0755, 01700 and the narrower 0500
    // all count as different and are set to 0700.
    if (usable && (info.st_mode & 07777) != 0700) usable = fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!usable) return std::nullopt;
    return folder;
}

}  // namespace UserPaths

namespace AppGroupContainer {

namespace {

// <base>/tolvane/<app group>/, both levels private.
std::optional<std::filesystem::path> groupFolder(const std::filesystem::path& base,
                                                 const std::string& appGroup) {
    if (!isPlainName(appGroup)) return std::nullopt;
    // Made in a call of its own because privateFolder sets rights on the last folder of its path
    // alone; a single call with the full path would leave tolvane with default rights.
    auto tolvane = UserPaths::privateFolder(base / "tolvane");
    if (!tolvane) return std::nullopt;
    return UserPaths::privateFolder(*tolvane / appGroup);
}

}  // namespace

std::optional<std::filesystem::path> url(const std::string& appGroup) {
    auto folder = groupFolder(UserPaths::configHome(), appGroup);
    // Before any store of the group is opened, so none reads an empty place while its settings
    // are still at the old one.
    if (folder && !ContainerRelocation::settle(appGroup, *folder))
        return ContainerRelocation::oldContainer(appGroup) / "Library" / "Preferences";
    return folder;
}

std::optional<std::filesystem::path> recordsURL(const std::string& appGroup) {
    auto folder = groupFolder(UserPaths::configHome(), appGroup);
    if (folder && !ContainerRelocation::settle(appGroup, *folder))
        return ContainerRelocation::oldContainer(appGroup) / "Library" / "Application Support";
    return folder;
}

std::optional<std::filesystem::path> cachesURL(const std::string& appGroup) {
    // Does not depend on settle(), so the cache folder stays the same while url() and recordsURL()
    // point at the old container.
    return groupFolder(UserPaths::cacheHome(), appGroup);
}

bool isSavedResultName(std::string_view name) {
    constexpr std::string_view suffix = ".tvc";
    // The name must have exactly 64 + 4 = 68 characters, so the 64 checked below are everything
    // before the suffix.
    if (name.size() != 64 + suffix.size() || !name.ends_with(suffix)) return false;
    for (char c : name.substr(0, 64)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace AppGroupContainer

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    return FileStore(file).replace(bytes).has_value();
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    StoredFile stored = FileStore(file).read();
    if (stored.state != StoredFile::State::read) return std::nullopt;
    // A member of a local variable is not moved implicitly on return; without std::move the bytes
    // would be copied.
    return std::move(stored.bytes);
}

}  // namespace tolvane

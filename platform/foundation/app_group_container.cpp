#include "platform/foundation/app_group_container.h"

#include "platform/foundation/container_relocation.h"
#include "platform/foundation/file_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tolvane {

namespace {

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
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return "/tmp";
}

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
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if ((info.st_mode & 07777) != 0700) {
        if (chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    }
    return folder;
}

}  // namespace UserPaths

namespace AppGroupContainer {

namespace {

// <base>/tolvane/<app group>/, both levels private.
std::optional<std::filesystem::path> groupFolder(const std::filesystem::path& base,
                                                 const std::string& appGroup) {
    if (!isPlainName(appGroup)) return std::nullopt;
    auto tolvane = UserPaths::privateFolder(base / "tolvane");
    if (!tolvane) return std::nullopt;
    return UserPaths::privateFolder(*tolvane / appGroup);
}

}  // namespace

std::optional<std::filesystem::path> url(const std::string& appGroup) {
    auto folder = groupFolder(UserPaths::configHome(), appGroup);
    // Before any store of the group is opened, so none reads an empty place while its settings
    // are still at the old one.
    if (folder) ContainerRelocation::settle(appGroup, *folder);
    return folder;
}

std::optional<std::filesystem::path> cachesURL(const std::string& appGroup) {
    return groupFolder(UserPaths::cacheHome(), appGroup);
}

}  // namespace AppGroupContainer

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    return FileStore(file).replace(bytes).has_value();
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    StoredFile stored = FileStore(file).read();
    if (stored.state != StoredFile::State::read) return std::nullopt;
    return std::move(stored.bytes);
}

}  // namespace tolvane

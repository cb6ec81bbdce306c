#include "platform/foundation/app_group_container.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

namespace tolvane {

namespace {

std::optional<std::string> absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    // The base-directory rules ignore relative values.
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

// Makes `folder` (and any missing parent) a directory and gives `folder` itself rights 0700.
bool ensurePrivateDirectory(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & 07777) != 0700) {
        if (chmod(folder.c_str(), 0700) != 0) return false;
    }
    return true;
}

bool isPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

}  // namespace

std::string temporaryNameSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    uint64_t n = generator();
    for (int i = 0; i < 12; ++i, n >>= 4) text.push_back(digits[n & 15]);
    return text;
}

namespace UserPaths {

std::filesystem::path dataHome() {
    if (auto value = absoluteEnvironmentPath("XDG_DATA_HOME")) return *value;
    return homeDirectory() / ".local" / "share";
}

std::filesystem::path configHome() {
    if (auto value = absoluteEnvironmentPath("XDG_CONFIG_HOME")) return *value;
    return homeDirectory() / ".config";
}

std::optional<std::filesystem::path> runtimeDir() {
    if (auto value = absoluteEnvironmentPath("XDG_RUNTIME_DIR"))
        return std::filesystem::path(*value);
    return std::nullopt;
}

}  // namespace UserPaths

namespace AppGroupContainer {

std::optional<std::filesystem::path> url(const std::string& appGroup) {
    if (!isPlainName(appGroup)) return std::nullopt;
    std::filesystem::path tolvane = UserPaths::dataHome() / "tolvane";
    if (!ensurePrivateDirectory(tolvane)) return std::nullopt;
    std::filesystem::path container = tolvane / appGroup;
    if (!ensurePrivateDirectory(container)) return std::nullopt;
    return container;
}

}  // namespace AppGroupContainer

bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::filesystem::path temporary =
        folder / ("." + file.filename().string() + ".tmp-" + temporaryNameSuffix());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself is made durable with the folder.
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

}  // namespace tolvane

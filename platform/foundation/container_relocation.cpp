#include "platform/foundation/container_relocation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace ContainerRelocation {

namespace {

const Logger& logger() {
    static const Logger instance("app.tolvane.foundation", "ContainerRelocation");
    return instance;
}

enum class Step { nothing, moved, superseded, left };

bool isFolder(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isThere(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Lock files and the temporary files of writes that never finished hold nothing to keep.
bool isBookkeeping(const std::string& name) {
    if (name.size() > 5 && name.ends_with(".lock")) return true;
    return name.front() == '.' && name.find(".tmp-") != std::string::npos;
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// Renames `from` to `to` unless `to` exists: 0, or the errno (EEXIST when it does).
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
    // A file system without that rename: a hard link refuses an existing name as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    error = errno;
    if (error == EEXIST || error == EXDEV || error == ENOENT) return error;
    // Nor hard links: look first; the move's lock keeps other movers out meanwhile.
    if (isThere(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Copies a regular file's bytes, rights 0600 and modification time into `staging`.
int copyFile(const std::filesystem::path& from, const std::filesystem::path& staging) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno ? errno : EINVAL;
        ::close(in);
        return error;
    }
    // A staging file left by a copy that a crash cut short is simply written over.
    int out = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        if (!writeAll(out, buffer.data(), size_t(n))) {
            error = errno ? errno : EIO;
            break;
        }
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (error == 0 && (fchmod(out, 0600) != 0 || futimens(out, times) != 0 || fsync(out) != 0))
        error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    return error;
}

// Across file systems: the file (or link) is made beside its new place under a staging name and
// renamed in, so the new place never holds part of it.
int copyAcross(const std::filesystem::path& from, const std::filesystem::path& to, bool isLink) {
    const std::filesystem::path staging =
        to.parent_path() / ("." + to.filename().string() + ".moving");
    int error = 0;
    if (isLink) {
        std::error_code readError;
        const auto target = std::filesystem::read_symlink(from, readError);
        ::unlink(staging.c_str());
        if (readError) {
            error = readError.value();
        } else if (::symlink(target.c_str(), staging.c_str()) != 0) {
            error = errno;
        }
    } else {
        error = copyFile(from, staging);
    }
    if (error == 0) error = renameWithoutReplacing(staging, to);
    if (error != 0) {
        ::unlink(staging.c_str());
        return error;
    }
    // Durable at the new place before the old copy goes.
    syncFolder(to.parent_path());
    return 0;
}

Step moveEntry(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat info {};
    if (lstat(from.c_str(), &info) != 0) return Step::nothing;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        logger().error("Not moving %{public}s: not a file", {from.string()});
        return Step::left;
    }
    int error = isThere(to) ? EEXIST : renameWithoutReplacing(from, to);
    if (error == EXDEV) error = copyAcross(from, to, S_ISLNK(info.st_mode));
    if (error == 0 || error == EEXIST) {
        // Moved across file systems, or the file at the new place is the newer one.
        if (isThere(from) && ::unlink(from.c_str()) != 0) {
            logger().error("Could not remove %{public}s: %{public}s",
                           {from.string(), std::strerror(errno)});
            return Step::left;
        }
        return error == 0 ? Step::moved : Step::superseded;
    }
    logger().error("Could not move %{public}s to %{public}s: %{public}s",
                   {from.string(), to.string(), std::strerror(error)});
    return Step::left;
}

std::vector<std::string> entryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

void moveFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                Outcome& outcome) {
    if (!isFolder(from)) return;
    for (const auto& name : entryNames(from)) {
        if (isBookkeeping(name)) continue;
        switch (moveEntry(from / name, to / name)) {
            case Step::moved:
                ++outcome.moved;
                break;
            case Step::superseded:
                ++outcome.superseded;
                break;
            case Step::left:
                ++outcome.left;
                break;
            case Step::nothing:
                break;
        }
    }
    syncFolder(to);
    syncFolder(from);
}

// Removes what is left of a folder whose contents have all moved: lock files, unfinished
// temporaries, then the folder itself. Anything else keeps it (and is never deleted).
void removeEmptied(const std::filesystem::path& folder) {
    if (!isFolder(folder)) return;
    for (const auto& name : entryNames(folder)) {
        if (isBookkeeping(name)) ::unlink((folder / name).c_str());
    }
    ::rmdir(folder.c_str());
}

}  // namespace

std::filesystem::path oldContainer(const std::string& appGroup) {
    return UserPaths::dataHome() / "tolvane" / appGroup;
}

Outcome moveOldContainer(const std::string& appGroup, const std::filesystem::path& settingsFolder) {
    const std::filesystem::path container = oldContainer(appGroup);
    const std::filesystem::path library = container / "Library";
    if (!isFolder(library)) return {};
    FileStore::Lock lock(settingsFolder / ".move.lock");
    Outcome outcome;
    outcome.found = true;
    if (!lock.held()) {
        logger().error("Could not lock %{public}s: settings stay at %{public}s",
                       {settingsFolder.string(), library.string()});
        return outcome;
    }
    // Another process may have finished while this one waited for the lock.
    if (!isFolder(library)) return {};
    // Staging files of copies that a crash cut short; each file is copied afresh.
    for (const auto& name : entryNames(settingsFolder)) {
        if (name.front() == '.' && name.ends_with(".moving"))
            ::unlink((settingsFolder / name).c_str());
    }

    moveFolder(library / "Preferences", settingsFolder, outcome);
    moveFolder(library / "Application Support", settingsFolder, outcome);
    if (outcome.left == 0) {
        // Saved translations are made again on demand.
        std::error_code ignored;
        std::filesystem::remove_all(library / "Caches", ignored);
        removeEmptied(library / "Preferences");
        removeEmptied(library / "Application Support");
        ::rmdir(library.c_str());
        ::rmdir(container.c_str());
        ::rmdir(container.parent_path().c_str());
    }
    outcome.finished = !isThere(library);
    if (outcome.finished) {
        logger().notice("Moved %{public}d files from %{public}s to %{public}s",
                        {outcome.moved, library.string(), settingsFolder.string()});
    } else {
        logger().error("Not everything could be moved: %{public}s is kept", {library.string()});
    }
    return outcome;
}

void settle(const std::string& appGroup, const std::filesystem::path& settingsFolder) {
    static std::mutex mutex;
    static auto* settled = new std::set<std::string>();
    const std::string key = oldContainer(appGroup).string() + '\n' + settingsFolder.string();
    std::lock_guard guard(mutex);
    if (!settled->insert(key).second) return;
    moveOldContainer(appGroup, settingsFolder);
}

}  // namespace ContainerRelocation
}  // namespace tolvane

#include "platform/foundation/container_relocation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/stored_json.h"

namespace tolvane {
namespace ContainerRelocation {

namespace {

const Logger& logger() {
    static const Logger instance("app.tolvane.foundation", "ContainerRelocation");
    return instance;
}

enum class Step { nothing, moved, superseded, merged, keptAside, left };

// The old settings folders, as they resolve: a relative link that pointed into one of them
// points at a file that moves into the settings folder with it.
struct Places {
    std::vector<std::filesystem::path> movedFolders;
};

bool isFolder(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isThere(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool isLink(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isPlainFile(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : result;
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

// Across file systems, or for a link made again: the file (or link) is made beside its new place
// under a staging name and renamed in, so the new place never holds part of it. `linkTarget`:
// make a link to it instead of copying bytes.
int copyAcross(const std::filesystem::path& from, const std::filesystem::path& to,
               const std::optional<std::filesystem::path>& linkTarget) {
    const std::filesystem::path staging =
        to.parent_path() / ("." + to.filename().string() + ".moving");
    int error = 0;
    if (linkTarget) {
        ::unlink(staging.c_str());
        if (::symlink(linkTarget->c_str(), staging.c_str()) != 0) error = errno;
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

// What a link at `from` must point at from `to` to reach the same file: an absolute target as it
// is; a relative one into a folder that moves as well by the name it moves to; any other relative
// one, when it would reach another file from the new place, by its absolute form.
std::optional<std::filesystem::path> linkTargetAt(const std::filesystem::path& from,
                                                  const std::filesystem::path& to,
                                                  const Places& places) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(from, error);
    if (error) return std::nullopt;
    if (target.is_absolute()) return target;
    const auto reached = resolved(from.parent_path() / target);
    for (const auto& folder : places.movedFolders) {
        if (reached.parent_path() == folder) return reached.filename();
    }
    if (resolved(to.parent_path() / target) == reached) return target;
    return reached;
}

// Moves a file or link to `to` unless something is there (EEXIST then): 0 or the errno.
int place(const std::filesystem::path& from, const std::filesystem::path& to,
          const Places& places) {
    if (isThere(to)) return EEXIST;
    if (isLink(from)) {
        const auto target = linkTargetAt(from, to, places);
        if (!target) return EINVAL;
        std::error_code error;
        if (*target != std::filesystem::read_symlink(from, error))
            return copyAcross(from, to, target);
    }
    const int error = renameWithoutReplacing(from, to);
    if (error == EXDEV) {
        std::optional<std::filesystem::path> target;
        if (isLink(from)) {
            std::error_code readError;
            target = std::filesystem::read_symlink(from, readError);
            if (readError) return readError.value();
        }
        return copyAcross(from, to, target);
    }
    return error;
}

bool drop(const std::filesystem::path& from) {
    if (!isThere(from) || ::unlink(from.c_str()) == 0) return true;
    logger().error("Could not remove %{public}s: %{public}s",
                   {from.string(), std::strerror(errno)});
    return false;
}

// The members of the old JSON object that the new one lacks; none when either is not a JSON
// object that can be read.
std::optional<nlohmann::json> membersOnlyIn(const StoredFile& old, const StoredFile& current) {
    if (old.state != StoredFile::State::read || current.state != StoredFile::State::read)
        return std::nullopt;
    auto oldObject = StoredJSON::parse(old.bytes);
    auto currentObject = StoredJSON::parse(current.bytes);
    if (!oldObject || !currentObject || !oldObject->is_object() || !currentObject->is_object())
        return std::nullopt;
    nlohmann::json missing = nlohmann::json::object();
    for (auto it = oldObject->begin(); it != oldObject->end(); ++it) {
        if (!currentObject->contains(it.key())) missing[it.key()] = it.value();
    }
    return missing;
}

// Adds `members` to the JSON object at `to`, read afresh under its store's lock.
bool mergeInto(const std::filesystem::path& to, const nlohmann::json& members) {
    const auto result = FileStore(to).update([&](const StoredFile& current) {
        if (current.state != StoredFile::State::read) return FileStore::Update::fail();
        auto object = StoredJSON::parse(current.bytes);
        if (!object || !object->is_object()) return FileStore::Update::fail();
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (!object->contains(it.key())) (*object)[it.key()] = it.value();
        }
        try {
            return FileStore::Update::write(object->dump());
        } catch (const nlohmann::json::exception&) {
            return FileStore::Update::fail();
        }
    });
    return result.ok;
}

// Keeps the old file beside the new one under the first free `<name>.old-layout[-N]`.
Step keepAside(const std::filesystem::path& from, const std::filesystem::path& to,
               const Places& places) {
    for (int attempt = 1; attempt <= 20; ++attempt) {
        std::filesystem::path aside = to;
        aside += attempt == 1 ? ".old-layout" : ".old-layout-" + std::to_string(attempt);
        const int error = place(from, aside, places);
        if (error == 0) {
            logger().notice("Kept %{public}s as %{public}s: %{public}s holds other settings",
                            {from.string(), aside.string(), to.string()});
            if (!drop(from)) return Step::left;
            return Step::keptAside;
        }
        if (error != EEXIST) break;
    }
    logger().error("Not moving %{public}s: %{public}s holds other settings",
                   {from.string(), to.string()});
    return Step::left;
}

// Both places hold the file. The new one is the newer, so it wins wherever both say something;
// nothing only the old one holds is lost.
Step reconcile(const std::filesystem::path& from, const std::filesystem::path& to,
               const Places& places) {
    const StoredFile old = FileStore(from).read();
    const StoredFile current = FileStore(to).read();
    if (old.state == StoredFile::State::read && current.state == StoredFile::State::read &&
        old.bytes == current.bytes)
        return drop(from) ? Step::superseded : Step::left;
    if (auto missing = membersOnlyIn(old, current)) {
        if (missing->empty()) return drop(from) ? Step::superseded : Step::left;
        if (mergeInto(to, *missing)) return drop(from) ? Step::merged : Step::left;
    }
    return keepAside(from, to, places);
}

Step moveEntry(const std::filesystem::path& from, const std::filesystem::path& to,
               const Places& places) {
    struct stat info {};
    if (lstat(from.c_str(), &info) != 0) return Step::nothing;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        logger().error("Not moving %{public}s: not a file", {from.string()});
        return Step::left;
    }
    const int error = place(from, to, places);
    if (error == EEXIST) return reconcile(from, to, places);
    if (error == 0) return drop(from) ? Step::moved : Step::left;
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
                const Places& places, Outcome& outcome) {
    if (!isFolder(from)) return;
    for (const auto& name : entryNames(from)) {
        if (isBookkeeping(name)) continue;
        switch (moveEntry(from / name, to / name, places)) {
            case Step::moved:
                ++outcome.moved;
                break;
            case Step::superseded:
                ++outcome.superseded;
                break;
            case Step::merged:
                ++outcome.merged;
                break;
            case Step::keptAside:
                ++outcome.keptAside;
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
        if (isBookkeeping(name) && isPlainFile(folder / name)) ::unlink((folder / name).c_str());
    }
    ::rmdir(folder.c_str());
}

// Saved translations are made again on demand: their entry files go, and the folders once empty.
// Whatever else the old cache folder holds is not the cache's and stays (keeping the old tree).
void removeOldCache(const std::filesystem::path& caches) {
    if (!isFolder(caches)) return;
    const auto translations = caches / "Translations";
    if (isFolder(translations)) {
        for (const auto& name : entryNames(translations)) {
            const auto file = translations / name;
            if (AppGroupContainer::isSavedResultName(name) && isPlainFile(file))
                ::unlink(file.c_str());
        }
        ::rmdir(translations.c_str());
    }
    removeEmptied(caches / ".Translations.staging");
    ::rmdir(caches.c_str());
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
        outcome.locked = true;
        return outcome;
    }
    // Another process may have finished while this one waited for the lock.
    if (!isFolder(library)) return {};
    // Staging files of copies that a crash cut short; each file is copied afresh.
    for (const auto& name : entryNames(settingsFolder)) {
        if (name.front() == '.' && name.ends_with(".moving"))
            ::unlink((settingsFolder / name).c_str());
    }

    Places places;
    for (const char* name : {"Preferences", "Application Support"})
        places.movedFolders.push_back(resolved(library / name));
    moveFolder(library / "Preferences", settingsFolder, places, outcome);
    moveFolder(library / "Application Support", settingsFolder, places, outcome);
    // Files are moved out of a container reached through a link, but nothing in it is deleted:
    // whatever else the link's target holds is not ours.
    const bool throughLink = isLink(container) || isLink(container.parent_path());
    if (throughLink) {
        logger().error("Not removing anything in %{public}s: it is reached through a link",
                       {container.string()});
    } else if (outcome.left == 0) {
        removeOldCache(library / "Caches");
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

bool settle(const std::string& appGroup, const std::filesystem::path& settingsFolder) {
    // Never destroyed: stores may open on other threads while the process exits.
    static auto* mutex = new std::mutex();
    static auto* settled = new std::map<std::string, bool>();
    const std::string key = oldContainer(appGroup).string() + '\n' + settingsFolder.string();
    std::lock_guard guard(*mutex);
    if (auto it = settled->find(key); it != settled->end()) return it->second;
    const bool done = !moveOldContainer(appGroup, settingsFolder).locked;
    settled->emplace(key, done);
    return done;
}

}  // namespace ContainerRelocation
}  // namespace tolvane

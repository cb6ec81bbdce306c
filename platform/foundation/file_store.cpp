#include "platform/foundation/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/foundation/logger.h"
#include "platform/foundation/temporary_files.h"

namespace tolvane {

namespace {

const Logger& fileStoreLogger() {
    static const Logger instance("app.tolvane.foundation", "FileStore");
    return instance;
}

// A link whose target is missing: the settings it stood for are elsewhere (a folder not mounted
// yet, a file being restored), so the store must not read as empty and be written over.
bool isDanglingLink(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

int64_t nanosecondsOf(const timespec& time) {
    return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        static_cast<int64_t>(info.st_size), nanosecondsOf(info.st_mtim),
                        nanosecondsOf(info.st_ctim)};
}

StoredFile unreadable(int error) {
    StoredFile file;
    file.state = StoredFile::State::unreadable;
    file.error = error;
    return file;
}

// Twelve random hexadecimal digits, so that writers never share a temporary file.
std::string temporaryNameSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    uint64_t n = generator();
    for (int i = 0; i < 12; ++i, n >>= 4) text.push_back(digits[n & 15]);
    return text;
}

bool writeAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // no progress and no error of its own
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// A modification time later than the current file's, so the new version never carries the
// identity of the one it replaces.
bool stampLaterThan(int fd, const std::filesystem::path& current) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t nanoseconds = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    struct stat info {};
    if (::stat(current.c_str(), &info) == 0) {
        int64_t previous = identityOf(info).modificationNanoseconds;
        if (nanoseconds <= previous) nanoseconds = previous + 1;
    }
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    return futimens(fd, times) == 0;
}

// The errno of the call that just failed, with what was being done to `path`, on behalf of
// `concerned` (the file replaced or the lock: what a remedy names), `path` itself when none.
Status systemFailure(const char* doing, const std::filesystem::path& path,
                     const std::filesystem::path& concerned = {}) {
    const int error = errno;
    return Status::error(error,
                         std::string(doing) + " " + path.string() + ": " + std::strerror(error),
                         (concerned.empty() ? path : concerned).string());
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// The file a write replaces: the path itself, or, when it is a link (a settings file kept in a
// dotfiles folder and linked into place), the file at the end of its links, so that the write
// reaches the user's file and the link stays. Fails with ELOOP after as many links as the system
// follows, and with EINVAL when links end at something that is not a regular file.
std::optional<std::filesystem::path> writeDestination(const std::filesystem::path& path,
                                                      int& error) {
    std::filesystem::path current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) return current;  // created by the rename
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            // What stands at the path itself is the rename's to refuse.
            if (hops == 0 || S_ISREG(info.st_mode)) return current;
            error = EINVAL;
            return std::nullopt;
        }
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(n));
        const std::filesystem::path next(target);
        current = next.is_absolute() ? next : folderOf(current) / next;
    }
    error = ELOOP;
    return std::nullopt;
}

// Removes one leftover temporary file when it is still one: a regular file of this user, older
// than a write takes to lock its temporary file, that no writer holds locked, and still the file
// at that name once locked.
void removeIfLeftOver(int folderFd, const char* name) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t cutoff =
        nanosecondsOf(now) - FileStore::temporaryGraceSeconds * int64_t{1'000'000'000};
    struct stat info {};
    struct stat named {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        nanosecondsOf(info.st_mtim) < cutoff && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino) {
        ::unlinkat(folderFd, name, 0);
    }
    ::close(fd);
}

// What writes of `fileName` killed before their rename left in `folder`.
void removeLeftOverTemporaries(const std::filesystem::path& folder, const std::string& fileName) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    DIR* listing = fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    std::vector<std::string> leftOvers;
    while (const dirent* entry = readdir(listing)) {
        if (FileStore::isTemporaryOf(entry->d_name, fileName))
            leftOvers.emplace_back(entry->d_name);
    }
    for (const std::string& name : leftOvers) removeIfLeftOver(dirfd(listing), name.c_str());
    closedir(listing);
}

}  // namespace

bool FileStore::isTemporaryOf(std::string_view name, std::string_view fileName) {
    constexpr std::string_view marker = ".tmp-";
    constexpr size_t digits = 12;
    if (name.size() != 1 + fileName.size() + marker.size() + digits || !name.starts_with('.'))
        return false;
    name.remove_prefix(1);
    if (!name.starts_with(fileName)) return false;
    name.remove_prefix(fileName.size());
    if (!name.starts_with(marker)) return false;
    name.remove_prefix(marker.size());
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

FileStore::FileStore(std::filesystem::path file) : FileStore(std::move(file), Options{}) {}

FileStore::FileStore(std::filesystem::path file, Options options)
    : path_(std::move(file)), options_(std::move(options)) {}

std::filesystem::path FileStore::asidePath() const {
    std::filesystem::path aside = path_;
    aside += ".corrupt";
    return aside;
}

std::filesystem::path FileStore::lockPath() const {
    if (options_.lockFile) return *options_.lockFile;
    std::filesystem::path lock = path_;
    lock += ".lock";
    return lock;
}

StoredFile FileStore::stat() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        if (errno == ENOENT && !isDanglingLink(path_)) return StoredFile{};
        return unreadable(errno);
    }
    StoredFile file;
    file.state = StoredFile::State::read;
    file.identity = identityOf(info);
    return file;
}

StoredFile FileStore::read() const {
    // Non-blocking, so a FIFO put at the path cannot hang the reader.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file is an empty store: any other failure may hide the user's data.
        if (errno == ENOENT && !isDanglingLink(path_)) return StoredFile{};
        return unreadable(errno);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return unreadable(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return unreadable(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    StoredFile file;
    file.identity = identityOf(info);
    if (static_cast<uint64_t>(info.st_size) > options_.sizeLimit) {
        ::close(fd);
        file.state = StoredFile::State::oversized;
        return file;
    }
    // The file may grow while it is read: never take more than one byte past the limit.
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t total = 0;
    const size_t ceiling = options_.sizeLimit + 1;
    while (total < ceiling) {
        if (bytes.size() == total)
            bytes.resize(std::min(ceiling, std::max<size_t>(total * 2, 4096)));
        ssize_t n = ::read(fd, bytes.data() + total, bytes.size() - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return unreadable(error);
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(total);
    if (total > options_.sizeLimit) {
        file.state = StoredFile::State::oversized;
        return file;
    }
    file.state = StoredFile::State::read;
    file.bytes = std::move(bytes);
    return file;
}

bool FileStore::unchangedSince(const std::optional<FileIdentity>& identity) const {
    StoredFile now = stat();
    switch (now.state) {
        case StoredFile::State::absent:
            return !identity;
        case StoredFile::State::unreadable:
            return false;
        default:
            return identity && *identity == *now.identity;
    }
}

Result<FileIdentity> FileStore::replace(std::string_view bytes) const {
    return writeVersion(bytes, true);
}

Status FileStore::probeReplace(std::string_view bytes) const {
    return writeVersion(bytes, false).status();
}

Result<FileIdentity> FileStore::writeVersion(std::string_view bytes, bool commit) const {
    int destinationError = 0;
    const std::optional<std::filesystem::path> destination =
        writeDestination(path_, destinationError);
    if (!destination) {
        errno = destinationError;
        return systemFailure("Could not find the file to replace at", path_);
    }
    const std::filesystem::path folder = folderOf(*destination);
    // Through a link the temporary file goes beside the target: the staging folder may be on
    // another file system than the target's.
    const std::filesystem::path staging =
        *destination == path_ ? options_.stagingFolder.value_or(folder) : folder;
    const std::string fileName = destination->filename().string();
    removeLeftOverTemporaries(staging, fileName);
    // Through a link the file is the user's own: it keeps the rights it has.
    std::optional<mode_t> keptMode;
    if (struct stat target{}; *destination != path_ && ::stat(destination->c_str(), &target) == 0)
        keptMode = target.st_mode & 0777;
    const std::filesystem::path temporary =
        staging / ("." + fileName + ".tmp-" + temporaryNameSuffix());
    // Registered until the write is over, so that the process's end removes it if the write
    // is still under way then.
    TemporaryFiles& temporaries = TemporaryFiles::ofProcess();
    int fd = temporaries.create(temporary);
    if (fd < 0) return systemFailure("Could not create", temporary, *destination);
    // Locked until the rename, through a second descriptor that outlives the first's close: a
    // later write takes only temporary files that nobody holds for leftovers.
    flock(fd, LOCK_EX | LOCK_NB);
    const int holder = ::dup(fd);
    struct stat info {};
    Status failed;
    if (!writeAll(fd, bytes))
        failed = systemFailure("Could not write", temporary, *destination);
    else if (keptMode && fchmod(fd, *keptMode) != 0)
        failed = systemFailure("Could not set the rights of", temporary, *destination);
    else if (!stampLaterThan(fd, path_))
        failed = systemFailure("Could not set the modification time of", temporary, *destination);
    else if (options_.durable && fsync(fd) != 0)
        failed = systemFailure("Could not flush", temporary, *destination);
    else if (fstat(fd, &info) != 0)
        failed = systemFailure("Could not read the identity of", temporary, *destination);
    if (::close(fd) != 0 && failed.ok())
        failed = systemFailure("Could not close", temporary, *destination);
    if (commit && failed.ok() && ::rename(temporary.c_str(), destination->c_str()) != 0)
        failed = systemFailure("Could not rename the new version to", *destination);
    // The rename moves the new version's status-change time: its identity is taken after it,
    // from the file written (never from the name, which another writer may have taken since).
    if (commit && failed.ok() && holder >= 0) fstat(holder, &info);
    if (!commit || !failed.ok()) ::unlink(temporary.c_str());
    temporaries.finished(temporary);
    if (holder >= 0) ::close(holder);
    if (!failed.ok()) return failed;
    // The rename itself is made durable with the folder.
    if (commit && options_.durable) syncFolder(folder);
    return identityOf(info);
}

bool FileStore::keepAside() const {
    return ::rename(path_.c_str(), asidePath().c_str()) == 0;
}

FileStore::UpdateResult FileStore::update(
    const std::function<Update(const StoredFile&)>& change) const {
    Lock lock(lockPath());
    if (!lock.held()) return {false, std::nullopt, false, lock.status()};
    StoredFile current = read();
    if (current.state == StoredFile::State::unreadable) {
        errno = current.error;
        return {false, std::nullopt, true, systemFailure("Could not read", path_)};
    }
    Update update = change(current);
    switch (update.action) {
        case Update::Action::fail:
            return {};
        case Update::Action::leave:
            return {true, current.identity, false, {}};
        case Update::Action::write:
            break;
    }
    bool keepAsideFirst = current.state == StoredFile::State::oversized ||
                          (current.state == StoredFile::State::read && update.keepCurrentAside);
    if (keepAsideFirst && !keepAside())
        return {false, std::nullopt, false, systemFailure("Could not move aside", path_)};
    Result<FileIdentity> identity = replace(update.bytes);
    if (!identity) return {false, std::nullopt, false, identity.status()};
    return {true, *identity, false, {}};
}

FileStore::Lock::Lock(const std::filesystem::path& lockFile) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ELOOP && lstat(lockFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            status_ = Status::error(error, "Not locking " + lockFile.string() + ": it is a link",
                                    lockFile.string());
            fileStoreLogger().error("%{public}s", {status_.message()});
        } else if (lstat(lockFile.c_str(), &info) != 0 && errno == ENOENT) {
            // No lock there and none could be made: the folder refused, which is the stored
            // file's folder too, so the failure names no file of its own.
            status_ = Status::error(error, "Could not open the lock " + lockFile.string() + ": " +
                                               std::strerror(error));
        } else {
            errno = error;
            status_ = systemFailure("Could not open the lock", lockFile);
        }
        return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            status_ = systemFailure("Could not lock", lockFile);
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileStore::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tolvane

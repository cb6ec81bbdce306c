/*
 * Lists the result cache's folder, picks what a prune deletes, creates the folder and reads entry
 * files. The indices from itemsToDelete point into the vector it was given, so that vector must
 * stay unchanged until they are used. Both readers open first and then check the descriptor with
 * fstat, so the check and the reads concern one file even if its path is replaced meanwhile.
 * EntryFile keeps that descriptor for setModificationDate. File-system failures come back as
 * nullopt or false.
 */
#include "extension/results/cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/foundation/app_group_container.h"

namespace tolvane {
namespace CacheFolder {

std::optional<std::vector<Item>> list(const std::filesystem::path& folder) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return std::nullopt;
    std::vector<Item> items;
    const int folderFd = dirfd(directory);
    while (true) {
        // readdir returns null both at the end and on an error, and only errno tells them apart;
        // fstatat in the round before may have set it.
        errno = 0;
        const dirent* entry = readdir(directory);
        if (entry == nullptr) break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        Item item;
        item.path = folder / name;
        struct stat info {};
        // An item that cannot be examined, such as one deleted since readdir, stays in the list
        // without a date and with size 0.
        if (fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            item.modified = ModificationTime{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
            item.regularFile = S_ISREG(info.st_mode);
            item.size = info.st_size > 0 ? int64_t(info.st_size) : 0;
        }
        items.push_back(std::move(item));
    }
    const bool failed = errno != 0;
    closedir(directory);
    if (failed) return std::nullopt;
    return items;
}

std::vector<std::size_t> itemsToDelete(const std::vector<Item>& items, std::size_t fileLimit,
                                       int64_t sizeLimit) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    constexpr ModificationTime earliest{std::numeric_limits<int64_t>::min(), 0};
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items[a].modified.value_or(earliest) > items[b].modified.value_or(earliest);
    });
    std::vector<std::size_t> doomed;
    int64_t total = 0;
    // With sizes 5, 4 and 3 from newest to oldest, fileLimit 3 and sizeLimit 8, the totals are 5,
    // 9 and 12, so the second and third go. Sizes from list are never negative, so a total past
    // the limit stays past it.
    for (std::size_t position = 0; position < order.size(); ++position) {
        const Item& item = items[order[position]];
        // Held at the top of the range instead of wrapping to a small total.
        if (__builtin_add_overflow(total, item.size, &total))
            total = std::numeric_limits<int64_t>::max();
        if (position >= fileLimit || total > sizeLimit) doomed.push_back(order[position]);
    }
    return doomed;
}

bool removeFile(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0;
}

bool makePrivateFolder(const std::filesystem::path& folder) {
    // Ours are the nearest `tolvane` folder above and every level below it; without one, the
    // folder alone.
    std::vector<std::filesystem::path> levels{folder};
    // For /a/tolvane/b/c this collects c and b and stops at tolvane, which is added below. Without
    // such a folder the walk goes up to the root and its levels are dropped again.
    for (std::filesystem::path level = folder.parent_path();
         level.has_relative_path() && level.filename() != "tolvane"; level = level.parent_path()) {
        levels.push_back(level);
    }
    if (const std::filesystem::path top = levels.back().parent_path(); top.filename() == "tolvane")
        levels.push_back(top);
    else
        levels.resize(1);
    // From the top down, so that no level is made or used below a link or another user's folder.
    return std::all_of(levels.rbegin(), levels.rend(), [](const std::filesystem::path& level) {
        return UserPaths::privateFolder(level).has_value();
    });
}

std::optional<std::string> readStart(const std::filesystem::path& path, std::size_t count) {
    // O_NOFOLLOW fails on a link, and O_NONBLOCK keeps open from waiting for a writer when the
    // name is a pipe.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.emplace(std::min<std::size_t>(count, std::size_t(std::max<off_t>(info.st_size, 0))),
                      '\0');
        std::size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes->resize(done);
    }
    close(fd);
    return bytes;
}

std::optional<EntryFile> EntryFile::read(const std::filesystem::path& path, uint64_t maxSize) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Owns the descriptor from here on, so each early return below closes it.
    EntryFile file(fd, {});
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        uint64_t(info.st_size) > maxSize)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(info.st_size);
    file.bytes_.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, file.bytes_.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;  // shorter than it said: changed while being read
        done += static_cast<std::size_t>(n);
    }
    char extra;
    if (::read(fd, &extra, 1) != 0) return std::nullopt;  // grew while being read
    return file;
}

// The -1 left in the source keeps its destructor from closing the descriptor that moved here.
EntryFile::EntryFile(EntryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), bytes_(std::move(other.bytes_)) {}

EntryFile& EntryFile::operator=(EntryFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

EntryFile::~EntryFile() {
    if (fd_ >= 0) close(fd_);
}

bool EntryFile::setModificationDate(Date date) const {
    const double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds)) return false;
    // Rounds down, not towards zero, so that a date before 1970 gets no negative nanoseconds:
    // -1.25 becomes -2 s and 750000000 ns.
    const double whole = std::floor(seconds);
    // Both bounds fit a 64-bit time_t, so the cast below cannot overflow.
    if (whole < -9.0e18 || whole > 9.0e18) return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    return futimens(fd_, times) == 0;
}

}  // namespace CacheFolder
}  // namespace tolvane

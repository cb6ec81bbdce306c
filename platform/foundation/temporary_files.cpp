/*
 * Keeps the set of temporary files being written, so that the process's end can remove them. A
 * writer calls create(), then finished() once the file is renamed or given up; end() unlinks what
 * is left and closes the set for good.
 */
#include "platform/foundation/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tolvane {

TemporaryFiles& TemporaryFiles::ofProcess() {
    // Writers on worker threads reach it for as long as the process exists.
    static auto* const files = new TemporaryFiles();
    return *files;
}

int TemporaryFiles::create(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    if (ended_) {
        errno = ECANCELED;
        return -1;
    }
    // O_EXCL makes an existing file an error, so a file this call did not make is never registered
    // here for end() to remove.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) underWay_.insert(path);
    return fd;
}

void TemporaryFiles::finished(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    underWay_.erase(path);
}

size_t TemporaryFiles::end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    size_t removed = 0;
    // A name that is already gone fails to unlink and is not counted.
    for (const auto& path : underWay_) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    underWay_.clear();
    return removed;
}

}  // namespace tolvane

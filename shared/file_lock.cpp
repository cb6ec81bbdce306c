/*
 * Holds an exclusive flock from constructor to destructor, so the scope of the object is the
 * critical section.
 */
#include "shared/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tolvane {

FileLock::FileLock(const std::filesystem::path& file) {
    std::string lockPath = file.string() + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // A signal can interrupt the blocking wait, so EINTR asks again; otherwise the caller would go
    // on without the lock.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace tolvane

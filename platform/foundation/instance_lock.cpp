/*
 * Holds an exclusive flock through an open descriptor, which is kept in the object only once the
 * lock is taken and closed by the destructor to release it.
 */
#include "platform/foundation/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace tolvane {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

bool InstanceLock::tryLock(const std::filesystem::path& file, std::string* error) {
    return take(file, false, error);
}

bool InstanceLock::lock(const std::filesystem::path& file, std::string* error) {
    return take(file, true, error);
}

bool InstanceLock::take(const std::filesystem::path& file, bool wait, std::string* error) {
    // An object that already holds a lock succeeds at once, without looking at `file`.
    if (fd_ >= 0) return true;
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail("cannot open " + file.string() + ": " + std::strerror(errno));
    while (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        // A signal can interrupt the blocking wait, which then simply starts again.
        if (wait && errno == EINTR) continue;
        // Saved first, because close() may overwrite errno.
        const int reason = errno;
        close(fd);
        if (!wait && reason == EWOULDBLOCK) return fail("another instance is running");
        return fail("cannot lock " + file.string() + ": " + std::strerror(reason));
    }
    fd_ = fd;
    return true;
}

}  // namespace tolvane

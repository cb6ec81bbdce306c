/*
 * The lock lives as long as the descriptor kept in fd_: closing it releases the lock, and the file
 * itself stays.
 */
#include "mail_client/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace tolvane::mail_client {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

bool InstanceLock::tryLock(const QString& file, QString* error) {
    // A repeated call succeeds without opening the file again.
    if (fd_ >= 0) return true;
    int fd = open(file.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2")
                         .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB makes a held lock fail at once, so start-up never waits for the other instance.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (error) *error = QStringLiteral("another instance is running");
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace tolvane::mail_client

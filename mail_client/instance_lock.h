#pragma once

#include <QString>

namespace tolvane::mail_client {

// The one-instance-per-user lock: an flock on a file in the private runtime folder, held for the
// life of the process and released by the kernel when it ends, even after a crash.
class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock; false when another instance does or the file
    // cannot be opened (`error` tells which).
    bool tryLock(const QString& file, QString* error);

  private:
    int fd_ = -1;
};

}  // namespace tolvane::mail_client

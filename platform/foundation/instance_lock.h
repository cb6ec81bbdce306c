#pragma once

#include <filesystem>
#include <string>

namespace tolvane {

// An flock on a file in a private folder, held while the object lives and released by the kernel
// when the process ends, even after a crash: one instance per user, or one start-up decision at a
// time.
class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object now holds the lock; false when another holder has it or the file
    // cannot be opened (`error` tells which). A link in the file's place is not followed.
    bool tryLock(const std::filesystem::path& file, std::string* error);
    // Waits while another holder has the lock. False when the file cannot be opened or locked.
    bool lock(const std::filesystem::path& file, std::string* error);
    bool held() const { return fd_ >= 0; }

  private:
    bool take(const std::filesystem::path& file, bool wait, std::string* error);

    int fd_ = -1;
};

}  // namespace tolvane

#pragma once

#include <filesystem>

namespace tolvane {

// An exclusive advisory lock (flock) on "<file>.lock", held for the object's lifetime. It
// serialises read-change-write sequences on one file across processes; when the lock file cannot
// be opened the sequence runs unlocked rather than not at all.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace tolvane

#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <set>

namespace tolvane {

// The temporary files of the writes under way (a new version written beside the file, renamed over
// it once complete), so that the process's end leaves none behind: a write either finishes before
// the end or leaves the old file as it was and no temporary file.
//
// `end()` removes every temporary file still registered and refuses to make new ones; a write
// whose temporary file was removed fails at its rename (the name is gone), so the old file stays.
// Made and registered under one lock, so no temporary file appears after the end removed them.
class TemporaryFiles {
  public:
    // The one set of the process (this copy of the foundation), never destroyed.
    static TemporaryFiles& ofProcess();

    TemporaryFiles() = default;
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    // Makes `path` (new, 0600, write only, close-on-exec) and registers it: the descriptor, or -1
    // with errno set (ECANCELED once the end came).
    int create(const std::filesystem::path& path);
    // The write is over (renamed or given up): the file is no longer the end's to remove.
    void finished(const std::filesystem::path& path);
    // Removes the registered files and refuses later ones. Returns how many were removed.
    size_t end();

  private:
    std::mutex mutex_;
    std::set<std::filesystem::path> underWay_;
    bool ended_ = false;
};

}  // namespace tolvane

#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace tolvane {

// The file-system work of the result cache: listing and pruning its folder, and reading one
// entry file defensively (the folder may hold anything a crash, a bad disk or another program
// left there).
namespace CacheFolder {

struct ModificationTime {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    auto operator<=>(const ModificationTime&) const = default;
};

struct Item {
    std::filesystem::path path;
    std::optional<ModificationTime> modified;  // none: sorts as the oldest
    int64_t size = 0;                          // 0 when it cannot be read
    bool regularFile = false;                  // not a link, a folder or anything else
};

// Every item directly inside the folder, hidden ones included; none when it cannot be listed.
std::optional<std::vector<Item>> list(const std::filesystem::path& folder);

// Which items a prune deletes, as indices into `items`: newest first (a stable sort, so equal
// dates keep the listing's order), the item at position `fileLimit` and later, and every item
// from the one that takes the running total of sizes (deleted items included) past `sizeLimit`.
std::vector<std::size_t> itemsToDelete(const std::vector<Item>& items, std::size_t fileLimit,
                                       int64_t sizeLimit);

// Deletes one file (never a folder); false when it could not.
bool removeFile(const std::filesystem::path& path);

// Creates the folder with its parents and makes it, and every level below the nearest `tolvane`
// folder above it (that one included), the user's alone (0700); false (logged) when one of them
// is a link or another user's, as `UserPaths::privateFolder`. Also makes them again after they
// were deleted.
bool makePrivateFolder(const std::filesystem::path& folder);

// The first `count` bytes of a regular file (fewer when it is shorter), never through a link;
// none when it cannot be read.
std::optional<std::string> readStart(const std::filesystem::path& path, std::size_t count);

// One entry file, read whole: only a regular file (never through a link, never a pipe that could
// block), at most `maxSize` bytes, with exactly as many bytes as it had when opened. The file
// stays open so its date can be set on the same file.
class EntryFile {
  public:
    static std::optional<EntryFile> read(const std::filesystem::path& path, uint64_t maxSize);

    EntryFile(EntryFile&& other) noexcept;
    EntryFile& operator=(EntryFile&& other) noexcept;
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;
    ~EntryFile();

    const std::string& bytes() const { return bytes_; }
    // Sets the modification date; false when it cannot.
    bool setModificationDate(Date date) const;

  private:
    EntryFile(int fd, std::string bytes) : fd_(fd), bytes_(std::move(bytes)) {}
    int fd_ = -1;
    std::string bytes_;
};

}  // namespace CacheFolder
}  // namespace tolvane

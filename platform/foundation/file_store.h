#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.h"

namespace tolvane {

// What identifies one version of a stored file. Every replace gives the new version a
// modification time later than the one it replaces, so a reused inode number never looks
// unchanged; the size catches a change within one clock tick made by a writer that does not.
// The status-change time moves with the file's rights and owner too: a file made unreadable
// (chmod 000) while it is in use no longer matches what was read of it, so the next read tries
// to open it again and finds out.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modificationNanoseconds = 0;
    int64_t statusChangeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// One read of a stored file.
struct StoredFile {
    enum class State {
        absent,      // no file (ENOENT): the store is empty
        read,        // `bytes` hold the whole file
        unreadable,  // the file may hold data but could not be read now (EACCES, EMFILE, EIO, a
                     // folder at the path...): nothing may be written over it
        oversized,   // larger than the store's limit: treated like a file that does not decode
    };
    State state = State::absent;
    std::string bytes;
    // Of the version read (also of an oversized one); none when absent or unreadable.
    std::optional<FileIdentity> identity;
    int error = 0;  // the errno behind `unreadable`
};

// The rules for one file that several processes read and replace: reads bounded by a size
// limit, an identity to tell whether the file changed since it was read, an advisory lock that
// serialises read-change-write sequences across processes, atomic replacement (a temporary file,
// fsync, rename, fsync of the folder) and keeping an undecodable file aside instead of writing
// over it. Holds no state beyond its options; safe to use from any thread.
class FileStore {
  public:
    static constexpr size_t defaultSizeLimit = size_t{4} << 20;  // 4 MiB

    struct Options {
        // Larger files read as `oversized`; a read never takes more than this plus one byte.
        size_t sizeLimit = defaultSizeLimit;
        // Where the temporary file of a replace is made: beside the file when none. Another
        // folder must be on the same file system (rename does not cross file systems); it keeps
        // half-written files out of a folder that others list.
        std::optional<std::filesystem::path> stagingFolder;
        // The lock file: "<file>.lock" when none.
        std::optional<std::filesystem::path> lockFile;
        // Whether a replace survives a crash of the machine (fsync of the file and its folder).
        // Without it the replace is still atomic for every reader, but after a power cut the name
        // may hold the old version, nothing, or an empty or cut file: only for stores that read
        // such a file as missing (a cache).
        bool durable = true;
    };

    explicit FileStore(std::filesystem::path file);
    FileStore(std::filesystem::path file, Options options);

    const std::filesystem::path& path() const { return path_; }
    const Options& options() const { return options_; }
    // "<file>.corrupt": where `keepAside` puts a file that does not decode.
    std::filesystem::path asidePath() const;

    // The identity of the file now there: `state` absent, read (with `identity`) or unreadable.
    // No bytes are read.
    StoredFile stat() const;
    // The whole file, its identity taken from the open file so it always matches the bytes.
    StoredFile read() const;
    // True when `identity` (of an earlier read) still describes the file: an absent file
    // matches none, an unreadable one never matches.
    bool unchangedSince(const std::optional<FileIdentity>& identity) const;

    // Replaces the file with `bytes` atomically: other readers see the old or the new version,
    // never a part. Created 0600. When the path is a link, the file at the end of its links is
    // replaced (its temporary file beside it, the rights it had kept) and the link stays. Returns
    // the new version's identity; on failure the errno and the step that failed, with the file
    // replaced as the status's path (the file at the end of the links, in whose folder the write
    // is made), the old file then unchanged. First removes what writes of this file that were
    // killed before their rename left beside it (`isTemporaryOf`), once no writer holds them.
    Result<FileIdentity> replace(std::string_view bytes) const;
    // Whether a replace with `bytes` could be made now, tried without touching the file: the
    // temporary file is written and flushed where a replace would write it, then removed. Success
    // when it could; else the step that failed and the errno, as replace() gives them.
    Status probeReplace(std::string_view bytes) const;
    // Whether `name` is one a replace of a file named `fileName` gives its temporary file:
    // "." + fileName + ".tmp-" + twelve lowercase hexadecimal digits.
    static bool isTemporaryOf(std::string_view name, std::string_view fileName);
    // A temporary file younger than this may belong to a write that has made it but not yet
    // locked it, so it is never taken for a leftover.
    static constexpr int64_t temporaryGraceSeconds = 10;
    // Renames the file to `asidePath()` (replacing an older one there). False on failure.
    bool keepAside() const;

    // An exclusive flock on the lock file, held while the object lives; threads of one process
    // are serialised too (each lock opens its own descriptor).
    // What a change makes of the contents it was given.
    struct Update {
        enum class Action { write, leave, fail };
        Action action = Action::leave;
        std::string bytes;  // the new contents, for `write`
        // The contents given did not decode: they are kept aside before `bytes` replace them.
        bool keepCurrentAside = false;
        static Update write(std::string bytes, bool keepCurrentAside = false) {
            return Update{Action::write, std::move(bytes), keepCurrentAside};
        }
        static Update leave() { return Update{}; }
        static Update fail() { return Update{Action::fail, {}, false}; }
    };
    struct UpdateResult {
        bool ok = false;                       // false: nothing was written
        std::optional<FileIdentity> identity;  // of the version now there (written or left)
        bool unreadable = false;  // the file could not be read, so nothing was written over it
        // Why nothing was written, when the store knows: the lock, the read, or the step of the
        // replace that failed, with the system's errno. Success when `change` failed it.
        Status failure;
    };
    // Locked read-change-write: takes the lock, reads the file and hands it to `change` (never
    // an unreadable one: the update then fails without calling it). An oversized file is kept
    // aside before a write like one that `change` reports as not decoding. Writers in other
    // processes that update the same file lose none of each other's changes.
    UpdateResult update(const std::function<Update(const StoredFile&)>& change) const;

    // The lock file is opened where it stands, never through a link (a link there could have us
    // create or open a file anywhere): such a link is refused, "Not locking <file>: it is a link"
    // logged and given as the reason. A lock that fails gives the lock file as its status's path.
    class Lock {
      public:
        explicit Lock(const std::filesystem::path& lockFile);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // False when the lock file could not be opened or locked; `status` then says why.
        bool held() const { return fd_ >= 0; }
        const Status& status() const { return status_; }

      private:
        int fd_ = -1;
        Status status_;
    };
    std::filesystem::path lockPath() const;

  private:
    // A replace's steps; the rename (and the folder's flush) only when `commit`, else the
    // temporary file is removed once written.
    Result<FileIdentity> writeVersion(std::string_view bytes, bool commit) const;

    std::filesystem::path path_;
    Options options_;
};

}  // namespace tolvane

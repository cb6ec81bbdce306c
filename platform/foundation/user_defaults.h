#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/property_value.h"
#include "platform/foundation/result.h"

namespace tolvane {

// A user-defaults store: one JSON file of typed values, shared by every process of the user.
// Writers lock the file (flock on a sidecar lock file), re-read it, change one key, write a
// temporary file, fsync and rename, all under the lock; readers re-read only when the file's
// identity changed (its inode, size, modification time, or its rights and owner), so a write in
// one process is seen by the next read in another, a file made unreadable while in use is told
// at the next read, and an unchanged file is never parsed twice.
class UserDefaults {
  public:
    // The suite named `suiteName`: a file in the app-group container of that name
    // ($XDG_CONFIG_HOME/tolvane/<suite>/<suite>.json). Null when the container cannot be made.
    static std::shared_ptr<UserDefaults> suite(const std::string& suiteName);
    // The running deliverable's own store: $XDG_CONFIG_HOME/tolvane/<bundle identifier>.json.
    static std::shared_ptr<UserDefaults> standard();
    // A store backed by an explicit file (tests, tools).
    static std::shared_ptr<UserDefaults> atPath(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return path_; }

    // Why the file's values cannot be trusted and no change can be saved: it is there but could
    // not be read (the errno and its text), or it does not hold a JSON object (EILSEQ, with the
    // file that holds what was read as its path: for a link, the file it points to, every link
    // resolved). Success when it was read or is absent. Every getter then reads as absent, and
    // every change is refused.
    Status readStatus() const;
    // Whether a change could be written now, tried without changing the file: the lock taken and
    // a copy of the file written where a write would put it, then removed. Success when it could;
    // else why not (the step and the system's errno, as a failed write gives them).
    Status writeStatus() const;

    std::optional<PropertyValue> object(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;           // only a data value
    std::optional<std::string> string(const std::string& key) const;  // only a string value
    std::optional<PropertyValue::Dictionary> dictionary(const std::string& key) const;
    int64_t integer(const std::string& key) const;  // 0 when absent or not a number
    bool boolean(const std::string& key) const;     // false when absent or unreadable

    // Both return false when the file could not be written (the value is then not stored). A
    // file that is there but cannot be read (or does not hold a JSON object) is never written
    // over: the change is skipped and logged, and the file keeps every setting it holds.
    bool set(const std::string& key, PropertyValue value);
    bool remove(const std::string& key);

    // Gives a key's new value from the value stored now (none when absent or undecodable), or
    // none to leave the file as it is.
    using Change =
        std::function<std::optional<PropertyValue>(const std::optional<PropertyValue>& current)>;
    // Locked read-change-write of one key: `change` is called once, under the same lock as the
    // write, with the value read afresh from the file, so a writer in another process cannot slip
    // in between and have its change lost. True when the new value reached the file or `change`
    // left it; false when nothing could be written (as for set).
    bool update(const std::string& key, const Change& change);

    // As set() and update(), with why nothing was written: the step that failed and the system's
    // errno ("No space left on device", "Read-only file system"...), EILSEQ for a file that holds
    // no JSON object, the read's errno for one that could not be read, EINVAL for a value with
    // no JSON form. Success when the value reached the file or `change` left it.
    Status trySet(const std::string& key, PropertyValue value);
    Status tryUpdate(const std::string& key, const Change& change);

    explicit UserDefaults(std::filesystem::path file);

  private:
    std::filesystem::path path_;
};

}  // namespace tolvane

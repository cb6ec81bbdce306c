#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/property_value.h"

namespace tolvane {

// A user-defaults store: one JSON file of typed values, shared by every process of the user.
// Writers lock the file (flock on a sidecar lock file), re-read it, change one key, write a
// temporary file, fsync and rename; readers re-read only when the file's identity or
// modification time changed, so a write in one process is seen by the next read in another and
// an unchanged file is never parsed twice.
class UserDefaults {
  public:
    // The suite named `suiteName`: a file in the app-group container of that name
    // (Library/Preferences/<suite>.json). Null when the container cannot be made.
    static std::shared_ptr<UserDefaults> suite(const std::string& suiteName);
    // The running deliverable's own store: $XDG_CONFIG_HOME/tolvane/<bundle identifier>.json.
    static std::shared_ptr<UserDefaults> standard();
    // A store backed by an explicit file (tests, tools).
    static std::shared_ptr<UserDefaults> atPath(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return path_; }

    std::optional<PropertyValue> object(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;           // only a data value
    std::optional<std::string> string(const std::string& key) const;  // only a string value
    std::optional<PropertyValue::Dictionary> dictionary(const std::string& key) const;
    int64_t integer(const std::string& key) const;  // 0 when absent or not a number
    bool boolean(const std::string& key) const;     // false when absent or unreadable

    // Both return false when the file could not be written (the value is then not stored).
    bool set(const std::string& key, PropertyValue value);
    bool remove(const std::string& key);

    explicit UserDefaults(std::filesystem::path file);

  private:
    std::filesystem::path path_;
};

}  // namespace tolvane

#pragma once

#include <optional>
#include <string>

#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// Why the shared settings file cannot be used, as every screen and program tells it: the file is
// there but the system refuses to read it (its rights, a folder in its place...), or it was read
// and holds no settings (not valid JSON, cut short, too large). The remedy differs: the first is
// given back by the file's rights, the second by moving the file aside or repairing it. Either
// way the file is kept as it is and no change can be saved until it reads again.
struct SettingsFileProblem {
    enum class Kind { unreadable, damaged };

    Kind kind = Kind::unreadable;
    std::string file;
    // The system's reason for `unreadable` ("Permission denied"); what the reader found wrong
    // for `damaged`.
    std::string reason;

    // None when `status` is success.
    static std::optional<SettingsFileProblem> of(const Status& status, std::string file);
    // The store's file as it reads now; none when it reads (or is absent).
    static std::optional<SettingsFileProblem> of(const UserDefaults& defaults);

    bool damaged() const { return kind == Kind::damaged; }
    // Where a damaged file is moved aside to start afresh: beside it, with ".damaged" added.
    std::string asidePath() const { return file + ".damaged"; }
    // One line for a program's standard error: the file, what is wrong with it and that it is
    // kept ("… could not be read (Permission denied); it is kept as it is").
    std::string sentence() const;

    bool operator==(const SettingsFileProblem&) const = default;
};

}  // namespace tolvane

#pragma once

#include <optional>
#include <string>

#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// Why the shared settings file cannot be used, as every screen and program tells it: the file is
// there but the system refuses to read it (its rights, a folder in its place...), it was read
// and holds no settings (not valid JSON, cut short, too large), or it reads but a change could
// not be written to it (a full disk, a read-only file system, no write rights). The remedy
// differs: the first is given back by the file's rights, the second by moving the file aside or
// repairing it, the third by room on the disk or write rights to the file and its folder. Either
// way the file is kept as it is.
struct SettingsFileProblem {
    enum class Kind { unreadable, damaged, unwritable };

    Kind kind = Kind::unreadable;
    std::string file;
    // The system's reason for `unreadable` ("Permission denied") and `unwritable` ("No space
    // left on device"); what the reader found wrong for `damaged`.
    std::string reason;
    // `unwritable` only: the disk (or a limit on file sizes) has no room for the file, rather
    // than rights or a read-only file system stopping the write.
    bool outOfSpace = false;

    // None when `status` is success.
    static std::optional<SettingsFileProblem> of(const ::tolvane::Status& status, std::string file);
    // `readStatus` first (what the file holds cannot be trusted), then `writeStatus`, why a
    // change to a file that reads was not written; none when both are success.
    static std::optional<SettingsFileProblem> of(const ::tolvane::Status& readStatus,
                                                 const ::tolvane::Status& writeStatus,
                                                 std::string file);
    // The store's file as it reads now; none when it reads (or is absent).
    static std::optional<SettingsFileProblem> of(const UserDefaults& defaults);
    // The store's file as it reads now, else why `writeStatus` says a change was not written.
    static std::optional<SettingsFileProblem> of(const UserDefaults& defaults,
                                                 const ::tolvane::Status& writeStatus);

    bool damaged() const { return kind == Kind::damaged; }
    // The file reads: the settings shown are the user's, only changes are not kept.
    bool readable() const { return kind == Kind::unwritable; }
    // Where a damaged file is moved aside to start afresh: beside it, with ".damaged" added.
    std::string asidePath() const { return file + ".damaged"; }
    // One line for a program's standard error: the file, what is wrong with it and that it is
    // kept ("… could not be read (Permission denied); it is kept as it is").
    std::string sentence() const;

    bool operator==(const SettingsFileProblem&) const = default;
};

}  // namespace tolvane

#pragma once

#include <optional>
#include <string>

#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// Why the shared settings file cannot be used, as every screen and program tells it: the file is
// there but the system refuses to read it (its rights, a folder in its place...), it was read
// and holds no settings (not valid JSON, cut short, too large), or it reads but a change could
// not be written to it (a full disk, a file-size limit, a read-only file system, no write rights,
// something else than a lock file at its lock). The remedy differs: the first is given back by
// the file's rights, the second by moving the file aside or repairing it, the third by what
// `refusal` names. Either way the file is kept as it is.
struct SettingsFileProblem {
    enum class Kind { unreadable, damaged, unwritable };
    // What stopped the write of a file that reads, each with its own remedy.
    enum class Refusal {
        rights,        // no write rights or a read-only file system: rights to `refusedFile`
                       // and its folder
        space,         // a full disk or a quota: room on its disk
        sizeLimit,     // a limit on file sizes (EFBIG): the limit the program runs under
        lockIsLink,    // a link stands at the lock, which is never followed: remove it
        lockIsFolder,  // a folder stands at the lock: remove it
    };

    Kind kind = Kind::unreadable;
    std::string file;
    // The system's reason for `unreadable` ("Permission denied") and `unwritable` ("No space
    // left on device"); what the reader found wrong for `damaged`.
    std::string reason;
    // `unwritable` only.
    Refusal refusal = Refusal::rights;
    // `unwritable` only: what refused. The file the write replaces (`file`, or the file at the
    // end of its links when `file` is a link: its folder is where the write is made), or the lock
    // when the lock refused.
    std::string refusedFile;
    // `damaged` only, when `file` is a link (a settings file kept in a dotfiles folder and linked
    // into place): the file it points to, every link resolved, which holds what cannot be read.
    // Empty otherwise.
    std::string linkedFile;

    // None when `status` is success. A damaged file's status names the file that holds what was
    // read (UserDefaults::readStatus): when that is not `file`, it is `linkedFile`.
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
    // The damaged file is the one `file` links to: the remedy acts on that one, which moving the
    // link aside would leave as it is.
    bool damagedThroughLink() const { return damaged() && !linkedFile.empty(); }
    // The file reads: the settings shown are the user's, only changes are not kept.
    bool readable() const { return kind == Kind::unwritable; }
    // The disk has no room for the file (a full disk, a quota).
    bool outOfSpace() const { return readable() && refusal == Refusal::space; }
    // The write was refused by the file at the end of `file`'s links, or by its folder: the
    // remedy names that file and folder, not the link.
    bool refusedThroughLink() const;
    // The write was refused by the rights to its lock (a lock another user left, or one made
    // unwritable): the remedy names the lock besides the file and their folder.
    bool refusedAtLock() const;
    // The folder of `refusedFile`.
    std::string refusedFolder() const;
    // The file that holds the damaged settings: `linkedFile` for a link, else `file`.
    const std::string& damagedFile() const { return linkedFile.empty() ? file : linkedFile; }
    // Where a damaged file is moved aside to start afresh: beside it, with ".damaged" added.
    std::string asidePath() const { return damagedFile() + ".damaged"; }
    // One line for a program's standard error: the file, what is wrong with it and that it is
    // kept ("… could not be read (Permission denied); it is kept as it is").
    std::string sentence() const;

    bool operator==(const SettingsFileProblem&) const = default;
};

}  // namespace tolvane

/*
 * Turns the outcome of reading or writing the settings file into a problem value, and that value
 * into a one-line message with its remedy. The overloads of of() classify by error code, and a
 * failed read takes precedence over a failed write. The message is then chosen by kind, next by
 * refusal, and for refused rights by comparing the refused path with the file and its lock. Those
 * comparisons are on path text, so the stored paths decide which remedy is told.
 */
#include "shared/settings_file_problem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/file_store.h"

namespace tolvane {

std::optional<SettingsFileProblem> SettingsFileProblem::of(const Status& status, std::string file) {
    if (status.ok()) return std::nullopt;
    // UserDefaults::readStatus reports a file it read but could not take as settings with
    // EILSEQ; every other code is the system's refusal to read it.
    const Kind kind = status.code() == EILSEQ ? Kind::damaged : Kind::unreadable;
    // Filled only when the damaged content came from a path other than the one asked for, since a
    // non-empty value is what marks the problem as lying behind a link. It is worked out before
    // file is moved into the result.
    std::string linked = kind == Kind::damaged && !status.path().empty() && status.path() != file
                             ? status.path()
                             : std::string();
    return SettingsFileProblem{kind, std::move(file),  status.message(), Refusal::rights,
                               {},   std::move(linked)};
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const Status& readStatus,
                                                           const Status& writeStatus,
                                                           std::string file) {
    // With an unreadable or damaged file the write status is ignored, so the remedy concerns the
    // file's content or access first.
    if (!readStatus.ok()) return of(readStatus, std::move(file));
    if (writeStatus.ok()) return std::nullopt;
    // A failed write's message names the step and its temporary file; the file is named
    // anyway, so the system's reason alone is told.
    const int code = writeStatus.code();
    // A positive code is an errno value with a system text; for any other code the status's own
    // message is the only reason there is.
    std::string reason = code > 0 ? std::strerror(code) : writeStatus.message();
    // A status without a path counts as a refusal by the file itself, which keeps
    // refusedThroughLink() and refusedAtLock() false.
    std::string refused = writeStatus.path().empty() ? file : writeStatus.path();
    // Compared while file still holds its value; the return below moves it away.
    const bool atLock = refused == FileStore(file).lockPath().string();
    Refusal refusal = Refusal::rights;
    // Space and size are tested before the lock, so ENOSPC met while making the lock is still told
    // as a full disk. ELOOP and EISDIR count only at the lock; elsewhere they stay with rights, as
    // does every code not listed, such as EACCES or EROFS.
    if (code == ENOSPC || code == EDQUOT)
        refusal = Refusal::space;
    else if (code == EFBIG)
        refusal = Refusal::sizeLimit;
    // The lock is opened without following a link, and a folder cannot be opened for writing:
    // neither is a matter of rights.
    else if (atLock && code == ELOOP)
        refusal = Refusal::lockIsLink;
    else if (atLock && code == EISDIR)
        refusal = Refusal::lockIsFolder;
    return SettingsFileProblem{Kind::unwritable, std::move(file),    std::move(reason),
                               refusal,          std::move(refused), {}};
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const UserDefaults& defaults) {
    return of(defaults.readStatus(), defaults.path().string());
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const UserDefaults& defaults,
                                                           const Status& writeStatus) {
    return of(defaults.readStatus(), writeStatus, defaults.path().string());
}

bool SettingsFileProblem::refusedThroughLink() const {
    // The lock is excluded because its path also differs from file; without that test a refused
    // lock would be described as the target of a link.
    return readable() && refusal == Refusal::rights && refusedFile != file &&
           refusedFile != FileStore(file).lockPath().string();
}

bool SettingsFileProblem::refusedAtLock() const {
    return readable() && refusal == Refusal::rights &&
           refusedFile == FileStore(file).lockPath().string();
}

std::string SettingsFileProblem::refusedFolder() const {
    // A bare name such as "settings.json" has an empty parent path, which stands for the current
    // folder, so "." is given to keep the message readable.
    const std::filesystem::path folder = std::filesystem::path(refusedFile).parent_path();
    return folder.empty() ? "." : folder.string();
}

std::string SettingsFileProblem::sentence() const {
    // Damaged and unreadable files return from within this switch; only an unwritable one goes on
    // to the choice by refusal below.
    switch (kind) {
        case Kind::damaged:
            if (damagedThroughLink()) {
                // Moving the link aside would leave the damaged file as it is, no longer linked;
                // with nothing where the link points, the settings could not be read at all.
                return file + " is a link to " + linkedFile +
                       ", which holds no settings that can be read (" + reason +
                       "); it is kept as it is: move it aside to " + asidePath() +
                       " and put a file holding {} in its place to start afresh, or repair it";
            }
            return file + " holds no settings that can be read (" + reason +
                   "); it is kept as it is: move it aside to " + asidePath() +
                   " to start afresh, or repair it";
        case Kind::unwritable:
            break;
        case Kind::unreadable:
            return file + " could not be read (" + reason + "); it is kept as it is";
    }
    // Shared by the unwritable messages; it ends in a colon and a space because each branch
    // appends its remedy directly.
    const std::string unsaved = "the change was not saved and the file is kept as it is: ";
    switch (refusal) {
        case Refusal::lockIsLink:
            return file + " could not be written: its lock " + refusedFile +
                   " is a link, which is never followed; " + unsaved +
                   "remove the link (a new lock is made in its place)";
        case Refusal::lockIsFolder:
            return file + " could not be written: its lock " + refusedFile + " is a folder; " +
                   unsaved + "remove the folder (a new lock is made in its place)";
        case Refusal::space:
            return file + " could not be written (" + reason + "); " + unsaved +
                   "free some space on its disk";
        case Refusal::sizeLimit:
            return file + " could not be written (" + reason + "); " + unsaved +
                   "a limit on file sizes refuses a file that large: raise the limit this "
                   "program runs under (ulimit -f)";
        // Rights cover three situations with different remedies, told apart after the switch by
        // which path refused.
        case Refusal::rights:
            break;
    }
    // This test and the next cannot both hold, as one requires the refused path to differ from the
    // lock's and the other requires it to be the lock's.
    if (refusedThroughLink()) {
        return file + " could not be written (" + reason + "); " + unsaved + "it is a link to " +
               refusedFile + ": give your user write rights to that file and its folder " +
               refusedFolder();
    }
    if (refusedAtLock()) {
        return file + " could not be written (" + reason + "); " + unsaved +
               "give your user write rights to the file, its lock " + refusedFile +
               " and their folder";
    }
    // Reached when the refused path is file itself, so naming the file and its folder is enough.
    return file + " could not be written (" + reason + "); " + unsaved +
           "give your user write rights to the file and its folder";
}

}  // namespace tolvane

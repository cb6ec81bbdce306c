#include "shared/settings_file_problem.h"

#include <cerrno>
#include <cstring>

namespace tolvane {

std::optional<SettingsFileProblem> SettingsFileProblem::of(const Status& status, std::string file) {
    if (status.ok()) return std::nullopt;
    // UserDefaults::readStatus reports a file it read but could not take as settings with
    // EILSEQ; every other code is the system's refusal to read it.
    const Kind kind = status.code() == EILSEQ ? Kind::damaged : Kind::unreadable;
    return SettingsFileProblem{kind, std::move(file), status.message()};
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const Status& readStatus,
                                                           const Status& writeStatus,
                                                           std::string file) {
    if (!readStatus.ok()) return of(readStatus, std::move(file));
    if (writeStatus.ok()) return std::nullopt;
    // A failed write's message names the step and its temporary file; the file is named
    // anyway, so the system's reason alone is told.
    const int code = writeStatus.code();
    std::string reason = code > 0 ? std::strerror(code) : writeStatus.message();
    const bool outOfSpace = code == ENOSPC || code == EDQUOT || code == EFBIG;
    return SettingsFileProblem{Kind::unwritable, std::move(file), std::move(reason), outOfSpace};
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const UserDefaults& defaults) {
    return of(defaults.readStatus(), defaults.path().string());
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const UserDefaults& defaults,
                                                           const Status& writeStatus) {
    return of(defaults.readStatus(), writeStatus, defaults.path().string());
}

std::string SettingsFileProblem::sentence() const {
    switch (kind) {
        case Kind::damaged:
            return file + " holds no settings that can be read (" + reason +
                   "); it is kept as it is: move it aside to " + asidePath() +
                   " to start afresh, or repair it";
        case Kind::unwritable:
            return file + " could not be written (" + reason +
                   "); the change was not saved and the file is kept as it is: " +
                   (outOfSpace ? "free some space on its disk"
                               : "give your user write rights to the file and its folder");
        case Kind::unreadable:
            break;
    }
    return file + " could not be read (" + reason + "); it is kept as it is";
}

}  // namespace tolvane

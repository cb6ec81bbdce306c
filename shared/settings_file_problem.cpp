#include "shared/settings_file_problem.h"

#include <cerrno>

namespace tolvane {

std::optional<SettingsFileProblem> SettingsFileProblem::of(const Status& status, std::string file) {
    if (status.ok()) return std::nullopt;
    // UserDefaults::readStatus reports a file it read but could not take as settings with
    // EILSEQ; every other code is the system's refusal to read it.
    const Kind kind = status.code() == EILSEQ ? Kind::damaged : Kind::unreadable;
    return SettingsFileProblem{kind, std::move(file), status.message()};
}

std::optional<SettingsFileProblem> SettingsFileProblem::of(const UserDefaults& defaults) {
    return of(defaults.readStatus(), defaults.path().string());
}

std::string SettingsFileProblem::sentence() const {
    if (damaged())
        return file + " holds no settings that can be read (" + reason +
               "); it is kept as it is: move it aside to " + asidePath() +
               " to start afresh, or repair it";
    return file + " could not be read (" + reason + "); it is kept as it is";
}

}  // namespace tolvane

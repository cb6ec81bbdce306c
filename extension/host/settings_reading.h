#pragma once

#include "platform/foundation/result.h"
#include "shared/settings_file_problem.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The settings every decode reads, with the state of the settings file they were read from.
// Settings read while the file cannot be read are the defaults, no one's choice, and the message
// on screen says so ("the defaults were used"): a change of the file's state changes what the
// messages show as much as a change of the settings, so both are compared to tell whether the
// mail client is asked to show them again.
struct SettingsReading {
    enum class FileState {
        // It reads, or there is none: the settings are the user's (the defaults for none, as
        // every screen shows them). A file that comes where there was none, holding the
        // defaults' settings (the extension's own status record written), changes nothing.
        usable,
        unreadable,  // the system refuses to read it
        damaged,     // it was read but holds no settings
    };

    TranslationSettings settings;
    FileState file = FileState::usable;

    // The state `readStatus` (UserDefaults::readStatus) tells, as every screen tells it.
    static FileState stateOf(const ::tolvane::Status& readStatus) {
        const auto problem = SettingsFileProblem::of(readStatus, {});
        if (!problem) return FileState::usable;
        return problem->damaged() ? FileState::damaged : FileState::unreadable;
    }

    bool operator==(const SettingsReading&) const = default;
};

}  // namespace tolvane

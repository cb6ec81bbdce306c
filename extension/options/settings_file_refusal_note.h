#pragma once

#include <optional>
#include <string>

#include "shared/settings_file_problem.h"

namespace tolvane {

// The popup's note after a choice could not be written to a settings file that reads, when
// something else than the file's own rights or a full disk refused it: a link whose target or its
// folder refuses (the target and that folder are named), a link or a folder at its lock, or a
// limit on file sizes. None for the other cases, which the model tells itself.
std::optional<std::string> settingsFileRefusalNote(const SettingsFileProblem& file);

}  // namespace tolvane

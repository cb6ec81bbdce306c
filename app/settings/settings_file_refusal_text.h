#pragma once

#include <optional>
#include <string>

#include "shared/settings_file_problem.h"

namespace tolvane {

// The problem card's text (in the settings window and onboarding) for a settings file that reads
// but whose write something else than its own rights or a full disk refused: a link whose target
// or its folder refuses (the target and that folder are named), a link or a folder at its lock,
// or a limit on file sizes. None for the other cases, which the card tells itself.
std::optional<std::string> settingsFileRefusalText(const SettingsFileProblem& file);

}  // namespace tolvane

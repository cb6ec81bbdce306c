#pragma once

#include <filesystem>
#include <optional>

namespace tolvane {

// Starts the application again from a freshly installed bundle and quits this copy.
namespace ApplicationRelauncher {

// The program inside `bundle` at the same place the running program has inside its own bundle
// (which the update has just replaced); none when the running program lies outside it.
std::optional<std::filesystem::path> programInBundle(const std::filesystem::path& runningProgram,
                                                     const std::filesystem::path& bundle);
void relaunchFromBundle(const std::filesystem::path& bundle);

}  // namespace ApplicationRelauncher
}  // namespace tolvane

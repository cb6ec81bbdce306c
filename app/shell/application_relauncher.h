#pragma once

#include <filesystem>
#include <optional>

namespace tolvane {

class InstanceServer;

// Starts the application again from a freshly installed bundle and quits this copy.
namespace ApplicationRelauncher {

// The program inside `bundle` at the same place the running program has inside its own bundle
// (which the update has just replaced); none when the running program lies outside it.
std::optional<std::filesystem::path> programInBundle(const std::filesystem::path& runningProgram,
                                                     const std::filesystem::path& bundle);
// This copy stops being the running instance first (`instance`, when given, stops listening and
// its socket file goes), so that the new program becomes it instead of handing its start to a copy
// that is quitting; when the new program cannot be started, `instance` listens again.
void relaunchFromBundle(const std::filesystem::path& bundle, InstanceServer* instance = nullptr);

}  // namespace ApplicationRelauncher
}  // namespace tolvane

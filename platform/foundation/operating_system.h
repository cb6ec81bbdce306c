#pragma once

#include <filesystem>
#include <string>

namespace tolvane {

// What the running system says of itself: its name and version for people, from the
// distribution's os-release file, and the kernel's release where a number is needed.
namespace OperatingSystem {

// The files that describe the distribution, the first readable one counting.
inline constexpr const char* osReleaseFile = "/etc/os-release";
inline constexpr const char* fallbackOSReleaseFile = "/usr/lib/os-release";

// The name and version from an os-release file: PRETTY_NAME, else NAME followed by VERSION_ID,
// else NAME, else "Linux" (also for a file that cannot be read). Control characters are dropped.
std::string displayName(const std::filesystem::path& osRelease);
// The running system's (the first of the two files above that holds a name).
std::string displayName();

// The kernel release's leading numbers as "major.minor.patch" ("6.1.0-18-amd64" → "6.1.0",
// "6.5" → "6.5.0"); "0.0.0" for a release that does not start with a number.
std::string versionNumbers(const std::string& kernelRelease);
// The running kernel's release, as uname reports it.
std::string kernelRelease();

}  // namespace OperatingSystem
}  // namespace tolvane

#pragma once

#include <optional>
#include <string>

namespace tolvane {

class Workspace;

// The links the popup opens in the application.
namespace OptionsLinks {

inline constexpr const char* scheme = "tolvane";
inline constexpr const char* settingsURL = "tolvane://settings";

// "tolvane://settings?download=<code>" when `code` is one of the languages the application lists
// as translatable into `base`; none otherwise, so a code from a message never shapes the link and
// a language that cannot be translated is never offered as a download.
std::optional<std::string> downloadURL(const std::string& code, const std::string& base);

// Opens the application's settings: through the desktop's handler of the link, else by starting
// the application of this bundle with the link.
bool openSettings(Workspace& workspace);
// Opens the application's settings at the download of `downloadCode`. False when the code is not
// translatable into `base` (nothing is opened) or the desktop could not open the link.
bool openSettings(Workspace& workspace, const std::string& downloadCode, const std::string& base);

}  // namespace OptionsLinks

}  // namespace tolvane

#pragma once

#include <optional>
#include <string>

namespace tolvane {

class Workspace;

// The links the popup opens in the application.
namespace OptionsLinks {

inline constexpr const char* settingsURL = "tolvane://settings";

// "tolvane://settings?download=<code>" when `code` is one of the translatable language codes as
// the application lists them; none otherwise, so a code from a message never shapes the link.
std::optional<std::string> downloadURL(const std::string& code);

// Opens the application's settings, at the download of `code` when one is given. False when the
// code is not a translatable one (nothing is opened) or the desktop could not open the link.
bool openSettings(Workspace& workspace, const std::optional<std::string>& downloadCode = {});

}  // namespace OptionsLinks

}  // namespace tolvane

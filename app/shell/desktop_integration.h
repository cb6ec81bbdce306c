#pragma once

#include <filesystem>
#include <optional>

#include "platform/appkit/url_scheme_registration.h"

namespace tolvane {

// The application's entry for the desktop: launcher menus and the handler of "tolvane:" links.
namespace DesktopIntegration {

inline constexpr const char* desktopFileName = "tolvane.desktop";

// The registration for a program at `executable` (the entry starts it with the link, "%u"); none
// when the path cannot be written into an Exec key.
std::optional<UrlSchemeRegistration> registration(const std::filesystem::path& executable);

}  // namespace DesktopIntegration
}  // namespace tolvane

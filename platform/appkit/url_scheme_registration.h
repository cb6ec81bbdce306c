#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tolvane {

class Workspace;

// Makes the desktop hand links of the application's scheme to it: a desktop entry in the user's
// applications folder (written only when no applications folder holds one of that name) and, when
// the user has no handler chosen for the scheme, `xdg-mime default <entry>
// x-scheme-handler/<scheme>`.
struct UrlSchemeRegistration {
    std::string desktopFileName;  // "tolvane.desktop"
    std::string scheme;           // "tolvane"
    // The entry's keys, written as they are (Exec already quoted).
    std::vector<std::pair<std::string, std::string>> entryKeys;

    enum class Outcome { alreadyRegistered, registered, failed };
    Outcome ensureRegistered(Workspace& workspace) const;

    // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS (default
    // /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> applicationFolders();
    // Whether $XDG_CONFIG_HOME/mimeapps.list names a default handler for the scheme.
    bool hasDefaultHandler() const;
};

}  // namespace tolvane

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

class Workspace;

// The registration state of an application as a login item. `requiresApproval` exists for callers
// that handle it; autostart entries need no approval, so this layer never reports it.
enum class AppServiceStatus { notRegistered, enabled, requiresApproval, notFound };

// The main application's login item: an XDG autostart entry ($XDG_CONFIG_HOME/autostart/<name>)
// whose Exec starts the application with the login mark, so the start-up can tell a launch at
// login from any other. Enabled while the entry exists and is not hidden or switched off.
class LoginItemService {
  public:
    struct Configuration {
        std::filesystem::path autostartFolder;
        std::string entryName;  // "tolvane.desktop"
        std::string displayName;
        std::filesystem::path executable;
        std::string iconName;
    };

    // The argument that the autostart entry adds; the start-up reads it.
    static constexpr const char* loginLaunchArgument = "--launched-at-login";

    // The running application: the autostart folder of the user, the program of the bundle.
    static Configuration mainApp();

    explicit LoginItemService(Configuration configuration);

    AppServiceStatus status() const;
    // Each returns none on success, else the error's description; on failure the entry is as it
    // was.
    std::optional<std::string> registerItem();
    std::optional<std::string> unregisterItem();

    std::filesystem::path entryPath() const;
    // The entry's text for this configuration; none when the program path cannot be written into an
    // Exec key.
    std::optional<std::string> entryText() const;

    // Whether a launch's arguments carry the login mark.
    static bool isLoginLaunch(const std::vector<std::string>& arguments);

    // Opens the desktop's startup-applications settings where one is installed
    // (gnome-session-properties), else the autostart folder in the file manager.
    bool openSystemSettingsLoginItems(Workspace& workspace) const;

  private:
    Configuration configuration_;
};

}  // namespace tolvane

/*
 * Starts the program at login through a desktop entry in the user's autostart folder. Registering
 * writes the entry, unregistering removes it, and status reads it from disk each time, so a change
 * made by another tool shows at the next call. The entry passes loginLaunchArgument, which
 * isLoginLaunch later looks for to recognise such a start. Registering and unregistering return an
 * error text, or nothing on success.
 */
#include "platform/servicemanagement/login_item_service.h"

#include <unistd.h>

#include "platform/appkit/desktop_entry.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/bundle.h"

namespace tolvane {

namespace {

bool isTrue(const std::map<std::string, std::string>& keys, const std::string& key) {
    auto it = keys.find(key);
    return it != keys.end() && it->second == "true";
}

// Not the opposite of isTrue: a key that is absent is neither, so an entry without
// X-GNOME-Autostart-enabled still counts as enabled.
bool isFalse(const std::map<std::string, std::string>& keys, const std::string& key) {
    auto it = keys.find(key);
    return it != keys.end() && it->second == "false";
}

}  // namespace

LoginItemService::Configuration LoginItemService::mainApp() {
    const Bundle& bundle = Bundle::application();
    return Configuration{
        UserPaths::configHome() / "autostart", "tolvane.desktop", "Tolvane",
        bundle.bundlePath() / "Tolvane",       "tolvane",
    };
}

LoginItemService::LoginItemService(Configuration configuration)
    : configuration_(std::move(configuration)) {}

std::filesystem::path LoginItemService::entryPath() const {
    return configuration_.autostartFolder / configuration_.entryName;
}

std::optional<std::string> LoginItemService::entryText() const {
    auto exec = DesktopEntry::execLine(configuration_.executable.string(), {loginLaunchArgument});
    if (!exec) return std::nullopt;
    // Exec goes through two encodings: execLine forms the command line, then escapeValue encodes
    // that line as a desktop entry value.
    return DesktopEntry::render({
        {"Type", "Application"},
        {"Name", DesktopEntry::escapeValue(configuration_.displayName)},
        {"Exec", DesktopEntry::escapeValue(*exec)},
        {"Icon", DesktopEntry::escapeValue(configuration_.iconName)},
        {"Terminal", "false"},
        {"NoDisplay", "true"},
        {"X-GNOME-Autostart-enabled", "true"},
    });
}

AppServiceStatus LoginItemService::status() const {
    // Checked before the entry, so a leftover entry for a program that is gone reports notFound,
    // not enabled.
    if (access(configuration_.executable.c_str(), X_OK) != 0) return AppServiceStatus::notFound;
    auto text = readWholeFile(entryPath());
    if (!text) return AppServiceStatus::notRegistered;
    const auto keys = DesktopEntry::parse(*text);
    if (keys.empty() || isTrue(keys, "Hidden") || isFalse(keys, "X-GNOME-Autostart-enabled")) {
        return AppServiceStatus::notRegistered;
    }
    return AppServiceStatus::enabled;
}

std::optional<std::string> LoginItemService::registerItem() {
    // Refuses before anything is written, so no entry is created for a program that cannot be run.
    if (access(configuration_.executable.c_str(), X_OK) != 0) {
        return "The application's program was not found at " + configuration_.executable.string();
    }
    auto text = entryText();
    if (!text)
        return std::string("The application's path cannot be written into an autostart entry");
    std::error_code error;
    std::filesystem::create_directories(configuration_.autostartFolder, error);
    if (error)
        return "Cannot create " + configuration_.autostartFolder.string() + ": " + error.message();
    if (!writeFileAtomically(entryPath(), *text)) {
        return "Cannot write " + entryPath().string();
    }
    return std::nullopt;
}

std::optional<std::string> LoginItemService::unregisterItem() {
    std::error_code error;
    // Removing a file that does not exist is no error for std::filesystem::remove, so
    // unregistering twice succeeds.
    std::filesystem::remove(entryPath(), error);
    if (error) return "Cannot remove " + entryPath().string() + ": " + error.message();
    return std::nullopt;
}

bool LoginItemService::isLoginLaunch(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (argument == loginLaunchArgument) return true;
    }
    return false;
}

bool LoginItemService::openSystemSettingsLoginItems(Workspace& workspace) const {
    if (workspace.canLaunch("gnome-session-properties")) {
        return workspace.launch("gnome-session-properties", {});
    }
    std::error_code error;
    // The folder may not exist before the first registration. A failure to create it is not
    // reported here; the result is that of openFile.
    std::filesystem::create_directories(configuration_.autostartFolder, error);
    return workspace.openFile(configuration_.autostartFolder);
}

}  // namespace tolvane

/*
 * Makes a program known to the desktop as the handler of a URL scheme in two steps: an entry file
 * in an applications folder, then a default chosen through xdg-mime. A step already done is
 * skipped, so a handler the user has chosen stays.
 */
#include "platform/appkit/url_scheme_registration.h"

#include <sstream>

#include "platform/appkit/desktop_entry.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/bundle.h"

namespace tolvane {

// The user's folder comes first, then the system ones in their order. Empty and relative parts are
// dropped: "/a::b:/c" adds only /a/applications and /c/applications.
std::vector<std::filesystem::path> UrlSchemeRegistration::applicationFolders() {
    std::vector<std::filesystem::path> folders{UserPaths::dataHome() / "applications"};
    std::string dirs = ProcessInfo::environment("XDG_DATA_DIRS").value_or("");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::istringstream parts(dirs);
    std::string part;
    while (std::getline(parts, part, ':')) {
        if (!part.empty() && part.front() == '/')
            folders.push_back(std::filesystem::path(part) / "applications");
    }
    return folders;
}

// Counts a handler only under [Default Applications] and only with something after the equals
// sign; which program it names does not matter.
bool UrlSchemeRegistration::hasDefaultHandler() const {
    auto text = readWholeFile(UserPaths::configHome() / "mimeapps.list");
    if (!text) return false;
    const std::string wanted = "x-scheme-handler/" + scheme + "=";
    std::istringstream lines(*text);
    std::string line;
    bool inDefaults = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            inDefaults = line.rfind("[Default Applications]", 0) == 0;
            continue;
        }
        if (inDefaults && line.rfind(wanted, 0) == 0 && line.size() > wanted.size()) return true;
    }
    return false;
}

UrlSchemeRegistration::Outcome UrlSchemeRegistration::ensureRegistered(Workspace& workspace) const {
    bool present = false;
    std::error_code error;
    for (const auto& folder : applicationFolders()) {
        // With the error code, a folder that cannot be read counts as lacking the entry instead of
        // throwing.
        if (std::filesystem::exists(folder / desktopFileName, error)) {
            present = true;
            break;
        }
    }
    bool wrote = false;
    if (!present) {
        const auto folder = UserPaths::dataHome() / "applications";
        std::filesystem::create_directories(folder, error);
        if (!writeFileAtomically(folder / desktopFileName, DesktopEntry::render(entryKeys))) {
            return Outcome::failed;
        }
        wrote = true;
    }
    // The entry comes before this step because xdg-mime is given its file name.
    if (hasDefaultHandler()) return wrote ? Outcome::registered : Outcome::alreadyRegistered;
    if (!workspace.canLaunch("xdg-mime"))
        return wrote ? Outcome::registered : Outcome::alreadyRegistered;
    if (!workspace.launch("xdg-mime", {"default", desktopFileName, "x-scheme-handler/" + scheme})) {
        return Outcome::failed;
    }
    return Outcome::registered;
}

}  // namespace tolvane

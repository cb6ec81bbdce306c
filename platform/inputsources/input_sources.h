#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// One enabled input source and the languages it is for.
struct InputSource {
    enum class Category { keyboardLayout, inputMethod };

    std::string identifier;  // "us", "ru+phonetic"; input methods as "ibus:anthy"
    Category category = Category::keyboardLayout;
    // Language codes, two-letter where one exists ("ru", "en"); empty when none is known (input
    // methods, layouts the registry does not name).
    std::vector<std::string> languages;
};

// The input sources the user has switched on, from the desktop's own settings: GNOME's input
// sources (GSettings), else KDE's kxkbrc, else the system keyboard configuration; KDE is asked
// first when the desktop is KDE. Each keyboard layout gets its languages from the XKB registry.
// Any failure gives no sources, never an error.
namespace InputSources {

struct Configuration {
    bool readGSettings = true;
    std::optional<std::filesystem::path> kxkbrc;  // default: $XDG_CONFIG_HOME/kxkbrc
    std::filesystem::path systemKeyboard = "/etc/default/keyboard";
    std::filesystem::path registry = "/usr/share/X11/xkb/rules/evdev.xml";
    std::optional<std::string> desktop;  // default: $XDG_CURRENT_DESKTOP
};

std::vector<InputSource> enabled(const Configuration& configuration = {});

}  // namespace InputSources
}  // namespace tolvane

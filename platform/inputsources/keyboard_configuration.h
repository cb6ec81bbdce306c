#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// One enabled source as a desktop's settings list it.
struct ConfiguredSource {
    enum class Kind { keyboardLayout, inputMethod };
    Kind kind = Kind::keyboardLayout;
    std::string layout;   // XKB layout ("ru"), or the input method's name ("anthy")
    std::string variant;  // XKB variant ("phonetic"), may be empty
    std::string engine;   // the input-method framework ("ibus"); empty for layouts
};

// Readers of the places where desktops keep the enabled keyboard layouts. Each gives none when
// its place is absent, unreadable or lists nothing, and never runs anything it reads.
namespace KeyboardConfiguration {

// GNOME: GSettings `org.gnome.desktop.input-sources` `sources`, when the schema is installed.
std::optional<std::vector<ConfiguredSource>> gnomeSources();
// The same from a GVariant text of type a(ss) ("[('xkb', 'us'), ('ibus', 'anthy')]").
std::optional<std::vector<ConfiguredSource>> gnomeSourcesFromText(const std::string& text);

// KDE: the [Layout] group of kxkbrc (LayoutList, VariantList; nothing when Use=false).
std::optional<std::vector<ConfiguredSource>> kdeSources(const std::filesystem::path& kxkbrc);
// $XDG_CONFIG_HOME/kxkbrc (~/.config/kxkbrc).
std::filesystem::path defaultKxkbrcPath();

// The system keyboard configuration: XKBLAYOUT and XKBVARIANT of /etc/default/keyboard.
std::optional<std::vector<ConfiguredSource>> systemSources(const std::filesystem::path& keyboard);

// Parallel comma lists of layouts and variants ("us,ru" and ",phonetic").
std::vector<ConfiguredSource> layoutsFromLists(const std::string& layouts,
                                               const std::string& variants);

}  // namespace KeyboardConfiguration
}  // namespace tolvane

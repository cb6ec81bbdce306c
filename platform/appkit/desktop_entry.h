#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

// Desktop entry files (the freedesktop.org format of .desktop files): what the launcher menus,
// link handlers and autostart read.
namespace DesktopEntry {

// One argument as the Exec key wants it: quoted and escaped when it holds a reserved character,
// "%" doubled. None for text that an Exec key cannot carry (line breaks, other control characters).
std::optional<std::string> quoteArgument(const std::string& argument);
// The Exec value for a program and its arguments, with an optional field code ("%u") at the end.
std::optional<std::string> execLine(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& fieldCode = "");
// A value of the string type: backslash, line breaks and tabs escaped.
std::string escapeValue(const std::string& value);

// The "[Desktop Entry]" group with its keys in order.
std::string render(const std::vector<std::pair<std::string, std::string>>& keys);
// The keys of the "[Desktop Entry]" group (escapes undone); empty when there is none.
std::map<std::string, std::string> parse(const std::string& text);

}  // namespace DesktopEntry
}  // namespace tolvane

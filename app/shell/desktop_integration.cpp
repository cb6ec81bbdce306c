/*
 * Assembles the desktop entry that names this program as the handler for its link scheme.
 */
#include "app/shell/desktop_integration.h"

#include "app/shell/deep_link.h"
#include "platform/appkit/desktop_entry.h"

namespace tolvane::DesktopIntegration {

std::optional<UrlSchemeRegistration> registration(const std::filesystem::path& executable) {
    const auto exec = DesktopEntry::execLine(executable.string(), {}, "%u");
    if (!exec) return std::nullopt;
    UrlSchemeRegistration registration;
    registration.desktopFileName = desktopFileName;
    registration.scheme = DeepLink::scheme;
    // Exec passes through two layers: execLine() quotes the command line, and escapeValue() then
    // escapes the result as a string value of the entry. Readers undo them in the reverse order,
    // so neither can be left out or swapped. MimeType is a list, so its one item,
    // x-scheme-handler/tolvane, ends with a semicolon.
    registration.entryKeys = {
        {"Type", "Application"},
        {"Name", "Tolvane"},
        {"Comment", "Translate e-mail on this computer"},
        {"Exec", DesktopEntry::escapeValue(*exec)},
        {"Icon", "tolvane"},
        {"Terminal", "false"},
        {"Categories", "Office;Email;"},
        {"MimeType", "x-scheme-handler/" + std::string(DeepLink::scheme) + ";"},
        {"StartupWMClass", "Tolvane"},
    };
    return registration;
}

}  // namespace tolvane::DesktopIntegration

#pragma once

#include <optional>
#include <string>

namespace tolvane {

class Application;
class TolvaneWindowStore;
class TranslationSettingsStore;

// The application's links, opened by the extension's options popup: "tolvane://settings" shows the
// settings window, "tolvane://settings?download=<code>" also asks it to download a language pack.
namespace DeepLink {

inline constexpr const char* scheme = "tolvane";
inline constexpr const char* settingsHost = "settings";
inline constexpr const char* downloadItem = "download";

// What one URL asks for: nothing (another scheme or host), or the settings window with an
// optional download request (the value as written, when it names a language that can be
// translated).
struct Route {
    bool showsSettings = false;
    std::optional<std::string> download;
    bool operator==(const Route&) const = default;
};

Route parse(const std::string& url);

// Carries out one link: the log line; for a settings link the main window in front, the other
// windows closed, the store reloaded and, last, the download request.
void route(const std::string& url, Application& application, TolvaneWindowStore& windowStore,
           TranslationSettingsStore& translationStore);

}  // namespace DeepLink
}  // namespace tolvane

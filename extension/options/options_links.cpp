#include "extension/options/options_links.h"

#include <algorithm>

#include "platform/appkit/workspace.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace OptionsLinks {

std::optional<std::string> downloadURL(const std::string& code) {
    const auto codes = TranslationSettings::translatableLanguages();
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) return std::nullopt;
    return std::string(settingsURL) + "?download=" + code;
}

bool openSettings(Workspace& workspace, const std::optional<std::string>& downloadCode) {
    if (!downloadCode) return workspace.openURL(settingsURL);
    auto url = downloadURL(*downloadCode);
    return url && workspace.openURL(*url);
}

}  // namespace OptionsLinks
}  // namespace tolvane

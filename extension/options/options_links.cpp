#include "extension/options/options_links.h"

#include <algorithm>

#include "platform/appkit/workspace.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace OptionsLinks {

std::optional<std::string> downloadURL(const std::string& code, const std::string& base) {
    const auto codes = TranslationSettings::translatableLanguages(base);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) return std::nullopt;
    return std::string(settingsURL) + "?download=" + code;
}

bool openSettings(Workspace& workspace) {
    return workspace.openURL(settingsURL);
}

bool openSettings(Workspace& workspace, const std::string& downloadCode, const std::string& base) {
    auto url = downloadURL(downloadCode, base);
    return url && workspace.openURL(*url);
}

}  // namespace OptionsLinks
}  // namespace tolvane

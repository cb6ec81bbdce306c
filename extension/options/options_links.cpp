#include "extension/options/options_links.h"

#include <algorithm>

#include "platform/appkit/workspace.h"
#include "platform/foundation/bundle.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace OptionsLinks {
namespace {

// Where the desktop knows no program for the application's links (a build tree, an install the
// desktop has not registered), the application of this plug-in's own bundle is started with the
// link, as the desktop would start it; a running one takes the link over from it.
bool openInApplication(Workspace& workspace, const std::string& url) {
    if (!workspace.hasURLHandler(scheme)) {
        const auto& bundle = Bundle::application().bundlePath();
        const std::string program = (bundle / bundle.stem()).string();  // Tolvane.app/Tolvane
        if (workspace.canLaunch(program)) return workspace.launch(program, {url});
    }
    return workspace.openURL(url);
}

}  // namespace

std::optional<std::string> downloadURL(const std::string& code, const std::string& base) {
    const auto codes = TranslationSettings::translatableLanguages(base);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) return std::nullopt;
    return std::string(settingsURL) + "?download=" + code;
}

bool openSettings(Workspace& workspace) {
    return openInApplication(workspace, settingsURL);
}

bool openSettings(Workspace& workspace, const std::string& downloadCode, const std::string& base) {
    auto url = downloadURL(downloadCode, base);
    return url && openInApplication(workspace, *url);
}

}  // namespace OptionsLinks
}  // namespace tolvane

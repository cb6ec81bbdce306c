#include "extension/module_runtime.h"

#include "extension/host/reload_request.h"
#include "extension/options/options_services.h"
#include "extension/options/translation_options_view_controller.h"
#include "extension/results/translation_cache.h"
#include "platform/appkit/motion.h"
#include "platform/foundation/clock.h"

namespace tolvane::ModuleRuntime {

namespace {

// The module keeps its own copy of the screens' motion rules (it shares no symbols with its
// host), so whatever desktop the host follows, the popup's animations follow it only from here.
// Once, on the interface thread, as the first popup is made: a headless decode makes none.
void followTheDesktop() {
    static bool following = false;
    if (following) return;
    following = true;
    Motion::followDesktop(DesktopMotion::ofThisSession());
}

}  // namespace

ExtensionRuntime::OptionsViewFactory optionsPopup() {
    return [](const std::string& context,
              bool fromBannerButton) -> std::unique_ptr<mailkit::ExtensionViewController> {
        followTheDesktop();
        return makeTranslationOptionsViewController(
            context, fromBannerButton,
            OptionsServices::live(Clock::shared(), TranslationCache::shared(),
                                  [](const std::string& reason) {
                                      ReloadRequest::requestReload(reason, /*invalidate=*/true);
                                  }));
    };
}

}  // namespace tolvane::ModuleRuntime

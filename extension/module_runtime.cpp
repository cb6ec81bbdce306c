#include "extension/module_runtime.h"

#include "extension/host/reload_request.h"
#include "extension/options/options_services.h"
#include "extension/options/translation_options_view_controller.h"
#include "extension/results/translation_cache.h"
#include "platform/foundation/clock.h"

namespace tolvane::ModuleRuntime {

ExtensionRuntime::OptionsViewFactory optionsPopup() {
    return [](const std::string& context,
              bool fromBannerButton) -> std::unique_ptr<mailkit::ExtensionViewController> {
        return makeTranslationOptionsViewController(
            context, fromBannerButton,
            OptionsServices::live(Clock::shared(), TranslationCache::shared(),
                                  [](const std::string& reason) {
                                      ReloadRequest::requestReload(reason, /*invalidate=*/true);
                                  }));
    };
}

}  // namespace tolvane::ModuleRuntime

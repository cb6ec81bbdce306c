#include "extension/module_runtime.h"
#include "platform/translation/apertium_translation_service.h"

namespace tolvane::ModuleRuntime {

std::shared_ptr<const ExtensionRuntime> make() {
    // The engine behind the translation service, chosen here and nowhere below.
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());
    return ExtensionRuntime::makeProcess(optionsPopup());
}

}  // namespace tolvane::ModuleRuntime

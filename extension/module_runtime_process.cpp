#include "extension/module_runtime.h"

namespace tolvane::ModuleRuntime {

std::shared_ptr<const ExtensionRuntime> make() {
    return ExtensionRuntime::makeProcess(optionsPopup());
}

}  // namespace tolvane::ModuleRuntime

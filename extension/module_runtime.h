#pragma once

#include <memory>

#include "extension/host/extension_runtime.h"

namespace tolvane::ModuleRuntime {

// The runtime that the module's entry builds once per process. The shipped module makes the
// process's own (module_runtime_process.cpp); a test module links a definition of its own, so
// the shipped module holds no way to swap its engines.
std::shared_ptr<const ExtensionRuntime> make();

// The options popup of the message whose context record the mail client hands back, over the
// process's services.
ExtensionRuntime::OptionsViewFactory optionsPopup();

}  // namespace tolvane::ModuleRuntime

#pragma once

#include <functional>
#include <memory>

#include "extension/host/extension_runtime.h"
#include "platform/mailkit/extension.h"

namespace tolvane {

// The extension's principal object: it hands the mail client a new message-security handler on
// every request. The first one made in a process runs the process bootstrap (the process-start
// line, the settings change listener); later ones only take the process's runtime.
class MyMailExtension : public mailkit::Extension {
  public:
    // `makeRuntime` is called once per process, by the first principal object.
    explicit MyMailExtension(std::function<std::shared_ptr<const ExtensionRuntime>()> makeRuntime =
                                 [] { return ExtensionRuntime::makeProcess(); });

    std::shared_ptr<mailkit::MessageSecurityHandler> handlerForMessageSecurity() override;

    const std::shared_ptr<const ExtensionRuntime>& runtime() const { return runtime_; }

  private:
    std::shared_ptr<const ExtensionRuntime> runtime_;
};

}  // namespace tolvane

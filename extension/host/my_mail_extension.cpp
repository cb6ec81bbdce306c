#include "extension/host/my_mail_extension.h"

#include <mutex>

#include "extension/host/translating_security_handler.h"

namespace tolvane {

namespace {

std::shared_ptr<const ExtensionRuntime> bootstrap(
    const std::function<std::shared_ptr<const ExtensionRuntime>()>& makeRuntime) {
    // Never destroyed: background translations and status writes run on worker threads that the
    // process does not stop before it exits, and they reach the runtime (and the cache it holds)
    // until the very end.
    static std::once_flag once;
    static auto* const runtime = new std::shared_ptr<const ExtensionRuntime>();
    std::call_once(once, [&] {
        *runtime = makeRuntime();
        (*runtime)->trace->logProcessStart();
        (*runtime)->sharedState->startListening();
    });
    return *runtime;
}

}  // namespace

MyMailExtension::MyMailExtension(
    std::function<std::shared_ptr<const ExtensionRuntime>()> makeRuntime)
    : runtime_(bootstrap(makeRuntime)) {}

std::shared_ptr<mailkit::MessageSecurityHandler> MyMailExtension::handlerForMessageSecurity() {
    return std::make_shared<TranslatingSecurityHandler>(runtime_);
}

}  // namespace tolvane

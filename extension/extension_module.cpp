// The plug-in module that the mail client loads: the extension's entry points, and the MIME
// engine's C interface (lossless_mime.h), linked in whole and exported with C linkage. Nothing
// else is visible outside the module. The process's runtime comes from ModuleRuntime::make.
#include <atomic>
#include <memory>
#include <mutex>

#include "extension/host/my_mail_extension.h"
#include "extension/host/reload_request.h"
#include "extension/mime/lossless_mime.h"
#include "extension/module_runtime.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/main_queue_waker.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/process_end.h"
#include "platform/mailkit/extension_entry.h"
#include "shared/text_catalogue.h"

namespace {

// The host's manager is lent for as long as one of its principal objects lives, so the reload
// request over it is installed with the first and the manager taken back with the last: a call
// under way on another thread (a settings-file watch, a background run) finishes first, and one
// that comes later finds no host instead of a manager that is gone.
std::mutex liveLock;
int liveExtensions = 0;
std::shared_ptr<tolvane::ReloadRequest::Host> lentHost;

// The process's runtime, once made; it is never destroyed (see MyMailExtension).
std::atomic<const tolvane::ExtensionRuntime*> processRuntime{nullptr};

const tolvane::Logger& moduleLog() {
    static const auto* logger = new tolvane::Logger("app.tolvane.mac.extension", "Module");
    return *logger;
}

}  // namespace

extern "C" {

tolvane::mailkit::Extension* tolvane_mailkit_create_extension(
    tolvane::mailkit::ExtensionManager* manager) {
    try {
        static std::once_flag once;
        std::call_once(once, [] {
            tolvane::Bundle::setMainIsExtension(true);
            // The plug-in has its own copy of the foundation, so its own main queue: the host's
            // event loop drains it, on the host's user-interface thread.
            tolvane::MainQueueWaker::install();
            // Its own copy of the catalogue too: the texts come from the host's translators.
            tolvane::CatalogueTranslations::install();
            tolvane::TextCatalogue::setLookup(&tolvane::CatalogueTranslations::lookup);
        });
        auto extension = std::make_unique<tolvane::MyMailExtension>(tolvane::ModuleRuntime::make);
        processRuntime.store(extension->runtime().get());
        std::lock_guard lock(liveLock);
        if (liveExtensions++ == 0) {
            lentHost = std::make_shared<tolvane::ReloadRequest::Host>(manager);
            auto state = extension->runtime()->sharedState;
            tolvane::ReloadRequest::install(std::make_shared<const tolvane::ReloadRequest>(
                lentHost, [state] { state->invalidateAll(); }));
        }
        return extension.release();
    } catch (...) {
        return nullptr;
    }
}

void tolvane_mailkit_destroy_extension(tolvane::mailkit::Extension* extension) {
    if (!extension) return;
    {
        std::lock_guard lock(liveLock);
        if (--liveExtensions == 0 && lentHost) {
            // The host may destroy its manager once this returns.
            lentHost->takeBack([](size_t underWay) {
                moduleLog().notice("Waiting for %{public}lld calls into the mail client to finish",
                                   {static_cast<long long>(underWay)});
            });
            lentHost.reset();
            tolvane::ReloadRequest::install(nullptr);
        }
    }
    delete extension;
}

size_t tolvane_mailkit_end_all_work(double seconds) {
    // The module's own queues, engines and writes end with its host's, in real time.
    return tolvane::ProcessEnd::endWork(seconds, tolvane::Clock::makeReal());
}

size_t tolvane_mailkit_unsettled_work() {
    const tolvane::ExtensionRuntime* runtime = processRuntime.load();
    if (!runtime) return 0;
    return static_cast<size_t>(runtime->gate->unsettled() + runtime->background->unsettled());
}

}  // extern "C"

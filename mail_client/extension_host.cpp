/*
 * Opens a plug-in module, looks up its entry points and wraps the extension object it creates in a
 * host that destroys it. Everything that can fail happens in load, before a host exists, so a host
 * has both its extension and its destroy function from the start. Exceptions thrown while creating
 * the extension or asking for a handler stop here and become null results.
 */
#include "mail_client/extension_host.h"

#include <dlfcn.h>

#include <utility>

#include "platform/foundation/logger.h"
#include "platform/foundation/process_end.h"

namespace tolvane::mail_client {
namespace {

const Logger& hostLogger() {
    static const Logger instance("app.tolvane.mail", "ExtensionHost");
    return instance;
}

}  // namespace

std::unique_ptr<ExtensionHost> ExtensionHost::load(const QString& modulePath,
                                                   mailkit::ExtensionManager* manager,
                                                   QString* error) {
    // Failures leave through here, so the reason is logged even when the caller passes no error
    // string, as ExtensionController::activeHost does.
    auto fail = [&](const QString& reason) -> std::unique_ptr<ExtensionHost> {
        if (error) *error = reason;
        hostLogger().error("Extension not loaded: %{public}s", {reason.toStdString()});
        return nullptr;
    };
    // Local symbols: the module keeps its own copies of what it was linked with.
    void* module = dlopen(modulePath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // Reading dlerror clears it and it may return null, so it is called once and the result
        // kept for both the test and the text.
        const char* reason = dlerror();
        return fail(QStringLiteral("cannot open %1: %2")
                        .arg(modulePath, QString::fromLocal8Bit(reason ? reason : "unknown")));
    }
    auto create = reinterpret_cast<mailkit::CreateExtensionFunction>(
        dlsym(module, mailkit::kCreateExtensionSymbol));
    auto destroy = reinterpret_cast<mailkit::DestroyExtensionFunction>(
        dlsym(module, mailkit::kDestroyExtensionSymbol));
    // Both are required before create runs, so no extension is made that could not be destroyed.
    if (!create || !destroy) {
        return fail(QStringLiteral("%1 has no extension entry point").arg(modulePath));
    }
    mailkit::Extension* extension = nullptr;
    try {
        extension = create(manager);
    } catch (...) {
        extension = nullptr;
    }
    if (!extension) return fail(QStringLiteral("%1 declined to start").arg(modulePath));
    // The module has its own queues: they end with Mail's, within the same bound.
    if (auto endAllWork = reinterpret_cast<mailkit::EndAllWorkFunction>(
            dlsym(module, mailkit::kEndAllWorkSymbol))) {
        ProcessEnd::addWorkEnd(endAllWork);
    }
    // This entry point is optional: a null result is stored as it is, and unsettledWork() then
    // answers 0.
    auto unsettledWork = reinterpret_cast<mailkit::UnsettledWorkFunction>(
        dlsym(module, mailkit::kUnsettledWorkSymbol));
    hostLogger().notice("Extension loaded: %{public}s", {modulePath.toStdString()});
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<ExtensionHost>(
        new ExtensionHost(modulePath, extension, destroy, unsettledWork));
}

ExtensionHost::ExtensionHost(QString modulePath, mailkit::Extension* extension,
                             mailkit::DestroyExtensionFunction destroy,
                             mailkit::UnsettledWorkFunction unsettledWork)
    : modulePath_(std::move(modulePath)),
      extension_(extension),
      destroy_(destroy),
      unsettledWork_(unsettledWork) {}

size_t ExtensionHost::unsettledWork() const {
    return unsettledWork_ ? unsettledWork_() : 0;
}

ExtensionHost::~ExtensionHost() {
    // The module itself is never closed: see the class comment.
    destroy_(extension_);
}

// Nothing is cached between calls. A null result means either that the extension offered no
// handler or that it threw; only the second is logged.
std::shared_ptr<mailkit::MessageSecurityHandler> ExtensionHost::handler() const {
    try {
        return extension_->handlerForMessageSecurity();
    } catch (...) {
        hostLogger().error("The extension failed to make a message-security handler");
        return nullptr;
    }
}

}  // namespace tolvane::mail_client

/*
 * Joins the catalogue of installed plug-ins, the saved ticks and the hosts loaded so far, and
 * chooses the host that decodes messages. Both ticking and choosing go through hostFor, which
 * loads a module on first need and then returns the same host. These methods use the members
 * without a lock, so they belong on this object's thread; reloadVisibleMessages alone crosses
 * threads, by queueing runReload there.
 */
#include "mail_client/extension_controller.h"

#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "mail_client/extension_host.h"
#include "platform/foundation/logger.h"

namespace tolvane::mail_client {
namespace {

const Logger& logger() {
    static const Logger instance("app.tolvane.mail", "Extensions");
    return instance;
}

}  // namespace

ExtensionController::ExtensionController(QStringList applicationsDirectories,
                                         const QString& settingsFile, QObject* parent)
    : QObject(parent),
      applicationsDirectories_(std::move(applicationsDirectories)),
      settings_(settingsFile) {
    refreshCatalogue();
}

ExtensionController::~ExtensionController() {
    // The plug-ins give this manager back (their calls under way into it finish) while it is
    // still whole, before any of its members goes.
    loaded_.clear();
}

void ExtensionController::refreshCatalogue() {
    installed_ = ExtensionCatalogue::discover(applicationsDirectories_);
}

bool ExtensionController::isEnabled(const QString& identifier) const {
    return settings_.isEnabled(identifier);
}

bool ExtensionController::setEnabled(const QString& identifier, bool enabled, QString* error) {
    // Loading comes before saving, so a plug-in that cannot start is not recorded as ticked.
    // Unticking skips the lookup, so it also works for a plug-in that has left the catalogue.
    if (enabled) {
        const ExtensionBundle* bundle = nullptr;
        for (const auto& candidate : installed_) {
            if (candidate.identifier == identifier) bundle = &candidate;
        }
        if (!bundle) {
            if (error) *error = QStringLiteral("The extension is no longer installed.");
            return false;
        }
        if (!hostFor(*bundle, error)) return false;
    }
    if (!settings_.setEnabled(identifier, enabled)) {
        if (error) *error = QStringLiteral("The setting could not be saved.");
        return false;
    }
    logger().notice("Extension %{public}s switched %{public}s",
                    {identifier.toStdString(), enabled ? "on" : "off"});
    // Emitted after the save, so a slot that calls activeHost sees the new choice.
    emit enabledExtensionsChanged();
    return true;
}

std::shared_ptr<ExtensionHost> ExtensionController::activeHost() {
    for (const auto& bundle : installed_) {
        if (!settings_.isEnabled(bundle.identifier)) continue;
        // A ticked plug-in that fails to load is passed over: with A and B ticked and A failing, B
        // is used. No error text is asked for here, as load logs the reason itself.
        if (auto host = hostFor(bundle, nullptr)) return host;
    }
    return nullptr;
}

std::shared_ptr<ExtensionHost> ExtensionController::hostFor(const ExtensionBundle& bundle,
                                                            QString* error) {
    auto found = loaded_.find(bundle.modulePath);
    if (found != loaded_.end()) return found->second;
    std::shared_ptr<ExtensionHost> host = ExtensionHost::load(bundle.modulePath, this, error);
    // Failures are not kept, so a module that did not load is tried again on the next call.
    if (host) loaded_.emplace(bundle.modulePath, host);
    return host;
}

void ExtensionController::setReloadHandler(ReloadHandler handler) {
    reloadHandler_ = std::move(handler);
}

void ExtensionController::reloadVisibleMessages(ReloadCompletion completion) {
    // The extension may ask from any thread; the window lives on this object's thread.
    QPointer<ExtensionController> self(this);
    // Queued even when the caller is already on this thread, so the reload does not run inside the
    // extension's own call.
    const bool queued = QMetaObject::invokeMethod(
        this, [self, completion]() { self->runReload(completion); }, Qt::QueuedConnection);
    if (!queued && completion) {
        completion(mailkit::MailKitError{"The mail client is closing."});
    }
}

void ExtensionController::runReload(ReloadCompletion completion) {
    logger().info("Reload of visible messages requested");
    // Turns the handler's bool into the completion's optional error, where nullopt means success.
    // It captures only the completion, not this object, so the handler may keep it and call it
    // later.
    auto finished = [completion](bool reloaded) {
        if (!completion) return;
        if (reloaded) {
            completion(std::nullopt);
        } else {
            completion(mailkit::MailKitError{"The mail client closed its window."});
        }
    };
    if (!reloadHandler_) {
        // Nothing is on screen, so there is nothing to decode again.
        finished(true);
        return;
    }
    reloadHandler_(finished);
}

}  // namespace tolvane::mail_client

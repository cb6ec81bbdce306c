/*
 * Carries a reload reason from any thread to the mail client. The static entry point takes the
 * installed request from a mutex-guarded slot, and request() then invalidates, logs and borrows
 * the manager through the host.
 */
#include "extension/host/reload_request.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/logger.h"

namespace tolvane {

namespace {

// Never destroyed, so a late completion can still log while the process exits.
const Logger& reloadLog() {
    static const Logger* logger = new Logger("app.tolvane.mac.extension", "Reload");
    return *logger;
}

std::mutex& installedMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<const ReloadRequest>& installedSlot() {
    static auto* slot = new std::shared_ptr<const ReloadRequest>();
    return *slot;
}

}  // namespace

ReloadRequest::ReloadRequest(std::shared_ptr<Host> host, std::function<void()> invalidateAll)
    : host_(std::move(host)), invalidateAll_(std::move(invalidateAll)) {}

void ReloadRequest::request(const std::string& reason, bool invalidate) const {
    // Invalidation comes before the ask, so decodes the host starts in response don't read the old
    // snapshots.
    if (invalidate && invalidateAll_) invalidateAll_();
    reloadLog().notice("reloadVisibleMessages requested (%{public}s)", {reason});
    // The completion may come on any thread, after this object is gone: it uses only the
    // process's logger.
    const bool asked = host_ && host_->use([](mailkit::ExtensionManager& manager) {
        manager.reloadVisibleMessages([](std::optional<mailkit::MailKitError> error) {
            if (error)
                reloadLog().error("reloadVisibleMessages failed: %{public}s", {error->description});
        });
    });
    // Covers a null host as well as one already taken back; errors from the manager arrive in the
    // completion instead.
    if (!asked) {
        reloadLog().error("reloadVisibleMessages failed: %{public}s",
                          {std::string("no mail client to ask")});
    }
}

void ReloadRequest::install(std::shared_ptr<const ReloadRequest> request) {
    // Declared outside the locked block so the replaced request is released after unlocking; its
    // destructor may run captured code that needs this mutex.
    std::shared_ptr<const ReloadRequest> previous;
    {
        std::lock_guard lock(installedMutex());
        previous = std::exchange(installedSlot(), std::move(request));
    }
}

void ReloadRequest::requestReload(const std::string& reason, bool invalidate) {
    std::shared_ptr<const ReloadRequest> installed;
    {
        // Only the pointer is copied under the lock. The copy keeps the request alive if install()
        // replaces it meanwhile, and its callbacks run unlocked.
        std::lock_guard lock(installedMutex());
        installed = installedSlot();
    }
    if (installed) {
        installed->request(reason, invalidate);
        return;
    }
    ReloadRequest(nullptr, nullptr).request(reason, invalidate);
}

}  // namespace tolvane

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/lent.h"
#include "platform/mailkit/extension_manager.h"

namespace tolvane {

// The one way every part of the extension asks the mail client to decode its visible messages
// again (a choice saved in the options popup, a background translation done, a late decode
// result, settings changed without a notification). It gathers and throttles nothing: callers do.
//
// The plug-in's entry builds one ReloadRequest from the host's extension manager and the shared
// state's invalidation, and installs it for the process; everything else calls requestReload().
//
// The manager is lent by the host: every call into it goes through `Host`, which the plug-in's
// entry takes back before the host may destroy the manager. A request that comes later (from a
// settings-file watch, a background run, a notification, a popup) finds no host and is logged as
// failed.
class ReloadRequest {
  public:
    using Host = Lent<mailkit::ExtensionManager>;

    ReloadRequest(std::shared_ptr<Host> host, std::function<void()> invalidateAll);

    // Drops every shared snapshot first when `invalidate` is true, then asks the host. Returns at
    // once; a failure is logged when the host reports it. Callable from any thread.
    void request(const std::string& reason, bool invalidate = true) const;

    // The process's request, set once by the plug-in's entry (null removes it).
    static void install(std::shared_ptr<const ReloadRequest> request);
    // request() on the installed object. Without one there is no host to ask: the request is
    // logged as failed.
    static void requestReload(const std::string& reason, bool invalidate = true);

  private:
    std::shared_ptr<Host> host_;
    std::function<void()> invalidateAll_;
};

}  // namespace tolvane

#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tolvane::mailkit {

// Why the mail client could not do what the extension asked.
struct MailKitError {
    std::string description;
};

// The mail client's side of the extension API that the extension may call at any time. The host
// implements it and hands it to the extension when it creates the principal object; the
// extension never learns more about its host than this.
class ExtensionManager {
  public:
    // Called once the host has reloaded, or failed to; from any thread.
    using ReloadCompletion = std::function<void(std::optional<MailKitError>)>;

    virtual ~ExtensionManager() = default;

    // Asks the host to decode the messages it shows again. Returns at once; callable from any
    // thread.
    virtual void reloadVisibleMessages(ReloadCompletion completion) = 0;
};

}  // namespace tolvane::mailkit

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/dispatch.h"

namespace tolvane {

// System-wide named notifications. post() reaches every process of the same user that registered
// for the name, the poster included. Built on a per-name file under
// $XDG_RUNTIME_DIR/tolvane/notify/ (else $XDG_STATE_HOME/tolvane/notify/) watched with inotify.
namespace Notify {

using Token = uint64_t;

// Returns false when the notification could not be posted.
bool post(const std::string& name);
// Calls `handler` on `queue` after every post of `name`. Returns 0 when registration failed.
Token registerDispatch(const std::string& name, std::shared_ptr<DispatchQueue> queue,
                       std::function<void()> handler);
void cancel(Token token);

}  // namespace Notify
}  // namespace tolvane

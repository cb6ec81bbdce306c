#pragma once

#include <memory>

#include "platform/mailkit/message_security_handler.h"

namespace tolvane::mailkit {

// The extension's principal object. The mail client creates it once per process through the
// module's entry point (extension_entry.h) and asks it for a handler whenever it needs one.
class Extension {
  public:
    virtual ~Extension() = default;

    // A handler for message security. Extensions that offer none return null.
    virtual std::shared_ptr<MessageSecurityHandler> handlerForMessageSecurity() = 0;
};

}  // namespace tolvane::mailkit

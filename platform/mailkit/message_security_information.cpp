/*
 * Holds a message's signature and encryption results as given, without checking them against each
 * other, and supplies one shared value for messages that have none.
 */
#include "platform/mailkit/message_security_information.h"

#include <utility>

namespace tolvane::mailkit {

MessageSecurityInformation::MessageSecurityInformation(std::vector<MessageSigner> signers,
                                                       bool isEncrypted,
                                                       std::optional<MailKitError> signingError,
                                                       std::optional<MailKitError> encryptionError)
    : signers_(std::move(signers)),
      isEncrypted_(isEncrypted),
      signingError_(std::move(signingError)),
      encryptionError_(std::move(encryptionError)) {}

// The static is a plain pointer to a shared_ptr that is never deleted, so no destructor runs for
// it at exit. That shared_ptr keeps its own reference, so callers dropping their copies cannot
// free the object.
const std::shared_ptr<const MessageSecurityInformation>& MessageSecurityInformation::empty() {
    // A function-local static is initialised once, thread-safely, and never destroyed before the
    // decoded messages that share it.
    static const auto* instance = new std::shared_ptr<const MessageSecurityInformation>(
        std::make_shared<const MessageSecurityInformation>(std::vector<MessageSigner>{}, false,
                                                           std::nullopt, std::nullopt));
    return *instance;
}

}  // namespace tolvane::mailkit

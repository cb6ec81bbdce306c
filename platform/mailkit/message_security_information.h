#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/mailkit/mailkit_types.h"

namespace tolvane::mailkit {

// What the mail client shows about a decoded message's signatures and encryption. Immutable, so
// one instance may be shared by any number of decoded messages on any thread.
class MessageSecurityInformation {
  public:
    MessageSecurityInformation(std::vector<MessageSigner> signers, bool isEncrypted,
                               std::optional<MailKitError> signingError,
                               std::optional<MailKitError> encryptionError);

    // No signers, not encrypted, no errors: one instance per process, made on first use.
    static const std::shared_ptr<const MessageSecurityInformation>& empty();

    const std::vector<MessageSigner>& signers() const { return signers_; }
    bool isEncrypted() const { return isEncrypted_; }
    const std::optional<MailKitError>& signingError() const { return signingError_; }
    const std::optional<MailKitError>& encryptionError() const { return encryptionError_; }

  private:
    std::vector<MessageSigner> signers_;
    bool isEncrypted_;
    std::optional<MailKitError> signingError_;
    std::optional<MailKitError> encryptionError_;
};

}  // namespace tolvane::mailkit

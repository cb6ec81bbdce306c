#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/mailkit/extension_manager.h"

namespace tolvane::mailkit {

// Raw bytes as the mail client hands them over: a message, a context record.
using Data = std::vector<uint8_t>;

// One signer of a message, as the mail client lists them for the signers view.
struct MessageSigner {
    std::vector<std::string> emailAddresses;
    std::string label;
    Data context;
};

// An outgoing message that the user is composing.
struct Message {
    std::string subject;
    std::string fromAddress;
    std::vector<std::string> toAddresses;
    std::vector<std::string> ccAddresses;
    std::vector<std::string> bccAddresses;
    Data rawData;
};

// What the compose window knows about the message being written.
struct ComposeContext {
    enum class Action { newMessage, reply, replyAll, forward };

    std::string contextID;
    Action action = Action::newMessage;
    bool isEncrypted = false;
    bool shouldEncrypt = false;
    bool isSigned = false;
    bool shouldSign = false;
};

// Whether the extension can sign or encrypt an outgoing message.
struct OutgoingMessageEncodingStatus {
    bool canSign = false;
    bool canEncrypt = false;
    std::optional<MailKitError> securityError;
    std::vector<std::string> addressesFailingEncryption;
};

// An outgoing message after the extension signed or encrypted it.
struct EncodedOutgoingMessage {
    Data rawData;
    bool isSigned = false;
    bool isEncrypted = false;
};

// The extension's answer to an encode request; no message means the mail client sends the
// message as it was written.
struct MessageEncodingResult {
    std::optional<EncodedOutgoingMessage> encodedMessage;
    std::optional<MailKitError> signingError;
    std::optional<MailKitError> encryptionError;
};

}  // namespace tolvane::mailkit

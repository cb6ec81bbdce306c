#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/mailkit/decoded_message.h"
#include "platform/mailkit/extension_view_controller.h"
#include "platform/mailkit/mailkit_types.h"

namespace tolvane::mailkit {

// The one object through which the mail client reaches the extension for message security. The
// client asks the principal object for a handler whenever it needs one and may call any number of
// handlers at once. The calls are listed in the order of their slots.
class MessageSecurityHandler {
  public:
    using ViewControllerCompletion = std::function<void(std::unique_ptr<ExtensionViewController>)>;
    using EncodingStatusCompletion = std::function<void(OutgoingMessageEncodingStatus)>;
    using EncodingCompletion = std::function<void(MessageEncodingResult)>;

    virtual ~MessageSecurityHandler() = default;

    // The view for a message's signers. Called on the client's user-interface thread.
    virtual std::unique_ptr<ExtensionViewController> extensionViewControllerForMessageSigners(
        const std::vector<MessageSigner>& signers) = 0;

    // The view for a decoded message's context record (the extension's icon in the message
    // header). `context` is the record exactly as the decoded message carried it. Called on the
    // client's user-interface thread.
    virtual std::unique_ptr<ExtensionViewController> extensionViewControllerForMessageContext(
        const Data& context) = 0;

    // The banner's button was clicked. Returns at once; the completion may be called later and on
    // any thread, with the view to show in a popover (or null for none).
    virtual void primaryActionClickedForMessageContext(const Data& context,
                                                       ViewControllerCompletion completion) = 0;

    // Whether the extension can sign or encrypt an outgoing message. The completion may be called
    // on any thread.
    virtual void getEncodingStatusForMessage(const Message& message,
                                             const ComposeContext& composeContext,
                                             EncodingStatusCompletion completion) = 0;

    // Signs or encrypts an outgoing message. The completion may be called on any thread.
    virtual void encodeMessage(const Message& message, const ComposeContext& composeContext,
                               EncodingCompletion completion) = 0;

    // Decodes one incoming message from its raw bytes. Called on a worker thread of the client
    // (never its user-interface thread), which waits for the answer. Nothing means: show the
    // message as it arrived.
    virtual std::optional<DecodedMessage> decodedMessageForMessageData(const Data& data) = 0;
};

}  // namespace tolvane::mailkit

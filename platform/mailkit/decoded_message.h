#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/mailkit/mailkit_types.h"
#include "platform/mailkit/message_security_information.h"

namespace tolvane::mailkit {

// The mail client's own banner above a decoded message. The client draws the button only when
// `primaryActionTitle` is not empty, and a close control when the banner is dismissable.
struct DecodedMessageBanner {
    std::string title;
    std::string primaryActionTitle;
    bool dismissable = false;
};

// The extension's answer for one incoming message: the bytes the mail client shows instead of
// the ones it received, with their security information, the context record that the client hands
// back to the message-context view and the banner action unchanged, and an optional banner.
class DecodedMessage {
  public:
    DecodedMessage(Data rawData,
                   std::shared_ptr<const MessageSecurityInformation> securityInformation,
                   std::optional<Data> context, std::optional<DecodedMessageBanner> banner);

    const Data& rawData() const { return rawData_; }
    // Never null: a missing one is replaced by the shared empty instance.
    const std::shared_ptr<const MessageSecurityInformation>& securityInformation() const {
        return securityInformation_;
    }
    const std::optional<Data>& context() const { return context_; }
    const std::optional<DecodedMessageBanner>& banner() const { return banner_; }

  private:
    Data rawData_;
    std::shared_ptr<const MessageSecurityInformation> securityInformation_;
    std::optional<Data> context_;
    std::optional<DecodedMessageBanner> banner_;
};

}  // namespace tolvane::mailkit

/*
 * Moves a decoded message's parts into place and swaps null security information for the shared
 * empty instance, so that readers can dereference it without a check.
 */
#include "platform/mailkit/decoded_message.h"

#include <utility>

namespace tolvane::mailkit {

DecodedMessage::DecodedMessage(
    Data rawData, std::shared_ptr<const MessageSecurityInformation> securityInformation,
    std::optional<Data> context, std::optional<DecodedMessageBanner> banner)
    : rawData_(std::move(rawData)),
      securityInformation_(securityInformation ? std::move(securityInformation)
                                               : MessageSecurityInformation::empty()),
      context_(std::move(context)),
      banner_(std::move(banner)) {}

}  // namespace tolvane::mailkit

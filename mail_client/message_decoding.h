#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "platform/mailkit/decoded_message.h"
#include "platform/mailkit/message_security_handler.h"

namespace tolvane::mail_client {

class ExtensionHost;

// What the client shows for one message after asking the extension.
struct DecodeOutcome {
    bool answered = false;
    QByteArray shownBytes;  // the answer's bytes, or the message as it arrived
    std::optional<mailkit::Data> context;
    std::optional<mailkit::DecodedMessageBanner> banner;
};

namespace MessageDecoding {

// Asks `handler` on the calling thread. No handler, no answer or a failing extension all give
// the message as it arrived.
DecodeOutcome decode(const std::shared_ptr<mailkit::MessageSecurityHandler>& handler,
                     const QByteArray& bytes);

// Asks a handler of `host` on a worker thread at user-initiated priority (never the
// user-interface thread) and calls `done` on `receiver`'s thread, unless the receiver is gone by
// then. The host must live until `done` runs; a null host answers at once with no answer.
void decodeAsync(std::shared_ptr<ExtensionHost> host, QByteArray bytes, QObject* receiver,
                 std::function<void(DecodeOutcome)> done);

}  // namespace MessageDecoding
}  // namespace tolvane::mail_client

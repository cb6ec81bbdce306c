/*
 * Runs a message through the extension's handler and reduces the result, a failure included, to
 * one DecodeOutcome. The asynchronous path fetches the handler from the host inside the queued
 * job, decodes there, and posts the outcome to the receiver's event loop.
 */
#include "mail_client/message_decoding.h"

#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "mail_client/extension_host.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/logger.h"

namespace tolvane::mail_client::MessageDecoding {

DecodeOutcome decode(const std::shared_ptr<mailkit::MessageSecurityHandler>& handler,
                     const QByteArray& bytes) {
    DecodeOutcome outcome;
    // Set before the handler is asked, so each early return below already carries the original
    // bytes, with `answered` still false.
    outcome.shownBytes = bytes;
    if (!handler) return outcome;
    std::optional<mailkit::DecodedMessage> answer;
    try {
        answer = handler->decodedMessageForMessageData(
            mailkit::Data(bytes.constBegin(), bytes.constEnd()));
    } catch (...) {
        static const Logger logger("app.tolvane.mail", "Decode");
        logger.error("The extension failed while decoding a message; showing it as it arrived");
        return outcome;
    }
    if (!answer) return outcome;
    outcome.answered = true;
    const mailkit::Data& data = answer->rawData();
    // QByteArray copies the bytes here, so the outcome does not depend on `answer`, which ends
    // with this function.
    outcome.shownBytes =
        QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    outcome.context = answer->context();
    outcome.banner = answer->banner();
    return outcome;
}

void decodeAsync(std::shared_ptr<ExtensionHost> host, QByteArray bytes, QObject* receiver,
                 std::function<void(DecodeOutcome)> done) {
    QPointer<QObject> target(receiver);
    auto deliver = [target, done](DecodeOutcome outcome) {
        if (!target) return;
        // Queued for a null host too, so a caller on the receiver's thread gets `done` only after
        // decodeAsync() has returned, from the event loop.
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, outcome = std::move(outcome)]() {
                if (target) done(outcome);
            },
            Qt::QueuedConnection);
    };
    if (!host) {
        DecodeOutcome outcome;
        outcome.shownBytes = bytes;
        deliver(std::move(outcome));
        return;
    }
    DispatchQueue::global(QoS::userInitiated)
        ->async([host = std::move(host), bytes = std::move(bytes), deliver]() {
            deliver(decode(host->handler(), bytes));
        });
}

}  // namespace tolvane::mail_client::MessageDecoding

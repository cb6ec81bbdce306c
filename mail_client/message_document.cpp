/*
 * Chooses the page by body kind: HTML passes through unchanged, while plain text and the no-text
 * note share one styled wrapper.
 */
#include "mail_client/message_document.h"

#include <QCoreApplication>

namespace tolvane::mail_client {
namespace MessageDocument {

// Escaping keeps a closing pre tag inside the text from ending the block early.
QString fromPlainText(const QString& text) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
               "body { margin: 8px; font-family: sans-serif; font-size: 10pt; }"
               "pre { margin: 0; white-space: pre-wrap; overflow-wrap: anywhere;"
               " font-family: inherit; font-size: inherit; }"
               "</style></head><body><pre>") +
           text.toHtmlEscaped() + QStringLiteral("</pre></body></html>");
}

QString forMessage(const MailMessage& message) {
    switch (message.bodyKind) {
        case MailMessage::BodyKind::html:
            // An empty HTML body gives an empty string, not the note below, which is for `none`.
            return message.body;
        case MailMessage::BodyKind::plain:
            return fromPlainText(message.body);
        case MailMessage::BodyKind::none:
            break;
    }
    return fromPlainText(
        QCoreApplication::translate("MessageView", "This message has no text to show."));
}

}  // namespace MessageDocument
}  // namespace tolvane::mail_client

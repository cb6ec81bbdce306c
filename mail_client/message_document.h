#pragma once

#include <QByteArray>
#include <QString>

#include "mail_client/mail_message.h"

namespace tolvane::mail_client {

// The page the message view loads for a message's body: its HTML as it is, or its plain text
// escaped and wrapped as the lines allow (line breaks and runs of spaces kept).
namespace MessageDocument {

// The page for a plain-text body: nothing in the text can become markup.
QString fromPlainText(const QString& text);
// The page for what `message` shows: its HTML, its plain text, or a note that it has none.
QString forMessage(const MailMessage& message);

}  // namespace MessageDocument
}  // namespace tolvane::mail_client

#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "mail_client/mail_message.h"
#include "platform/foundation/cancellation.h"

namespace tolvane::mail_client {

// One message of a mailbox as its list shows it: the file and its header's fields.
struct MailboxEntry {
    QString path;
    MailMessage header;
    QDateTime modified;  // the file's last change: when a message whose date cannot be read came
};

// The entry of one message file; nothing when it cannot be read (Mailbox::readMessage).
std::optional<MailboxEntry> readMailboxEntry(const QString& file);

// Reading a whole mailbox without holding up the window: the files are listed, read and their
// headers parsed on a worker queue, and handed over in batches on the main thread (where
// `receiver` lives), the first one small so that the list shows something at once.
namespace MailboxReading {

// How many messages the first batch holds, and every later one at most.
inline constexpr int kFirstBatch = 50;
inline constexpr int kBatch = 500;

// Starts reading `folder`. `batch` gets the readable messages in the order of
// Mailbox::messageFiles, `done` is called once after the last batch. Neither is called once
// `receiver` is gone or the returned token is cancelled (also for batches already on their way).
CancellationToken read(const QString& folder, QObject* receiver,
                       std::function<void(QList<MailboxEntry>)> batch, std::function<void()> done);

}  // namespace MailboxReading
}  // namespace tolvane::mail_client

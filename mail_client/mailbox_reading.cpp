#include "mail_client/mailbox_reading.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "mail_client/mailbox.h"
#include "platform/foundation/dispatch.h"

namespace tolvane::mail_client {

std::optional<MailboxEntry> readMailboxEntry(const QString& file) {
    const std::optional<QByteArray> bytes = Mailbox::readMessage(file);
    if (!bytes) return std::nullopt;
    return MailboxEntry{file, MailMessage::parseHeader(*bytes), QFileInfo(file).lastModified()};
}

namespace MailboxReading {

CancellationToken read(const QString& folder, QObject* receiver,
                       std::function<void(QList<MailboxEntry>)> batch, std::function<void()> done) {
    CancellationToken token;
    QPointer<QObject> target(receiver);
    // One batch on its way at a time: the reading is faster than the list takes the messages in,
    // and batches piled up would be taken in one turn of the event loop, holding it up.
    auto taken = std::make_shared<DispatchSemaphore>(1);
    // On the main thread, and only while the reading is still wanted there. Posted through the
    // application, as the receiver may go while a batch is on its way.
    auto deliver = [target, token, taken](std::function<void()> work) {
        while (!token.isCancelled() && !taken->wait(1.0, &token)) {
        }
        if (token.isCancelled()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, token, taken, work = std::move(work)]() {
                if (target && !token.isCancelled()) work();
                taken->signal();
            },
            Qt::QueuedConnection);
    };
    DispatchQueue::global(QoS::userInitiated)
        ->async([folder, token, deliver, batch = std::move(batch), done = std::move(done)]() {
            QList<MailboxEntry> entries;
            int limit = kFirstBatch;
            for (const QString& file : Mailbox::messageFiles(folder)) {
                if (token.isCancelled()) return;
                std::optional<MailboxEntry> entry = readMailboxEntry(file);
                if (!entry) continue;
                entries.append(std::move(*entry));
                if (entries.size() >= limit) {
                    deliver([batch, entries = std::exchange(entries, {})] { batch(entries); });
                    limit = kBatch;
                }
            }
            if (!entries.isEmpty()) deliver([batch, entries] { batch(entries); });
            deliver(done);
        });
    return token;
}

}  // namespace MailboxReading
}  // namespace tolvane::mail_client

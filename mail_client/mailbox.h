#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvane::mail_client {

// A folder of messages: a Maildir (messages in cur/ and new/) or a plain folder of .eml files.
namespace Mailbox {

// Larger files are not read: no real message is this big, and the window must stay responsive.
inline constexpr qint64 kMaximumMessageBytes = 64 * 1024 * 1024;

// The message files of the folder, sorted by name; a folder with cur/ or new/ is a Maildir.
QStringList messageFiles(const QString& folder);

// Why `file` cannot be read as a message ("not a regular file", "larger than 64 MiB" or the
// system's reason); empty when it can. Only a regular file is ever opened, and never in a way that
// waits: a FIFO or a device would block or never end.
QString messageFileProblem(const QString& file);

// The bytes of one message file; nothing when it cannot be read, is not a regular file or is too
// large (`problem`, when given, says which). The size is checked before anything is read.
std::optional<QByteArray> readMessage(const QString& file, QString* problem = nullptr);

// Makes `folder` a Maildir holding the demonstration messages, unless it exists already (a
// mailbox the user has, even an empty one, is never written to). True when it was seeded.
bool seedWithSamples(const QString& folder);

}  // namespace Mailbox
}  // namespace tolvane::mail_client

#pragma once

#include <QStringList>
#include <QTextStream>

namespace tolvane::mail_client {

// `tolvane-mail decode [--plugin MODULE] [--applications DIR] [--out DIR] FILE|MAILBOX…`:
// decodes each message through the extension exactly as the window does (a handler per message,
// on a worker thread at user-initiated priority) and prints, per message, whether the extension
// answered and its banner; with --out, writes the bytes the window would show. The message under
// way is on screen: while the extension says it may still change its answer, a reload it asks
// for decodes the message again and that answer is printed too (the last is the one the window
// shows last). Without --plugin it uses the extension ticked in Settings. Needs a QApplication.
// Returns the exit status: 0, 1 when a message could not be read or written, 2 for a usage error
// or no extension.
int runHeadlessDecode(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace tolvane::mail_client

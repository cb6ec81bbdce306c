/*
 * Answers one line-based request per local connection. accept() checks the peer's user before
 * anything is read and starts a time limit, serve() waits for a full line and hands the command to
 * the delegate, and reply() sends the answer and closes. Everything tied to a connection hangs on
 * its socket, which deletes itself once disconnected.
 */
#include "mail_client/instance_server.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include "platform/appkit/local_listener.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/peer_credentials.h"

namespace tolvane::mail_client {
namespace {

// Counted from acceptance; arriving bytes do not restart it.
constexpr int kIdleMilliseconds = 5000;

const Logger& instanceLogger() {
    static const Logger instance("app.tolvane.mail", "Instance");
    return instance;
}

}  // namespace

InstanceServer::InstanceServer(Delegate delegate, uid_t owner, QObject* parent)
    : QObject(parent),
      delegate_(std::move(delegate)),
      owner_(owner),
      listener_(new LocalListener(LocalListener::kDefaultMaxConnections, this)) {
    connect(listener_, &LocalListener::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    // The listener is a child object and is destroyed only after delegate_, so it is closed while
    // the members still exist.
    listener_->close();
}

bool InstanceServer::listen(const QString& path, QString* error) {
    // A socket file left in place would make the new bind fail.
    QFile::remove(path);
    std::string reason;
    if (!listener_->listen(QFile::encodeName(path).toStdString(), &reason)) {
        if (error) *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

void InstanceServer::accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerCredentials::isAllowed(
            PeerCredentials::of(static_cast<int>(socket->socketDescriptor())), owner_)) {
        instanceLogger().error("Refused a control connection from another user");
        reply(socket, InstanceProtocol::encodeResult({false, "forbidden"}));
        return;
    }
    // As a child of the socket, the timer cannot fire after the socket is gone.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(kIdleMilliseconds);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
    // Bytes that came in before readyRead was connected may raise no further signal, so they are
    // served now.
    if (socket->bytesAvailable() > 0) serve(socket);
}

void InstanceServer::reply(QLocalSocket* socket, const std::string& line) {
    socket->write(line.data(), static_cast<qint64>(line.size()));
    socket->flush();
    // Qt holds the close back until pending bytes are written, so a partly flushed answer is not
    // cut off.
    socket->disconnectFromServer();
}

void InstanceServer::serve(QLocalSocket* socket) {
    // readyRead can fire again after the answer. The flag is set before the delegate runs, so even
    // an event loop in there cannot lead to a second answer.
    if (socket->property("answered").toBool()) return;
    if (!socket->canReadLine()) {
        // Without a newline the request is normally still arriving. Past the maximum it is
        // refused, which bounds what a client can make this process buffer.
        if (socket->bytesAvailable() > static_cast<qint64>(InstanceProtocol::kMaximumLineBytes)) {
            socket->setProperty("answered", true);
            reply(socket, InstanceProtocol::encodeResult({false, "request too long"}));
        }
        return;
    }
    socket->setProperty("answered", true);
    // The extra byte leaves room for the newline after a line of the maximum length; trimmed()
    // drops it.
    const QByteArray line = socket->readLine(InstanceProtocol::kMaximumLineBytes + 1);
    auto request = InstanceProtocol::parseRequest(line.trimmed().toStdString());
    if (!request) {
        reply(socket, InstanceProtocol::encodeResult({false, "bad request"}));
        return;
    }
    switch (request->command) {
        case InstanceProtocol::Command::info:
            reply(socket, InstanceProtocol::encodeInfo(delegate_.info()));
            return;
        case InstanceProtocol::Command::open: {
            QStringList files;
            for (const std::string& file : request->files) files << QString::fromStdString(file);
            reply(socket, InstanceProtocol::encodeResult(delegate_.open(files)));
            return;
        }
        case InstanceProtocol::Command::quit: {
            const bool accepted = delegate_.mayQuit();
            instanceLogger().notice("Quit requested over the control socket: %{public}s",
                                    {accepted ? "accepted" : "refused"});
            reply(socket, InstanceProtocol::encodeResult({accepted, accepted ? "" : "refused"}));
            // Emitted after the answer is handed to the socket, since a handler that ends the
            // program would otherwise leave the client without one.
            if (accepted) emit quitAccepted();
            return;
        }
    }
}

}  // namespace tolvane::mail_client

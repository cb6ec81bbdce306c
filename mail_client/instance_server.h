#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/mailclient/instance_protocol.h"

class QLocalSocket;

namespace tolvane {
class LocalListener;
}

namespace tolvane::mail_client {

// The running mail client's end of its control socket. Only connections from processes of
// `owner` are served (checked with SO_PEERCRED); the socket file is created owner-only in a
// private folder. One request per connection; a client that sends nothing for 5 s is dropped, and
// connections beyond the few served at once are closed (the socket keeps listening).
class InstanceServer : public QObject {
    Q_OBJECT
  public:
    struct Delegate {
        std::function<InstanceProtocol::Info()> info;
        // Checks that every file can be shown: an error answer when one cannot, and then none is
        // shown. Otherwise it shows them after the answer has gone out.
        std::function<InstanceProtocol::Result(const QStringList& files)> open;
        // Whether the instance agrees to quit; when it does, quitAccepted() follows the answer.
        std::function<bool()> mayQuit;
    };

    InstanceServer(Delegate delegate, uid_t owner, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `path`, replacing a socket file that a previous instance left behind (the caller
    // holds the instance lock, so no other instance listens there). False, with the reason, when
    // it cannot.
    bool listen(const QString& path, QString* error);

  signals:
    // A quit request was accepted and its answer sent.
    void quitAccepted();

  private:
    void accept(QLocalSocket* socket);
    void serve(QLocalSocket* socket);
    void reply(QLocalSocket* socket, const std::string& line);

    Delegate delegate_;
    uid_t owner_;
    LocalListener* listener_;
};

}  // namespace tolvane::mail_client

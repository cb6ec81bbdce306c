#pragma once

#include <sys/types.h>

#include <QObject>
#include <cstddef>
#include <filesystem>
#include <string>

class QLocalSocket;
class QSocketNotifier;

namespace tolvane {

// A listening local socket served on the Qt event loop that outlasts a flood of connections. At
// most `maxConnections` are open at once; each further one is closed as soon as it is taken.
// When the process has no descriptor left, the waiting connection is still taken off the queue
// (with a descriptor kept in reserve for that) and closed, so the socket goes on listening.
// (QLocalServer closes itself and removes its socket file on the first accept that fails.)
class LocalListener : public QObject {
    Q_OBJECT

  public:
    static constexpr size_t kDefaultMaxConnections = 32;

    explicit LocalListener(size_t maxConnections = kDefaultMaxConnections,
                           QObject* parent = nullptr);
    ~LocalListener() override;

    // Creates the socket file at `path`, owner-only (0600) from the start, and listens. A file
    // already there is not replaced: the caller removes a stale one first. False, with the
    // reason, when it cannot.
    bool listen(const std::filesystem::path& path, std::string* error = nullptr);
    bool isListening() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // Stops listening and removes the socket file, unless another listener's file has replaced
    // it meanwhile. Connections already made stay.
    void close();

    size_t openConnections() const { return open_; }

  signals:
    // A new connection, a child of the listener; it counts as open until it disconnects or is
    // deleted.
    void newConnection(QLocalSocket* socket);

  private:
    void acceptPending();
    // True when a waiting connection was taken and closed.
    bool refuseWithoutDescriptor();
    void pauseAccepting();

    size_t maxConnections_;
    size_t open_ = 0;
    int fd_ = -1;
    int reserve_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::filesystem::path path_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tolvane

#include "platform/appkit/local_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tolvane {

namespace {

constexpr int kBacklog = 64;
// While no connection can be taken at all, the socket is looked at again after this long instead
// of on every turn of the event loop.
constexpr int kPauseMilliseconds = 100;

int openReserve() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

LocalListener::LocalListener(size_t maxConnections, QObject* parent)
    : QObject(parent), maxConnections_(maxConnections) {}

LocalListener::~LocalListener() {
    close();
}

bool LocalListener::listen(const std::filesystem::path& path, std::string* error) {
    close();
    const auto fail = [error](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return fail("cannot listen at " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail("cannot make a socket");
    // Linux gives the socket file the mode of the socket, so it is owner-only from its creation,
    // without touching the process-wide umask.
    if (::fchmod(fd, 0600) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("cannot listen at " + text);
    }
    struct stat info {};
    if (::listen(fd, kBacklog) != 0 || ::lstat(text.c_str(), &info) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(text.c_str());
        errno = saved;
        return fail("cannot listen at " + text);
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    path_ = path;
    reserve_ = openReserve();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    return true;
}

void LocalListener::close() {
    if (fd_ < 0) return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
        ::unlink(path_.c_str());
    }
    if (reserve_ >= 0) ::close(reserve_);
    reserve_ = -1;
}

void LocalListener::acceptPending() {
    while (fd_ >= 0) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Linux reports a lack of descriptors before it looks for a waiting connection.
            if (errno == EMFILE || errno == ENFILE) {
                if (!refuseWithoutDescriptor()) return;
                continue;
            }
            pauseAccepting();
            return;
        }
        if (open_ >= maxConnections_) {
            ::close(connection);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(connection, QLocalSocket::ConnectedState,
                                         QIODevice::ReadWrite)) {
            ::close(connection);
            delete socket;
            continue;
        }
        ++open_;
        // Counted down once, at whichever comes first.
        auto counted = std::make_shared<bool>(true);
        const auto done = [this, counted] {
            if (!*counted) return;
            *counted = false;
            --open_;
        };
        connect(socket, &QLocalSocket::disconnected, this, done);
        connect(socket, &QObject::destroyed, this, done);
        emit newConnection(socket);
    }
}

// The process is out of descriptors: the one held in reserve makes room to take the waiting
// connection and close it, so that it does not wake the listener again and again.
bool LocalListener::refuseWithoutDescriptor() {
    if (reserve_ < 0) reserve_ = openReserve();
    if (reserve_ < 0) {
        pauseAccepting();
        return false;
    }
    ::close(reserve_);
    reserve_ = -1;
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    const bool taken = connection >= 0;
    if (taken) ::close(connection);
    reserve_ = openReserve();
    if (reserve_ < 0) {
        pauseAccepting();
        return false;
    }
    return taken;
}

void LocalListener::pauseAccepting() {
    if (!notifier_) return;
    notifier_->setEnabled(false);
    QTimer::singleShot(kPauseMilliseconds, this, [this] {
        if (notifier_) notifier_->setEnabled(true);
    });
}

}  // namespace tolvane

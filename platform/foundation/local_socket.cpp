#include "platform/foundation/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/peer_credentials.h"

namespace tolvane {

namespace {

std::chrono::microseconds timeLeft(LocalConnection::Deadline deadline) {
    return std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
}

// A blocking connect to a local socket waits for room in the server's queue only as long as the
// socket's send time-out allows; zero would mean for ever, so at least a microsecond is given.
bool limitWaitTo(int fd, LocalConnection::Deadline deadline) {
    const auto left = std::max(timeLeft(deadline), std::chrono::microseconds(1));
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
    limit.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) == 0;
}

}  // namespace

LocalConnection::LocalConnection(const std::filesystem::path& path, uid_t owner, Deadline deadline)
    : deadline_(deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    for (;;) {
        if (!limitWaitTo(fd_, deadline_)) return;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            break;
        }
        if (errno == EINTR && timeLeft(deadline_).count() > 0) continue;
        // A local socket's connect fails with EAGAIN when the queue stayed full until the
        // time-out: someone listens there, only too busy to take us.
        if (errno == EAGAIN || errno == EINTR) state_ = State::timedOut;
        return;
    }
    // From here every wait is a poll that ends at the deadline.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return;
    // Whoever listens there must be this user's own program.
    if (!PeerCredentials::isAllowed(PeerCredentials::of(fd_), owner)) {
        state_ = State::otherUser;
        return;
    }
    state_ = State::connected;
}

LocalConnection::~LocalConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool LocalConnection::waitFor(short events) const {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd_, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

bool LocalConnection::send(std::string_view bytes) {
    if (!connected()) return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(POLLOUT)) return false;
        const ssize_t written = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        sent += static_cast<size_t>(written);
    }
    return true;
}

std::optional<std::string> LocalConnection::receiveLine(size_t maxBytes) {
    if (!connected()) return std::nullopt;
    char buffer[4096];
    for (;;) {
        const auto end = received_.find('\n');
        if (end != std::string::npos) {
            if (end > maxBytes) return std::nullopt;
            std::string line = received_.substr(0, end);
            received_.erase(0, end + 1);
            return line;
        }
        if (received_.size() > maxBytes) return std::nullopt;
        if (!waitFor(POLLIN)) return std::nullopt;
        const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        if (got == 0) return std::nullopt;
        received_.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace tolvane

/*
 * The client end of the control socket: each command is encoded as a request, sent over a fresh
 * connection by exchange(), and its one-line answer parsed. One deadline covers connecting,
 * sending and receiving together. exchange() gives nullopt for every failure, and the commands
 * turn that into their own result, such as notRunning for quit().
 */
#include "mail_client/mail_client_connection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "mail_client/peer_credentials.h"
#include "platform/foundation/app_group_container.h"

namespace tolvane::mail_client {
namespace {

// Closes the socket on each of the many early returns in exchange(). Copying is deleted because
// two owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

using Deadline = std::chrono::steady_clock::time_point;

// Never negative, because poll() takes a negative timeout as waiting without end: 20 ms past the
// deadline gives 0, which still checks readiness once.
int remainingMilliseconds(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A signal restarts the wait with the time that is left, so signals cannot stretch the deadline.
// True can also mean an error or a hang-up, which the caller's next socket call reports.
bool waitFor(int fd, short events, Deadline deadline) {
    while (true) {
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, remainingMilliseconds(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::string MailClientConnection::defaultSocketPath() {
    const auto runtime = UserPaths::runtimeDir();
    // The empty path makes exchange() fail at once, so a missing runtime folder looks like no
    // running instance.
    if (!runtime || !runtime->is_absolute()) return {};
    return (*runtime / "tolvane-mail" / "instance.sock").string();
}

// For /opt/apps/Viewer.app this looks for /opt/apps/Mail.app/tolvane-mail. The path must not end
// in a slash, or parent_path() would drop only the slash and stay inside the bundle.
std::optional<std::filesystem::path> MailClientConnection::programBesideApplication(
    const std::filesystem::path& applicationBundle) {
    const std::filesystem::path program =
        applicationBundle.parent_path() / "Mail.app" / "tolvane-mail";
    if (access(program.c_str(), X_OK) != 0) return std::nullopt;
    return program;
}

MailClientConnection::MailClientConnection(std::string socketPath, double timeoutSeconds)
    : socketPath_(std::move(socketPath)), timeoutSeconds_(timeoutSeconds) {}

std::optional<std::string> MailClientConnection::exchange(const std::string& request) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero, which the copy below includes: with the 108
    // bytes Linux has here, 107 characters is the longest.
    if (socketPath_.empty() || socketPath_.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    const Deadline deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(timeoutSeconds_ * 1000));

    // Non-blocking, so that only waitFor() waits and no call can outlast the deadline.
    Descriptor socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socketFd.get() < 0) return std::nullopt;
    if (connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
        0) {
        if (errno != EINPROGRESS && errno != EAGAIN) return std::nullopt;
        if (!waitFor(socketFd.get(), POLLOUT, deadline)) return std::nullopt;
        // A failed connect also reports the socket as writable; SO_ERROR tells the two apart.
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(socketFd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            return std::nullopt;
        }
    }
    // Whoever listens there must be this user's own mail client.
    if (!PeerCredentials::isAllowed(PeerCredentials::of(socketFd.get()), getuid())) {
        return std::nullopt;
    }

    size_t sent = 0;
    // send() may take only part: after 100 of 300 bytes, the next turn offers the remaining 200
    // from offset 100.
    while (sent < request.size()) {
        if (!waitFor(socketFd.get(), POLLOUT, deadline)) return std::nullopt;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        ssize_t written =
            send(socketFd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        sent += static_cast<size_t>(written);
    }

    std::string answer;
    char buffer[4096];
    while (answer.find('\n') == std::string::npos) {
        // Checked before each read, so the buffer exceeds the maximum by at most one read of 4096
        // bytes.
        if (answer.size() > InstanceProtocol::kMaximumLineBytes) return std::nullopt;
        if (!waitFor(socketFd.get(), POLLIN, deadline)) return std::nullopt;
        ssize_t got = recv(socketFd.get(), buffer, sizeof(buffer), 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        // The peer closed before the newline; a partial answer is dropped rather than parsed.
        if (got == 0) return std::nullopt;
        answer.append(buffer, static_cast<size_t>(got));
    }
    return answer.substr(0, answer.find('\n'));
}

std::optional<InstanceProtocol::Info> MailClientConnection::info() const {
    auto answer = exchange(InstanceProtocol::encodeRequest({InstanceProtocol::Command::info, {}}));
    if (!answer) return std::nullopt;
    return InstanceProtocol::parseInfo(*answer);
}

// `refusal` is set only when a readable answer says no. It stays untouched when there was no
// answer, so the caller can tell the two failures apart.
bool MailClientConnection::open(const std::vector<std::string>& files, std::string* refusal) const {
    InstanceProtocol::Request request{InstanceProtocol::Command::open, {}};
    for (const std::string& file : files) {
        std::error_code error;
        // The running instance has its own working directory, so a relative name would mean
        // another file there: ../a.eml given in /home/u/mail is sent as /home/u/a.eml.
        auto absolute = std::filesystem::absolute(file, error);
        if (error) return false;
        request.files.push_back(absolute.lexically_normal().string());
    }
    auto answer = exchange(InstanceProtocol::encodeRequest(request));
    if (!answer) return false;
    auto result = InstanceProtocol::parseResult(*answer);
    if (result && !result->ok && refusal) *refusal = result->error;
    return result && result->ok;
}

MailClientConnection::QuitAnswer MailClientConnection::quit() const {
    auto answer = exchange(InstanceProtocol::encodeRequest({InstanceProtocol::Command::quit, {}}));
    if (!answer) return QuitAnswer::notRunning;
    auto result = InstanceProtocol::parseResult(*answer);
    // An answer that cannot be parsed counts as refused, since something did answer; only a failed
    // exchange counts as notRunning.
    return result && result->ok ? QuitAnswer::accepted : QuitAnswer::refused;
}

}  // namespace tolvane::mail_client

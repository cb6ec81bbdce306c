/*
 * Passes a reopen or links from a second start to the instance already running, or makes this
 * start the running one. claimSingleInstance takes a lock file beside the socket, tries send, and
 * has the server listen only when there is no instance at the path. On the server a connection
 * goes from accept, which checks the peer's user, to read, which gathers bytes until a blank line,
 * decodes them, answers and then runs the callback. encode and decode share one format, so a
 * change to either needs the other.
 */
#include "platform/appkit/instance_channel.h"

#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <chrono>

#include "platform/appkit/local_listener.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/instance_lock.h"
#include "platform/foundation/local_socket.h"
#include "platform/foundation/peer_credentials.h"

namespace tolvane {

namespace {

constexpr std::string_view kHeader = "tolvane-instance 1\n";
constexpr std::string_view kOpenPrefix = "open ";
constexpr int kServerReadTimeoutMs = 5000;
// The running instance answers "ok\n" or "refused\n".
constexpr size_t kMaxAnswerBytes = 64;

// Folds ASCII letters alone, so the result does not depend on the locale.
std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// With "demo" accepted, "DEMO:x" passes, while ":x", "1demo:x" and "demo" without a colon fail. An
// empty list of schemes accepts nothing.
bool acceptableURL(std::string_view url, const std::vector<std::string>& schemes) {
    if (url.empty() || url.size() > InstanceChannel::maxURLLength) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as signed chars they would be negative
    // and fail the first test.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(url[i], i == 0)) return false;
    }
    const std::string scheme = lowercased(url.substr(0, colon));
    for (const auto& accepted : schemes) {
        if (lowercased(accepted) == scheme) return true;
    }
    return false;
}

// The directory for the socket, 0700 and ours (its parents made as needed); none when it is not
// safe to use.
std::optional<std::filesystem::path> ownedFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (!PeerCredentials::preparePrivateFolder(folder.string(), geteuid(), nullptr)) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace

namespace InstanceChannel {

// Links are written as they are, so a link must hold no newline: it would end its "open" line
// early. A message with nothing in it is still valid: the header and a blank line, 20 bytes.
std::string encode(const InstanceMessage& message) {
    std::string bytes(kHeader);
    if (message.reopen) bytes += "reopen\n";
    for (const auto& url : message.urls) {
        bytes += kOpenPrefix;
        bytes += url;
        bytes += '\n';
    }
    bytes += '\n';
    return bytes;
}

std::optional<InstanceMessage> decode(std::string_view bytes,
                                      const std::vector<std::string>& acceptedSchemes) {
    // The total can bind before the count of links does: eight links of 8192 bytes take 8 * 8198 =
    // 65584 bytes with prefix and newline, over the 65536 allowed.
    if (bytes.size() > maxMessageBytes) return std::nullopt;
    if (bytes.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    bytes.remove_prefix(kHeader.size());
    InstanceMessage message;
    for (;;) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // no closing empty line
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        if (line.empty()) break;
        if (line == "reopen") {
            message.reopen = true;
        } else if (line.substr(0, kOpenPrefix.size()) == kOpenPrefix) {
            const std::string_view url = line.substr(kOpenPrefix.size());
            if (!acceptableURL(url, acceptedSchemes)) return std::nullopt;
            // A 33rd link spoils the whole message; the list is not cut to the first 32.
            if (message.urls.size() >= maxURLs) return std::nullopt;
            message.urls.emplace_back(url);
        } else {
            return std::nullopt;
        }
    }
    if (!bytes.empty()) return std::nullopt;
    return message;
}

std::optional<std::filesystem::path> socketPath(const std::string& identifier) {
    if (identifier.empty() || identifier.find('/') != std::string::npos ||
        identifier.front() == '.') {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> folder;
    if (auto runtime = UserPaths::runtimeDir()) folder = ownedFolder(*runtime / "tolvane");
    if (!folder) folder = ownedFolder(UserPaths::stateHome() / "tolvane" / "run");
    if (!folder) return std::nullopt;
    auto path = *folder / (identifier + ".socket");
    // Leaves room for the closing NUL: with Linux's 108-byte sun_path the longest path is 107
    // bytes. One too long under the runtime folder gives none, without a try at the state folder.
    if (path.string().size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

HandOff send(const std::filesystem::path& path, const InstanceMessage& message, int timeoutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    // The other end must be this user's own program.
    LocalConnection connection(path, geteuid(), deadline);
    switch (connection.state()) {
        case LocalConnection::State::connected:
            break;
        case LocalConnection::State::noListener:
            return HandOff::noInstance;
        // Not noInstance, because listen would then remove the socket file of an instance that is
        // merely slow.
        case LocalConnection::State::timedOut:
        case LocalConnection::State::otherUser:
            return HandOff::refused;
    }
    if (!connection.send(encode(message))) return HandOff::refused;
    return connection.receiveLine(kMaxAnswerBytes) == "ok" ? HandOff::delivered : HandOff::refused;
}

}  // namespace InstanceChannel

InstanceServer::InstanceServer(std::vector<std::string> acceptedSchemes,
                               std::function<void(const InstanceMessage&)> onMessage,
                               QObject* parent)
    : QObject(parent),
      schemes_(std::move(acceptedSchemes)),
      onMessage_(std::move(onMessage)),
      listener_(new LocalListener(LocalListener::kDefaultMaxConnections, this)) {
    connect(listener_, &LocalListener::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    close();
}

bool InstanceServer::listen(const std::filesystem::path& path, std::string* error) {
    // An empty message serves as the probe. Any outcome but noInstance leaves the socket file
    // alone; a stale file has to go first, since bind fails on an existing one.
    if (InstanceChannel::send(path, InstanceMessage{}, 1000) !=
        InstanceChannel::HandOff::noInstance) {
        if (error) *error = "another instance listens at " + path.string();
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return listener_->listen(path, error);
}

bool InstanceServer::isListening() const {
    return listener_->isListening();
}

std::filesystem::path InstanceServer::path() const {
    return listener_->path();
}

void InstanceServer::close() {
    listener_->close();
}

// The read timeout runs from here and arriving bytes do not extend it. The socket is the timer's
// context, so the timer lapses when the socket is deleted.
void InstanceServer::accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerCredentials::isAllowed(
            PeerCredentials::of(static_cast<int>(socket->socketDescriptor())), geteuid())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A client that stalls is dropped.
    QTimer::singleShot(kServerReadTimeoutMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // Bytes that came before readyRead was connected may raise no further signal, so they are read
    // now.
    if (socket->bytesAvailable() > 0) read(socket);
}

// A message may come in pieces, so the unfinished part is kept on the socket itself and goes away
// with it.
void InstanceServer::read(QLocalSocket* socket) {
    QByteArray buffer = socket->property("tolvane.buffer").toByteArray();
    buffer += socket->readAll();
    if (static_cast<size_t>(buffer.size()) > InstanceChannel::maxMessageBytes) {
        socket->write("refused\n");
        socket->disconnectFromServer();
        return;
    }
    // The last line's newline and the empty line's stand together. In an empty message they start
    // at index 18, so decode gets 18 + 2 = 20 bytes; whatever follows them is ignored.
    const int end = buffer.indexOf("\n\n");
    if (end < 0) {
        socket->setProperty("tolvane.buffer", buffer);
        return;
    }
    const std::string_view bytes(buffer.constData(), static_cast<size_t>(end) + 2);
    auto message = InstanceChannel::decode(bytes, schemes_);
    socket->write(message ? "ok\n" : "refused\n");
    socket->flush();
    socket->disconnectFromServer();
    socket->setProperty("tolvane.buffer", QByteArray());
    // Comes after the answer, so the callback's work does not hold up the sender.
    if (message && onMessage_) onMessage_(*message);
}

// The lock is held from the hand-over until the server listens. Without it two starts could both
// find no instance, and the later one could remove the socket file the earlier had just made.
SingleInstanceClaim claimSingleInstance(const std::filesystem::path& path,
                                        const InstanceMessage& messageForRunning,
                                        InstanceServer& server) {
    SingleInstanceClaim claim;
    InstanceLock lock;
    if (!lock.lock(path.string() + ".lock", &claim.error)) return claim;
    switch (InstanceChannel::send(path, messageForRunning, 3000)) {
        case InstanceChannel::HandOff::delivered:
            claim.role = SingleInstanceClaim::Role::handedOff;
            return claim;
        case InstanceChannel::HandOff::refused:
            claim.role = SingleInstanceClaim::Role::refused;
            claim.error = "the running instance refused the request";
            return claim;
        case InstanceChannel::HandOff::noInstance:
            break;
    }
    std::string error;
    if (!server.listen(path, &error)) {
        claim.error = error;
        return claim;
    }
    claim.role = SingleInstanceClaim::Role::primary;
    return claim;
}

}  // namespace tolvane

/*
 * Sends one request line to the mail client's local socket and turns the one-line answer into a
 * value. info(), open() and quit() each encode a request, pass it through exchange() and parse the
 * reply, so the time-out and size limit are applied in one place. An object holds just the socket
 * path and the time-out, so calls share no connection and need no order.
 */
#include "platform/mailclient/mail_client_connection.h"

#include <unistd.h>

#include <chrono>

#include "platform/foundation/local_socket.h"

namespace tolvane::mail_client {

std::optional<std::filesystem::path> MailClientConnection::programBesideApplication(
    const std::filesystem::path& applicationBundle) {
    // The bundle path must have no trailing slash: parent_path() of "/x/Tolvane.app/" is the
    // bundle itself, not "/x".
    const std::filesystem::path program =
        applicationBundle.parent_path() / "Mail.app" / "tolvane-mail";
    if (access(program.c_str(), X_OK) != 0) return std::nullopt;
    return program;
}

MailClientConnection::MailClientConnection(std::string socketPath, double timeoutSeconds)
    : socketPath_(std::move(socketPath)), timeoutSeconds_(timeoutSeconds) {}

std::optional<std::string> MailClientConnection::exchange(const std::string& request) const {
    if (socketPath_.empty()) return std::nullopt;
    // One deadline is fixed before connecting, so the steps share it instead of each getting a
    // fresh time-out; 2.0 seconds becomes 2000 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(timeoutSeconds_ * 1000));
    // Whoever listens there must be this user's own mail client.
    LocalConnection connection(socketPath_, getuid(), deadline);
    if (!connection.send(request)) return std::nullopt;
    return connection.receiveLine(InstanceProtocol::kMaximumLineBytes);
}

std::optional<InstanceProtocol::Info> MailClientConnection::info() const {
    auto answer = exchange(InstanceProtocol::encodeRequest({InstanceProtocol::Command::info, {}}));
    if (!answer) return std::nullopt;
    return InstanceProtocol::parseInfo(*answer);
}

bool MailClientConnection::open(const std::vector<std::string>& files, std::string* refusal) const {
    InstanceProtocol::Request request{InstanceProtocol::Command::open, {}};
    // Relative names are resolved here because the instance may have another working folder:
    // "sub/../a.eml" under /home becomes "/home/a.eml". One failure gives up before anything is
    // sent.
    for (const std::string& file : files) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(file, error);
        if (error) return false;
        request.files.push_back(absolute.lexically_normal().string());
    }
    auto answer = exchange(InstanceProtocol::encodeRequest(request));
    if (!answer) return false;
    auto result = InstanceProtocol::parseResult(*answer);
    // Without a readable reply, `refusal` keeps whatever the caller had in it.
    if (result && !result->ok && refusal) *refusal = result->error;
    return result && result->ok;
}

MailClientConnection::QuitAnswer MailClientConnection::quit() const {
    auto answer = exchange(InstanceProtocol::encodeRequest({InstanceProtocol::Command::quit, {}}));
    if (!answer) return QuitAnswer::notRunning;
    auto result = InstanceProtocol::parseResult(*answer);
    // An unreadable reply counts as refused, since something did answer.
    return result && result->ok ? QuitAnswer::accepted : QuitAnswer::refused;
}

}  // namespace tolvane::mail_client

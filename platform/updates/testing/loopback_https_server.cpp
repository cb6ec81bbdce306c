/*
 * Accepts connections on the loopback address, gathers the bytes of each until a whole HTTP
 * request is there, and answers it through a replaceable handler. The listener turns a raw
 * descriptor into a plain or TLS socket and hands it to the server, which parses and records the
 * request, calls the handler and closes the connection. Qt signals drive all of this, so nothing
 * moves unless an event loop runs on the server's thread.
 */
#include "platform/updates/testing/loopback_https_server.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/updates/testing/test_certificate_authority.h"

namespace tolvane::test_support {
namespace {

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Parses one whole request from `buffer`; false while more bytes are needed.
bool parseRequest(const std::string& buffer, ServedRequest& request) {
    const size_t headerEnd = buffer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return false;
    size_t lineEnd = buffer.find("\r\n");
    const std::string requestLine = buffer.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from offset 4.
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t position = lineEnd + 2;
    // The last header's line break is the one at headerEnd, so the loop stops after it; with no
    // headers, position starts beyond headerEnd and the loop is skipped.
    while (position < headerEnd) {
        const size_t end = buffer.find("\r\n", position);
        const std::string line = buffer.substr(position, end - position);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            request.headers[lower(line.substr(0, colon))] = value;
        }
        position = end + 2;
    }
    size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        length = std::stoul(it->second);
    // With headerEnd at 40 and a Content-Length of 10, 54 bytes are needed. Until then the caller
    // keeps its buffer and parses again from the start.
    if (buffer.size() < headerEnd + 4 + length) return false;
    request.body = buffer.substr(headerEnd + 4, length);
    return true;
}

class Listener : public QTcpServer {
  public:
    Listener(bool tls, std::function<void(QTcpSocket*)> accept)
        : tls_(tls), accept_(std::move(accept)) {
        if (tls_) {
            const auto& certificates = TestCertificates::shared();
            configuration_ = QSslConfiguration::defaultConfiguration();
            configuration_.setLocalCertificate(QSslCertificate(
                QByteArray::fromStdString(certificates.serverCertificatePEM), QSsl::Pem));
            // The algorithm named here has to match the key that TestCertificates makes, which is
            // an elliptic-curve one.
            configuration_.setPrivateKey(QSslKey(
                QByteArray::fromStdString(certificates.serverPrivateKeyPEM), QSsl::Ec, QSsl::Pem));
            // Clients are not asked for a certificate of their own.
            configuration_.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
    }

  protected:
    // Sockets go straight to the callback and never enter QTcpServer's pending-connection queue.
    // The listener is their parent, so those still open are deleted with it.
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket = nullptr;
        if (tls_) {
            auto* secure = new QSslSocket(this);
            secure->setSslConfiguration(configuration_);
            if (!secure->setSocketDescriptor(descriptor)) {
                delete secure;
                return;
            }
            secure->startServerEncryption();
            socket = secure;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        accept_(socket);
    }

  private:
    bool tls_;
    std::function<void(QTcpSocket*)> accept_;
    QSslConfiguration configuration_;
};

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(bool tls) : tls_(tls) {
    server_ = std::make_unique<Listener>(tls, [this](QTcpSocket* socket) { accept(socket); });
    // Port 0 lets the system pick a free port, which port() and url() then report.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("loopback server: cannot listen");
    handler_ = [](const ServedRequest&) { return ServedResponse{200, "{}"}; };
}

// Defined here because the header only forward-declares QTcpServer, and the unique_ptr needs the
// complete type to delete it.
LoopbackHttpsServer::~LoopbackHttpsServer() = default;

uint16_t LoopbackHttpsServer::port() const {
    return server_->serverPort();
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
}

void LoopbackHttpsServer::accept(QTcpSocket* socket) {
    // Shared by the copies of the callback, since one request may arrive over several readyRead
    // signals.
    auto buffer = std::make_shared<std::string>();
    auto answered = std::make_shared<bool>(false);
    auto onData = [this, socket, buffer, answered] {
        if (*answered) return;
        const QByteArray bytes = socket->readAll();
        buffer->append(bytes.constData(), static_cast<size_t>(bytes.size()));
        ServedRequest request;
        if (!parseRequest(*buffer, request)) return;
        *answered = true;
        // Recorded before the handler runs, so a handler that looks at requests() already finds
        // the current one there.
        requests_.push_back(request);
        const ServedResponse response = handler_(request);
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                           reasonPhrase(response.status) + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(QByteArray::fromStdString(head + response.body));
        // Qt sends the bytes still waiting to be written before it closes the connection.
        socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, onData);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace tolvane::test_support

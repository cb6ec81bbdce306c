#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace tolvane::test_support {

struct ServedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

struct ServedResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// An HTTP/1.1 server on 127.0.0.1 for tests, with TLS from TestCertificates (or plain, for tests
// that must show an http URL is refused). One request per connection; it runs on the thread of
// the Qt event loop, so a test's event loop serves it.
class LoopbackHttpsServer : public QObject {
  public:
    using Handler = std::function<ServedResponse(const ServedRequest&)>;

    explicit LoopbackHttpsServer(bool tls = true);
    ~LoopbackHttpsServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // "https://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    uint16_t port() const;

    const std::vector<ServedRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

  private:
    void accept(QTcpSocket* socket);
    bool tls_;
    std::unique_ptr<QTcpServer> server_;
    Handler handler_;
    std::vector<ServedRequest> requests_;
};

}  // namespace tolvane::test_support

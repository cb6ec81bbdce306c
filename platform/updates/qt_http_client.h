#pragma once

#include <QList>
#include <QSslCertificate>
#include <memory>
#include <optional>

#include "platform/updates/http_client.h"

class QNetworkAccessManager;

namespace tolvane {

// HttpClient on QtNetwork. Lives on the thread that runs the Qt event loop (the main thread in the
// program); replies arrive through that loop. Each request has its own transfer time-out.
class QtHttpClient : public HttpClient {
  public:
    // With `trustedAuthorities`, TLS peers are checked against those certificates alone (a test's
    // own authority); without, against the system's trust store.
    explicit QtHttpClient(std::optional<QList<QSslCertificate>> trustedAuthorities = std::nullopt);
    ~QtHttpClient() override;

    void send(HttpRequest request, Completion completion) override;

  private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::optional<QList<QSslCertificate>> trustedAuthorities_;
};

}  // namespace tolvane

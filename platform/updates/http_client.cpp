/*
 * Holds the parts of the HTTP client that do not depend on a transport: building a JSON POST for
 * send() and deciding which URLs may be requested.
 */
#include "platform/updates/http_client.h"

#include <QHostAddress>
#include <QUrl>

namespace tolvane {

void HttpClient::postJSON(const std::string& url, std::string body, double timeoutSeconds,
                          Completion completion) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    request.timeoutSeconds = timeoutSeconds;
    send(std::move(request), std::move(completion));
}

bool HttpClient::isLoopbackHost(const std::string& host) {
    QString name = QString::fromStdString(host);
    if (name.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    // An IPv6 literal may come in URL brackets, so "[::1]" is tested as "::1". setAddress() parses
    // literals without a name lookup; apart from "localhost", host names are thus not loopback.
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    QHostAddress address;
    return address.setAddress(name) && address.isLoopback();
}

bool HttpClient::isAllowedURL(const std::string& text) {
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return true;
    return scheme == "http" && isLoopbackHost(url.host().toStdString());
}

}  // namespace tolvane

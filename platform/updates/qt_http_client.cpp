/*
 * Carries out HttpClient requests on a QNetworkAccessManager. send() checks the URL, builds the Qt
 * request and collects the body in a shared HttpResponse as it arrives; the finished handler sorts
 * out the result and calls the completion. Redirects are not followed, so a 302 reaches the caller
 * as a response with status 302.
 */
#include "platform/updates/qt_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <cmath>
#include <memory>

namespace tolvane {

QtHttpClient::QtHttpClient(std::optional<QList<QSslCertificate>> trustedAuthorities)
    : manager_(std::make_unique<QNetworkAccessManager>()),
      trustedAuthorities_(std::move(trustedAuthorities)) {
    // Redirects would let a server send us to a URL that was never checked.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::send(HttpRequest request, Completion completion) {
    // A refused request completes before send() returns, so callers must be ready for a completion
    // that runs inside their own call.
    if (!isAllowedURL(request.url)) {
        completion(HttpResponse{0, {}, "refused URL: not https"});
        return;
    }
    QNetworkRequest qtRequest(QUrl(QString::fromStdString(request.url)));
    for (const auto& [name, value] : request.headers)
        qtRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    // Rounds up to at least 1 ms, because Qt takes a time-out of 0 as none at all. The upper bound
    // of 2,000,000,000 ms still fits an int.
    const double millis = std::ceil(std::max(request.timeoutSeconds, 0.001) * 1000.0);
    qtRequest.setTransferTimeout(static_cast<int>(std::min(millis, 2'000'000'000.0)));
    if (trustedAuthorities_) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(*trustedAuthorities_);
        qtRequest.setSslConfiguration(tls);
    }

    QNetworkReply* reply = nullptr;
    if (request.method == "POST") {
        reply = manager_->post(qtRequest, QByteArray::fromStdString(request.body));
    } else if (request.method == "GET") {
        reply = manager_->get(qtRequest);
    } else {
        completion(HttpResponse{0, {}, "unsupported method " + request.method});
        return;
    }

    // The reply is read as it arrives so an oversized body ends the transfer early.
    auto state = std::make_shared<HttpResponse>();
    // Both handlers share this flag and `state`, which live as long as the handlers do.
    auto tooLarge = std::make_shared<bool>(false);
    const size_t limit = request.maxResponseBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, tooLarge, limit] {
        if (*tooLarge) return;
        const QByteArray chunk = reply->readAll();
        if (state->body.size() + static_cast<size_t>(chunk.size()) > limit) {
            *tooLarge = true;
            // abort() emits finished() before it returns, so the flag has to be set by now for
            // that handler to report the size.
            reply->abort();
            return;
        }
        state->body.append(chunk.constData(), static_cast<size_t>(chunk.size()));
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, state, tooLarge, limit, completion = std::move(completion)]() mutable {
            // The reply is still emitting this signal, so its deletion is left to the event loop.
            reply->deleteLater();
            if (!*tooLarge) {
                // Bytes may have arrived since the last readyRead, and they count towards the same
                // limit.
                const QByteArray rest = reply->readAll();
                if (state->body.size() + static_cast<size_t>(rest.size()) > limit) {
                    *tooLarge = true;
                } else {
                    state->body.append(rest.constData(), static_cast<size_t>(rest.size()));
                }
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            HttpResponse response;
            response.status = status.isValid() ? status.toInt() : 0;
            // Size comes first: after abort() Qt reports a cancelled operation, which would hide
            // the real cause. HTTP errors such as 404 have codes from ContentAccessDenied upwards
            // and are no transport error; the caller sees them in `status`.
            if (*tooLarge) {
                response.error = "reply larger than " + std::to_string(limit) + " bytes";
            } else if (reply->error() != QNetworkReply::NoError && response.status == 0) {
                response.error = reply->errorString().toStdString();
            } else if (reply->error() != QNetworkReply::NoError &&
                       reply->error() < QNetworkReply::ContentAccessDenied) {
                // A transport failure after the status line arrived (a cut connection).
                response.error = reply->errorString().toStdString();
            }
            if (!response.error) response.body = std::move(state->body);
            completion(std::move(response));
        });
}

}  // namespace tolvane

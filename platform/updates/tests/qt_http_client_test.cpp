/*
 * Sends requests through the Qt client, most of them to an HTTPS server on this computer, and
 * checks which results count as replies and which as transport errors. A reply carries the
 * server's status, whatever it is, and no error; a failed connection or handshake carries an error
 * and status 0. Results arrive through a callback that needs a running event loop, so the tests
 * turn the loop until the callback has stored its response.
 */
#include "platform/updates/qt_http_client.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/updates/testing/event_loop_wait.h"
#include "platform/updates/testing/loopback_https_server.h"
#include "platform/updates/testing/test_certificate_authority.h"

namespace tolvane {
namespace {

using test_support::LoopbackHttpsServer;
using test_support::runEventLoopUntil;
using test_support::ServedRequest;
using test_support::ServedResponse;
using test_support::TestCertificates;

// The test server's certificate comes from an authority the system does not know, so a client must
// be given this list to accept it.
QList<QSslCertificate> testAuthority() {
    return {QSslCertificate(
        QByteArray::fromStdString(TestCertificates::shared().authorityCertificatePEM), QSsl::Pem)};
}

// Turns the callback into a return value. The outcome of the wait is not passed on: an empty
// result means that no answer came in time, so callers assert on it before reading the response.
std::optional<HttpResponse> sendAndWait(HttpClient& client, HttpRequest request) {
    std::optional<HttpResponse> result;
    client.send(std::move(request), [&](HttpResponse response) { result = std::move(response); });
    runEventLoopUntil([&] { return result.has_value(); });
    return result;
}

class QtHttpClientTest : public ::testing::Test {
  protected:
    // Qt networking needs an application object before the first client is made.
    void SetUp() override { test_support::ensureQtApplication(); }
};

TEST_F(QtHttpClientTest, PostsJSONOverTLSTrustedOnlyThroughTheGivenAuthority) {
    LoopbackHttpsServer server;
    server.setHandler([](const ServedRequest&) { return ServedResponse{201, "{\"ok\":1}"}; });
    QtHttpClient client(testAuthority());
    std::optional<HttpResponse> response;
    client.postJSON(server.url("/_e/app"), "{\"a\":1}", 10,
                    [&](HttpResponse r) { response = std::move(r); });
    ASSERT_TRUE(runEventLoopUntil([&] { return response.has_value(); }));
    EXPECT_FALSE(response->error) << *response->error;
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, "{\"ok\":1}");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/_e/app");
    // The server stores header names in lower case, and at() throws if the header is missing.
    EXPECT_EQ(server.requests()[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(server.requests()[0].body, "{\"a\":1}");
}

TEST_F(QtHttpClientTest, SystemTrustDoesNotAcceptTheTestAuthority) {
    LoopbackHttpsServer server;
    QtHttpClient client;  // the system's trust store only
    HttpRequest request;
    request.url = server.url("/");
    auto response = sendAndWait(client, request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->error);
    // The handshake fails before any HTTP is spoken, so there is no status to report.
    EXPECT_EQ(response->status, 0);
}

TEST_F(QtHttpClientTest, HttpIsRefusedUnlessTheHostIsThisComputer) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http is allowed only when the whole host names this computer. A check on the start of
    // the host would let 127.0.0.1.example.org through. A loopback host does not help other
    // schemes, as the ftp case shows.
    const Case cases[] = {
        {"https://stats.example.org/x", true},
        {"http://stats.example.org/x", false},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:9/x", true},
        {"http://127.0.0.1.example.org/", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpClient::isAllowedURL(c.url), c.allowed) << c.url;

    QtHttpClient client(testAuthority());
    HttpRequest request;
    request.url = "http://stats.example.org/x";
    // The same rule holds inside send, and the refusal arrives through the callback like any other
    // failure, so a caller that waits for an answer still gets one.
    auto response = sendAndWait(client, request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->error);
}

TEST_F(QtHttpClientTest, ErrorStatusesAreRepliesNotTransportErrors) {
    LoopbackHttpsServer server;
    QtHttpClient client(testAuthority());
    // Callers tell "the server said no" from "no server was reached" by the error alone, so even
    // 503 must leave it empty.
    for (int status : {204, 404, 429, 503}) {
        server.setHandler([status](const ServedRequest&) { return ServedResponse{status, ""}; });
        HttpRequest request;
        request.url = server.url("/s");
        auto response = sendAndWait(client, request);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, status);
        EXPECT_FALSE(response->error) << status;
    }
}

TEST_F(QtHttpClientTest, ARefusedConnectionIsATransportError) {
    uint16_t port = 0;
    {
        // Starting a server and letting it go out of scope yields a port number that was just in
        // use and that nobody listens on now.
        LoopbackHttpsServer closed;
        port = closed.port();
    }
    QtHttpClient client(testAuthority());
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    auto response = sendAndWait(client, request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->error);
    EXPECT_EQ(response->status, 0);
}

TEST_F(QtHttpClientTest, AReplyLargerThanTheLimitEndsWithAnError) {
    LoopbackHttpsServer server;
    server.setHandler([](const ServedRequest&) {
        return ServedResponse{200, std::string(5000, 'x')};
    });
    QtHttpClient client(testAuthority());
    HttpRequest request;
    request.url = server.url("/big");
    // The body of 5000 bytes is 904 over this limit. The part that did fit must not be handed out,
    // so the body ends up empty.
    request.maxResponseBytes = 4096;
    auto response = sendAndWait(client, request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->error);
    EXPECT_TRUE(response->body.empty());
}

}  // namespace
}  // namespace tolvane

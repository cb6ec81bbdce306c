#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 60.0;
    // A reply body longer than this ends the request with an error.
    size_t maxResponseBytes = 1 << 20;
};

struct HttpResponse {
    int status = 0;  // 0 when no HTTP reply arrived
    std::string body;
    std::optional<std::string> error;  // a transport error's description

    bool isTransportError() const { return error.has_value(); }
};

// Sends HTTP requests. Only https URLs are sent, and http ones to this computer (loopback); any
// other URL completes at once with an error. The completion runs on the client's thread.
class HttpClient {
  public:
    using Completion = std::function<void(HttpResponse)>;
    virtual ~HttpClient() = default;
    virtual void send(HttpRequest request, Completion completion) = 0;

    // A POST of a JSON body ("Content-Type: application/json").
    void postJSON(const std::string& url, std::string body, double timeoutSeconds,
                  Completion completion);

    // Whether `url` may be requested at all: https, or http to a loopback host.
    static bool isAllowedURL(const std::string& url);
    static bool isLoopbackHost(const std::string& host);
};

}  // namespace tolvane

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane::mail_client::InstanceProtocol {

// One request and one answer per connection, each a single line of JSON ended by "\n"; see the
// folder's README for the messages.
inline constexpr size_t kMaximumLineBytes = 64 * 1024;

enum class Command { info, open, quit };

struct Request {
    Command command = Command::info;
    std::vector<std::string> files;  // open: absolute paths
};

struct WindowFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Info {
    std::string identifier;
    long long processIdentifier = 0;
    double startTime = 0;  // seconds since 1970
    bool frontmost = false;
    std::optional<WindowFrame> frame;  // none while the window is not shown
};

// A reply that is not info: {"ok":true} or {"ok":false,"error":"..."}.
struct Result {
    bool ok = false;
    std::string error;
};

std::string encodeRequest(const Request& request);
// Nothing for anything but a well-formed request (open's files must all be absolute paths).
std::optional<Request> parseRequest(const std::string& line);

std::string encodeInfo(const Info& info);
std::optional<Info> parseInfo(const std::string& line);

std::string encodeResult(const Result& result);
std::optional<Result> parseResult(const std::string& line);

}  // namespace tolvane::mail_client::InstanceProtocol

/*
 * Converts requests, instance details and results to and from single lines of JSON. The encoders
 * build an object and finish through line, and the parsers begin with parseObject and give none
 * for unusable text instead of throwing. parseInfo accepts only a reply whose "ok" is true, so the
 * error text of a failed one is read with parseResult.
 */
#include "platform/mailclient/instance_protocol.h"

#include <nlohmann/json.hpp>

namespace tolvane::mail_client::InstanceProtocol {
namespace {

using nlohmann::json;

std::optional<json> parseObject(const std::string& line) {
    // Checked before parsing, so an oversized line costs no parsing work. The closing newline
    // counts towards the limit if it is still there.
    if (line.size() > kMaximumLineBytes) return std::nullopt;
    // The false turns exceptions off, and bad JSON comes back as a discarded value.
    json value = json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::string line(const json& value) {
    // The compact form escapes newlines inside strings, so the only raw one is the terminator.
    // File paths may hold bytes that are not UTF-8: replace substitutes them, where the default
    // would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string encodeRequest(const Request& request) {
    json value;
    switch (request.command) {
        case Command::info:
            value["command"] = "info";
            break;
        case Command::open:
            value["command"] = "open";
            value["files"] = request.files;
            break;
        case Command::quit:
            value["command"] = "quit";
            break;
    }
    return line(value);
}

std::optional<Request> parseRequest(const std::string& text) {
    auto value = parseObject(text);
    if (!value) return std::nullopt;
    auto command = value->find("command");
    if (command == value->end() || !command->is_string()) return std::nullopt;
    Request request;
    const std::string name = command->get<std::string>();
    if (name == "info") {
        request.command = Command::info;
    } else if (name == "quit") {
        request.command = Command::quit;
    } else if (name == "open") {
        request.command = Command::open;
        auto files = value->find("files");
        // An open request without "files" is valid and has an empty list.
        if (files != value->end()) {
            if (!files->is_array()) return std::nullopt;
            for (const json& file : *files) {
                if (!file.is_string()) return std::nullopt;
                std::string path = file.get<std::string>();
                // A relative path would depend on the receiver's working directory, and a zero
                // byte would cut the path short in C calls. One bad entry refuses the whole
                // request.
                if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) {
                    return std::nullopt;
                }
                request.files.push_back(std::move(path));
            }
        }
    } else {
        return std::nullopt;
    }
    return request;
}

std::string encodeInfo(const Info& info) {
    json value = {{"ok", true},
                  {"identifier", info.identifier},
                  {"pid", info.processIdentifier},
                  {"startTime", info.startTime},
                  {"frontmost", info.frontmost}};
    if (info.frame) {
        value["frame"] = {{"x", info.frame->x},
                          {"y", info.frame->y},
                          {"width", info.frame->width},
                          {"height", info.frame->height}};
    } else {
        // The key is written even without a frame, because parseInfo looks it up with at, which
        // throws when it is missing.
        value["frame"] = nullptr;
    }
    return line(value);
}

std::optional<Info> parseInfo(const std::string& text) {
    auto value = parseObject(text);
    if (!value) return std::nullopt;
    try {
        // value gives false for a missing "ok" but throws for one of another type, so this line
        // belongs inside the try.
        if (!value->value("ok", false)) return std::nullopt;
        Info info;
        info.identifier = value->at("identifier").get<std::string>();
        info.processIdentifier = value->at("pid").get<long long>();
        info.startTime = value->at("startTime").get<double>();
        info.frontmost = value->at("frontmost").get<bool>();
        const json& frame = value->at("frame");
        // Null, or anything else that is not an object, leaves the frame unset. An object must
        // have all four numbers, or the whole reply is refused.
        if (frame.is_object()) {
            info.frame =
                WindowFrame{frame.at("x").get<double>(), frame.at("y").get<double>(),
                            frame.at("width").get<double>(), frame.at("height").get<double>()};
        }
        return info;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string encodeResult(const Result& result) {
    json value = {{"ok", result.ok}};
    if (!result.ok) value["error"] = result.error;
    return line(value);
}

std::optional<Result> parseResult(const std::string& text) {
    auto value = parseObject(text);
    if (!value) return std::nullopt;
    auto ok = value->find("ok");
    if (ok == value->end() || !ok->is_boolean()) return std::nullopt;
    Result result;
    result.ok = ok->get<bool>();
    auto error = value->find("error");
    // The error text is optional: if it is missing or not a string, the result still counts and
    // keeps its default text.
    if (error != value->end() && error->is_string()) result.error = error->get<std::string>();
    return result;
}

}  // namespace tolvane::mail_client::InstanceProtocol

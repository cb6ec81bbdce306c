#include "extension/pipeline/message_key.h"

#include <vector>

#include "platform/foundation/crypto.h"

namespace tolvane {
namespace MessageKey {

namespace {

// The header block is read as ISO 8859-1, so every byte is one character of the same number and
// the work below runs on bytes. Results are turned into UTF-8 at the end.

// Spaces, tabs and no-break spaces.
bool isWhiteSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Lower case of the Latin-1 letters (ASCII and À…Þ except ×); no other Latin-1 letter changes.
std::string lowerCased(std::string_view text) {
    std::string result(text);
    for (char& ch : result) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = static_cast<char>(c + 0x20);
    }
    return result;
}

std::string latin1ToUTF8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            result.push_back(ch);
        } else {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

std::string_view headerBlock(std::string_view message) {
    std::string_view head = message.substr(0, headerScanLimit);
    const std::size_t crlf = head.find("\r\n\r\n");
    const std::size_t lf = head.find("\n\n");
    const std::size_t end = crlf < lf ? crlf : lf;
    return end == std::string_view::npos ? head : head.substr(0, end);
}

// Lines at LF, VT, FF, CR, CR LF (one break) and NEL, empty lines kept.
std::vector<std::string_view> lines(std::string_view block) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < block.size()) {
        const auto c = static_cast<unsigned char>(block[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85) {
            result.push_back(block.substr(start, i - start));
            i += (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    result.push_back(block.substr(start));
    return result;
}

std::vector<std::string> unfolded(std::string_view block) {
    std::vector<std::string> result;
    for (std::string_view line : lines(block)) {
        const bool continuation = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (continuation && !result.empty()) {
            result.back() += ' ';
            result.back() += trimmed(line);
        } else {
            result.emplace_back(line);
        }
    }
    return result;
}

// The value of the first header of that name, in Latin-1 characters.
std::optional<std::string> rawHeaderValue(std::string_view lowerCaseName,
                                          std::string_view message) {
    for (const std::string& line : unfolded(headerBlock(message))) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (lowerCased(trimmed(std::string_view(line).substr(0, colon))) != lowerCaseName) continue;
        return std::string(trimmed(std::string_view(line).substr(colon + 1)));
    }
    return std::nullopt;
}

std::string senderCandidate(std::string_view value) {
    const std::size_t open = value.rfind('<');
    if (open != std::string_view::npos) {
        const std::size_t close = value.find('>', open + 1);
        if (close != std::string_view::npos)
            return std::string(value.substr(open + 1, close - open - 1));
    }
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
        std::size_t end = i;
        while (end < value.size() && value[end] != ' ' && value[end] != '\t') ++end;
        const std::string_view piece = value.substr(i, end - i);
        if (piece.find('@') != std::string_view::npos) return std::string(piece);
        i = end;
    }
    return {};
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    return Crypto::sha256Hex(bytes);
}

std::optional<std::string> headerValue(std::string_view lowerCaseName, std::string_view message) {
    std::optional<std::string> value = rawHeaderValue(lowerCaseName, message);
    if (!value) return std::nullopt;
    return latin1ToUTF8(*value);
}

std::optional<std::string> messageID(std::string_view message) {
    const std::optional<std::string> value = rawHeaderValue("message-id", message);
    if (!value) return std::nullopt;
    std::string_view id = *value;
    if (!id.empty() && id.front() == '<') {
        const std::size_t close = id.find('>');
        if (close != std::string_view::npos) id = id.substr(1, close - 1);
    }
    const std::string normalised = lowerCased(trimmed(id));
    if (normalised.empty()) return std::nullopt;
    return latin1ToUTF8(normalised);
}

std::string key(std::string_view message) {
    if (std::optional<std::string> id = messageID(message)) return "mid-" + sha256Hex(*id);
    return "raw-" + sha256Hex(message);
}

std::optional<std::string> sender(std::string_view message) {
    const std::optional<std::string> value = rawHeaderValue("from", message);
    if (!value) return std::nullopt;
    const std::string candidate = lowerCased(trimmed(senderCandidate(*value)));
    if (candidate.find('@') == std::string::npos || candidate.find(' ') != std::string::npos)
        return std::nullopt;
    return latin1ToUTF8(candidate);
}

}  // namespace MessageKey
}  // namespace tolvane

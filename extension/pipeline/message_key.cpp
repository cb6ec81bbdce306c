#include "extension/pipeline/message_key.h"

#include <array>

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

bool isLineBreak(unsigned char c) {
    return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85;
}

// The first value of each wanted header, in Latin-1 characters, read in one pass over the header
// block: lines end at LF, VT, FF, CR, CR LF (one break) and NEL; a line that begins with a space
// or a tab continues the line before it (trimmed, after one space). The pass stops once every
// wanted header has been seen.
template <std::size_t N>
std::array<std::optional<std::string>, N> rawHeaderValues(
    const std::array<std::string_view, N>& lowerCaseNames, std::string_view message) {
    std::array<std::optional<std::string>, N> values;
    std::size_t missing = N;
    std::string line;  // the unfolded line being read
    bool haveLine = false;
    const auto take = [&] {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) return;
        const std::string name = lowerCased(trimmed(std::string_view(line).substr(0, colon)));
        for (std::size_t i = 0; i < N; ++i) {
            if (values[i] || name != lowerCaseNames[i]) continue;
            values[i] = std::string(trimmed(std::string_view(line).substr(colon + 1)));
            --missing;
        }
    };
    const std::string_view block = headerBlock(message);
    std::size_t start = 0;
    while (missing > 0) {
        std::size_t end = start;
        while (end < block.size() && !isLineBreak(static_cast<unsigned char>(block[end]))) ++end;
        const std::string_view text = block.substr(start, end - start);
        const bool continuation = !text.empty() && (text.front() == ' ' || text.front() == '\t');
        if (continuation && haveLine) {
            line += ' ';
            line += trimmed(text);
        } else {
            if (haveLine) take();
            line.assign(text);
            haveLine = true;
        }
        if (end >= block.size()) break;
        start = end +
                ((block[end] == '\r' && end + 1 < block.size() && block[end + 1] == '\n') ? 2 : 1);
    }
    if (haveLine && missing > 0) take();
    return values;
}

// The value of the first header of that name, in Latin-1 characters.
std::optional<std::string> rawHeaderValue(std::string_view lowerCaseName,
                                          std::string_view message) {
    return rawHeaderValues(std::array{lowerCaseName}, message)[0];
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

namespace {

std::optional<std::string> normalisedMessageID(const std::optional<std::string>& value) {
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

std::string keyFor(const std::optional<std::string>& id, std::string_view message) {
    if (id) return "mid-" + sha256Hex(*id);
    return "raw-" + sha256Hex(message);
}

std::optional<std::string> senderKey(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string candidate = lowerCased(trimmed(senderCandidate(*value)));
    if (candidate.find('@') == std::string::npos || candidate.find(' ') != std::string::npos)
        return std::nullopt;
    return latin1ToUTF8(candidate);
}

}  // namespace

std::optional<std::string> messageID(std::string_view message) {
    return normalisedMessageID(rawHeaderValue("message-id", message));
}

std::string key(std::string_view message) {
    return keyFor(messageID(message), message);
}

std::optional<std::string> sender(std::string_view message) {
    return senderKey(rawHeaderValue("from", message));
}

Names names(std::string_view message) {
    const auto [id, from] =
        rawHeaderValues(std::array<std::string_view, 2>{"message-id", "from"}, message);
    return Names{keyFor(normalisedMessageID(id), message), senderKey(from)};
}

}  // namespace MessageKey
}  // namespace tolvane

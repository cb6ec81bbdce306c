#include "platform/translation/apertium_stream.h"

#include <cstdint>
#include <string>

namespace tolvane {
namespace ApertiumStream {

namespace {

constexpr std::string_view kChunkEnd = "[][\n]";

bool isReserved(char c) {
    switch (c) {
        case '[':
        case ']':
        case '^':
        case '$':
        case '@':
        case '\\':
        case '/':
        case '<':
        case '>':
        case '{':
        case '}':
        case '*':
            return true;
        default:
            return false;
    }
}

// Length of a well-formed UTF-8 sequence at pos, or 0.
size_t validSequenceLength(std::string_view text, size_t pos) {
    const auto b0 = static_cast<uint8_t>(text[pos]);
    if (b0 < 0x80) return 1;
    size_t length;
    uint32_t minimum;
    uint32_t scalar;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, scalar = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, scalar = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, scalar = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<uint8_t>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        scalar = (scalar << 6) | (b & 0x3F);
    }
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return 0;
    return length;
}

// Length of an inline marker "<xN>" or "</xN>" at pos, or 0.
size_t markerLength(std::string_view text, size_t pos) {
    size_t i = pos;
    if (i >= text.size() || text[i] != '<') return 0;
    ++i;
    if (i < text.size() && text[i] == '/') ++i;
    if (i >= text.size() || text[i] != 'x') return 0;
    ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits || i >= text.size() || text[i] != '>') return 0;
    return i + 1 - pos;
}

std::string sequenceBlock(uint64_t sequence) {
    return "[" + std::to_string(sequence) + "]";
}

}  // namespace

std::string encode(std::string_view text, uint64_t sequence) {
    std::string out = sequenceBlock(sequence);
    out.reserve(out.size() + text.size() + text.size() / 8 + kChunkEnd.size() + 1);
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\0') {
            ++pos;
            continue;
        }
        if (c == '<') {
            if (size_t marker = markerLength(text, pos)) {
                out.push_back('[');
                out.append(text.substr(pos, marker));
                out.push_back(']');
                pos += marker;
                continue;
            }
        }
        if (c == '~') {
            out.append("[~]");
            ++pos;
            continue;
        }
        if (isReserved(c)) {
            out.push_back('\\');
            out.push_back(c);
            ++pos;
            continue;
        }
        const size_t length = validSequenceLength(text, pos);
        if (length == 0) {
            out.append("\xEF\xBF\xBD");
            ++pos;
            continue;
        }
        out.append(text.substr(pos, length));
        pos += length;
    }
    out.append(kChunkEnd);
    out.push_back('\0');
    return out;
}

std::optional<std::string> decode(std::string_view answer, uint64_t sequence) {
    const std::string block = sequenceBlock(sequence);
    if (answer.substr(0, block.size()) != block) return std::nullopt;
    answer.remove_prefix(block.size());
    if (answer.size() >= kChunkEnd.size() &&
        answer.substr(answer.size() - kChunkEnd.size()) == kChunkEnd) {
        answer.remove_suffix(kChunkEnd.size());
    }
    std::string out;
    out.reserve(answer.size());
    bool inBlock = false;
    for (size_t i = 0; i < answer.size(); ++i) {
        const char c = answer[i];
        if (c == '\\') {
            if (i + 1 < answer.size()) out.push_back(answer[++i]);
            continue;
        }
        if (!inBlock && c == '[') {
            inBlock = true;
            continue;
        }
        if (inBlock && c == ']') {
            inBlock = false;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace ApertiumStream
}  // namespace tolvane

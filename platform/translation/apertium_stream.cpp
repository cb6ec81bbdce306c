#include "platform/translation/apertium_stream.h"

#include <cstdint>
#include <string>

#include "platform/foundation/utf8.h"

namespace tolvane {
namespace ApertiumStream {

namespace {

constexpr std::string_view kChunkEnd = "[][\n]";
constexpr std::string_view kEndOfInput = "\xEF\xBF\xBF";  // U+FFFF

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
            // A NUL would end the chunk; it still parts what stands on either side of it.
            out.push_back(' ');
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
        if (static_cast<uint8_t>(c) < 0x80) {
            out.push_back(c);
            ++pos;
            continue;
        }
        const Utf8::Step step = Utf8::next(text, pos);
        if (step.wellFormed && text.substr(pos, step.length) == kEndOfInput) {
            // The engine's readers take U+FFFF for the end of their input and would cut the
            // text there; it can only travel as the replacement character.
            out.append(Utf8::replacementCharacter);
        } else if (step.wellFormed) {
            out.append(text.substr(pos, step.length));
        } else {
            out.append(Utf8::replacementCharacter);
        }
        pos += step.length;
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

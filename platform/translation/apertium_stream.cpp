#include "platform/translation/apertium_stream.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/foundation/utf8.h"
#include "platform/translation/verbatim_spans_as_read.h"

namespace tolvane {
namespace ApertiumStream {

namespace {

constexpr std::string_view kChunkEnd = "[][\n]";
constexpr std::string_view kEndOfInput = "\xEF\xBF\xBF";  // U+FFFF

// "^" as it is written inside a format block. The engine's lexical-selection stage takes an
// escaped "^" for the start of a word, even in a blank or a block, and reads on to the next
// word, over the end of the chunk when none follows in it: the chunk's answer never comes, or
// comes with the next chunk's words. No stage gives "\u" a meaning of its own inside a block,
// and no text is ever written with it: only reserved characters are escaped, a backslash among
// them.
constexpr std::string_view kCaretInBlock = "\\u005E";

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

// The stretch as the engine may read it: a NUL as a space (it would end the chunk; the words on
// either side stay apart), U+FFFF and every maximal ill-formed subpart as U+FFFD.
std::string readable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (static_cast<uint8_t>(c) < 0x80) {
            out.push_back(c == '\0' ? ' ' : c);
            ++pos;
            continue;
        }
        const Utf8::Step step = Utf8::next(text, pos);
        if (step.wellFormed && text.substr(pos, step.length) != kEndOfInput) {
            out.append(text.substr(pos, step.length));
        } else {
            out.append(Utf8::replacementCharacter);
        }
        pos += step.length;
    }
    return out;
}

// Well-formed text in NFC: the dictionaries hold composed letters, so "i" and a combining acute
// would be an unknown word where "í" is a known one.
std::string composed(std::string text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (ascii) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (nfc->isNormalized(unicode, status) && U_SUCCESS(status)) return text;
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

// Text that the engine translates: composed and its reserved characters escaped. "~", which
// the post-generator would take as its own mark and drop, goes as a format block, and so do "<"
// and ">": the engine's leftover analysis tags ("<prn>") come back escaped just as the sender's
// brackets would, and only a bracket outside a block can then be the engine's. "^" goes as a
// block of its own too, which no stage misreads (kCaretInBlock).
void appendProse(std::string_view text, std::string& out) {
    for (const char c : composed(readable(text))) {
        if (c == '~') {
            out.append("[~]");
        } else if (c == '^') {
            out.push_back('[');
            out.append(kCaretInBlock);
            out.push_back(']');
        } else if (c == '<' || c == '>') {
            out.append(c == '<' ? "[\\<]" : "[\\>]");
        } else {
            if (isReserved(c)) out.push_back('\\');
            out.push_back(c);
        }
    }
}

// Text that no stage may change, as a format block: its own bytes, reserved characters escaped
// ("^" as kCaretInBlock).
void appendFormatBlock(std::string_view text, std::string& out) {
    out.push_back('[');
    for (const char c : readable(text)) {
        if (c == '^') {
            out.append(kCaretInBlock);
            continue;
        }
        if (isReserved(c)) out.push_back('\\');
        out.push_back(c);
    }
    out.push_back(']');
}

// The character an escape at `pos` (a backslash) stands for, and how many bytes it takes; a
// backslash that ends the text stands for nothing.
struct Escape {
    std::optional<char> character;
    size_t length = 1;
};

Escape escapeAt(std::string_view text, size_t pos) {
    if (text.substr(pos, kCaretInBlock.size()) == kCaretInBlock) {
        return {'^', kCaretInBlock.size()};
    }
    if (pos + 1 < text.size()) return {text[pos + 1], 2};
    return {};
}

}  // namespace

std::string sequenceBlock(uint64_t sequence) {
    return "[" + std::to_string(sequence) + "]";
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] != '\\') {
            out.push_back(text[pos++]);
            continue;
        }
        const Escape escape = escapeAt(text, pos);
        if (escape.character) out.push_back(*escape.character);
        pos += escape.length;
    }
    return out;
}

std::string encode(std::string_view text, uint64_t sequence) {
    std::string out = sequenceBlock(sequence);
    out.reserve(out.size() + text.size() + text.size() / 8 + kChunkEnd.size() + 1);
    size_t pos = 0;
    for (const VerbatimSpans::Span& span : VerbatimSpans::findAsRead(text)) {
        appendProse(text.substr(pos, span.start - pos), out);
        const std::string_view kept = text.substr(span.start, span.length);
        if (span.kind == VerbatimSpans::Kind::marker) {
            // A marker goes as it is ("[<x1>]"): the caller looks for it in the answer.
            out.push_back('[');
            out.append(kept);
            out.push_back(']');
        } else {
            appendFormatBlock(kept, out);
        }
        pos = span.start + span.length;
    }
    appendProse(text.substr(pos), out);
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
    for (size_t i = 0; i < answer.size();) {
        const char c = answer[i];
        if (c == '\\') {
            const Escape escape = escapeAt(answer, i);
            if (escape.character) out.push_back(*escape.character);
            i += escape.length;
            continue;
        }
        ++i;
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

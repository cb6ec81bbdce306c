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

std::string sequenceBlock(uint64_t sequence) {
    return "[" + std::to_string(sequence) + "]";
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
// brackets would, and only a bracket outside a block can then be the engine's.
void appendProse(std::string_view text, std::string& out) {
    for (const char c : composed(readable(text))) {
        if (c == '~') {
            out.append("[~]");
        } else if (c == '<' || c == '>') {
            out.append(c == '<' ? "[\\<]" : "[\\>]");
        } else {
            if (isReserved(c)) out.push_back('\\');
            out.push_back(c);
        }
    }
}

// Text that no stage may change, as a format block: its own bytes, reserved characters escaped.
void appendFormatBlock(std::string_view text, std::string& out) {
    out.push_back('[');
    for (const char c : readable(text)) {
        if (isReserved(c)) out.push_back('\\');
        out.push_back(c);
    }
    out.push_back(']');
}

}  // namespace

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

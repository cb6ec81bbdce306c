/*
 * Converts text between UTF-8 bytes and UTF-32 code points, and trims spaces on the decoded form,
 * where a space such as U+3000 is one element instead of three bytes.
 */
#include "shared/utf8_text.h"

#include "platform/foundation/utf8.h"

namespace tolvane::Utf8 {

std::u32string decodeLossy(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // The loop ends only because each step is at least one byte long, for ill-formed input
        // too; this also makes the byte count enough to reserve.
        const Step step = next(bytes, i);
        out.push_back(step.scalar);
        i += step.length;
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For U+20AC the three bytes are E2 (0x20AC >> 12 is 2), 82 and AC.
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string trimSpaces(const std::u32string& text) {
    // The kept range is half-open. If all is space, begin reaches the end and substr yields an
    // empty string. Line breaks are not trimmed.
    size_t begin = 0, end = text.size();
    while (begin < end && isSpaceOrTab(text[begin])) ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace tolvane::Utf8

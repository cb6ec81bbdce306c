/*
 * Decodes UTF-8 one step at a time, and builds validation and repair on that single decoder. Both
 * callers walk the text by adding each step's length to their position, so they split ill-formed
 * bytes at the same places. They pass over ASCII themselves and call the decoder only at a byte of
 * 0x80 or above. No state is kept between calls.
 */
#include "platform/foundation/utf8.h"

#include <cstdint>

namespace tolvane::Utf8 {

namespace {

// The length a lead byte announces and the range its second byte must lie in (which rules out
// overlong forms, surrogates and scalars past U+10FFFF); length 0 for a byte that leads nothing.
struct Lead {
    std::size_t length;
    uint8_t secondLow;
    uint8_t secondHigh;
};

// Continuation bytes, C0, C1 and F5 to FF fall through to length 0, so each is replaced alone.
Lead leadOf(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

Step next(std::string_view text, std::size_t pos) {
    const auto b = static_cast<uint8_t>(text[pos]);
    if (b < 0x80) return {b, 1, true};
    const Lead lead = leadOf(b);
    if (lead.length == 0) return {replacementScalar, 1, false};
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t scalar = b & (0x7F >> lead.length);
    std::size_t valid = 1;
    while (valid < lead.length && pos + valid < text.size()) {
        const auto c = static_cast<uint8_t>(text[pos + valid]);
        const uint8_t low = valid == 1 ? lead.secondLow : 0x80;
        const uint8_t high = valid == 1 ? lead.secondHigh : 0xBF;
        // The offending byte is not counted, so the next step reads it afresh: F0 9F 98 61 gives a
        // bad stretch of 3, then 'a'.
        if (c < low || c > high) break;
        scalar = (scalar << 6) | (c & 0x3F);
        ++valid;
    }
    if (valid == lead.length) return {scalar, valid, true};
    return {replacementScalar, valid, false};
}

bool isWellFormed(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<uint8_t>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Step step = next(text, pos);
        if (!step.wellFormed) return false;
        pos += step.length;
    }
    return true;
}

void appendRepaired(std::string_view text, std::string& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Runs of ASCII are the common case.
        std::size_t end = pos;
        while (end < text.size() && static_cast<uint8_t>(text[end]) < 0x80) ++end;
        out.append(text.substr(pos, end - pos));
        pos = end;
        // Text that ends in ASCII stops here, since next() must not be given a position at the
        // end.
        if (pos == text.size()) break;
        const Step step = next(text, pos);
        if (step.wellFormed) {
            out.append(text.substr(pos, step.length));
        } else {
            out.append(replacementCharacter);
        }
        pos += step.length;
    }
}

std::string repaired(std::string_view text) {
    std::string out;
    // A lower bound: a replacement takes three bytes and stands for one to three, so the output
    // never shrinks but may grow.
    out.reserve(text.size());
    appendRepaired(text, out);
    return out;
}

}  // namespace tolvane::Utf8

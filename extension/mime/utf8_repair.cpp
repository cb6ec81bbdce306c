#include "extension/mime/utf8_repair.h"

namespace tolvane {
namespace {

constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

// Length of the sequence a lead byte announces and the allowed range of its second byte.
struct Lead {
    size_t length;
    uint8_t secondLow;
    uint8_t secondHigh;
};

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

// How many bytes of the sequence that starts at `i` are well-formed (the whole length of the
// sequence when it is complete).
size_t wellFormedPrefix(const uint8_t* bytes, size_t length, size_t i, const Lead& lead) {
    size_t valid = 1;
    while (valid < lead.length && i + valid < length) {
        const uint8_t c = bytes[i + valid];
        const uint8_t low = valid == 1 ? lead.secondLow : 0x80;
        const uint8_t high = valid == 1 ? lead.secondHigh : 0xBF;
        if (c < low || c > high) break;
        ++valid;
    }
    return valid;
}

}  // namespace

bool isWellFormedUtf8(const uint8_t* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const Lead lead = leadOf(bytes[i]);
        if (lead.length == 0 || wellFormedPrefix(bytes, length, i, lead) != lead.length)
            return false;
        i += lead.length;
    }
    return true;
}

std::string repairUtf8(const uint8_t* bytes, size_t length) {
    std::string text;
    text.reserve(length);
    size_t i = 0;
    while (i < length) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            // Runs of ASCII are the common case.
            size_t end = i + 1;
            while (end < length && bytes[end] < 0x80) ++end;
            text.append(reinterpret_cast<const char*>(bytes + i), end - i);
            i = end;
            continue;
        }
        const Lead lead = leadOf(b);
        if (lead.length == 0) {
            text += replacementCharacter;
            ++i;
            continue;
        }
        const size_t valid = wellFormedPrefix(bytes, length, i, lead);
        if (valid == lead.length) {
            text.append(reinterpret_cast<const char*>(bytes + i), valid);
        } else {
            text += replacementCharacter;
        }
        i += valid;
    }
    return text;
}

}  // namespace tolvane

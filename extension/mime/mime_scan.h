// Finding line breaks eight bytes at a time: header blocks are scanned line by line for every
// part, and a byte loop there was most of the parse time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolvane::mime {

inline constexpr uint8_t CR = '\r';
inline constexpr uint8_t LF = '\n';

// Index of the first CR or LF in [from, end), or `end` when there is none.
inline size_t findLineBreak(const uint8_t* bytes, size_t from, size_t end) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    size_t i = from;
    while (end - i >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const uint64_t lf = word ^ (ones * '\n');
        const uint64_t cr = word ^ (ones * '\r');
        if ((((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs) break;
        i += 8;
    }
    while (i < end && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    return i;
}

}  // namespace tolvane::mime

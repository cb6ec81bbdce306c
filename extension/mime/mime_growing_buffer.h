#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tolvane::mime {

// A malloc'ed byte buffer that doubles when an append does not fit, so its bytes can be handed to
// callers who release them with lm_free_bytes. The owner frees `data` on failure paths.
struct GrowingBuffer {
    uint8_t* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;

    // Allocates the first block; false when out of memory.
    bool reserve(size_t initialCapacity) {
        capacity = initialCapacity > 0 ? initialCapacity : 16;
        data = static_cast<uint8_t*>(std::malloc(capacity));
        return data != nullptr;
    }

    bool append(const void* bytes, size_t n) {
        if (capacity - length < n) {
            size_t grown = capacity > 0 ? capacity : 16;
            while (grown - length < n) {
                if (grown > SIZE_MAX / 2) return false;
                grown *= 2;
            }
            void* moved = std::realloc(data, grown);
            if (moved == nullptr) return false;
            data = static_cast<uint8_t*>(moved);
            capacity = grown;
        }
        if (n > 0) std::memcpy(data + length, bytes, n);
        length += n;
        return true;
    }
};

}  // namespace tolvane::mime

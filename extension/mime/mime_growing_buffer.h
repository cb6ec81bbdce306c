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

    // Doubles the capacity; false (the bytes kept) when that would overflow or is out of memory.
    bool grow() {
        if (capacity > SIZE_MAX / 2) return false;
        return growTo(capacity > 0 ? capacity * 2 : 16);
    }

    bool append(const void* bytes, size_t n) {
        if (capacity - length < n) {
            size_t grown = capacity > 0 ? capacity : 16;
            while (grown - length < n) {
                if (grown > SIZE_MAX / 2) return false;
                grown *= 2;
            }
            if (!growTo(grown)) return false;
        }
        if (n > 0) std::memcpy(data + length, bytes, n);
        length += n;
        return true;
    }

  private:
    bool growTo(size_t grown) {
        void* moved = std::realloc(data, grown);
        if (moved == nullptr) return false;
        data = static_cast<uint8_t*>(moved);
        capacity = grown;
        return true;
    }
};

}  // namespace tolvane::mime

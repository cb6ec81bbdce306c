// Small helpers every engine file needs: error records and bounded copies.
#include "extension/mime/mime_document.h"

#include <cstdio>
#include <cstring>

namespace tolvane::mime {

void setError(lm_error* err, int32_t code, const char* message) {
    if (err == nullptr) return;
    err->code = code;
    copyBounded(err->message, sizeof err->message, message);
}

// The format must take exactly one size_t, as "%zu" does; snprintf cuts a message that is too long
// and still terminates it.
void setErrorIndex(lm_error* err, int32_t code, const char* format, size_t index) {
    if (err == nullptr) return;
    err->code = code;
    std::snprintf(err->message, sizeof err->message, format, index);
}

void copyBounded(char* destination, size_t destinationSize, const char* source) {
    if (destinationSize == 0) return;
    size_t n = 0;
    if (source != nullptr) {
        while (n + 1 < destinationSize && source[n] != '\0') {
            destination[n] = source[n];
            ++n;
        }
    }
    // n is at most destinationSize - 1, so this always writes a terminator: "UTF-8" into 4 bytes
    // gives "UTF" and one zero, a null source all zeros.
    std::memset(destination + n, 0, destinationSize - n);
}

static char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A null matches nothing, not even another null.
bool equalsIgnoringCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (;; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
        // The characters are equal here, so both strings end together.
        if (*a == '\0') return true;
    }
}

bool flagByteIsOne(const bool* flag) {
    unsigned char byte = 0;
    // Copied as a raw byte because reading a bool that holds, say, 2 is undefined; such a byte
    // counts as false.
    std::memcpy(&byte, flag, 1);
    return byte == 1;
}

}  // namespace tolvane::mime

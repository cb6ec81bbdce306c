// Conversion between a part's declared charset and UTF-8, over the C library's iconv.
#include "extension/mime/lossless_mime.h"
#include "extension/mime/mime_document.h"
#include "extension/mime/utf8_repair.h"

#include <iconv.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

bool isUtf8Name(const char* name) {
    return tolvane::mime::equalsIgnoringCase(name, "utf-8") ||
           tolvane::mime::equalsIgnoringCase(name, "utf8");
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Only a plain charset name may reach iconv_open: a "/" would let the message choose iconv's
// conversion options ("us-ascii//TRANSLIT" silently transliterates, "//IGNORE" drops text), and
// glibc reads a name without letters or digits (" ") as the locale's own charset.
bool isPlainCharsetName(const char* name) {
    bool hasAlnum = false;
    for (const char* p = name; *p != '\0'; ++p) {
        if (isAsciiAlnum(*p)) {
            hasAlnum = true;
        } else if (std::strchr("-_.:+()", *p) == nullptr) {
            return false;
        }
    }
    return hasAlnum;
}

// glibc loads most charsets as shared modules and unloads a module soon after its last
// converter closes, so opening and closing one converter per part would load and unload the
// module for every message (most of the decode time). One idle converter per charset and
// direction is kept open for the life of the process to keep its module loaded; every call
// still opens and closes its own converter, so no conversion state is ever shared.
void keepModuleLoaded(const char* fixed, const char* charset, bool toCharset) {
    struct Pin {
        char charset[64];
        bool toCharset;
        iconv_t held;  // never closed: it only holds the module
    };
    constexpr size_t maxPins = 64;
    static std::mutex mutex;
    static Pin pins[maxPins];
    static size_t pinCount = 0;
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < pinCount; ++i) {
        if (pins[i].toCharset == toCharset && std::strcmp(pins[i].charset, charset) == 0) return;
    }
    if (pinCount == maxPins) return;
    iconv_t cd = toCharset ? iconv_open(charset, fixed) : iconv_open(fixed, charset);
    if (cd == noConverter) return;
    Pin& pin = pins[pinCount++];
    tolvane::mime::copyBounded(pin.charset, sizeof pin.charset, charset);
    pin.toCharset = toCharset;
    pin.held = cd;
}

// Opens a converter from the part's charset to `fixed` (or from `fixed` to the part's charset
// when `toCharset` is set); an unknown or unusable name falls back to ISO-8859-1.
iconv_t openConverter(const char* fixed, const char* charset, bool toCharset) {
    iconv_t cd = noConverter;
    if (isPlainCharsetName(charset)) {
        cd = toCharset ? iconv_open(charset, fixed) : iconv_open(fixed, charset);
        if (cd != noConverter) keepModuleLoaded(fixed, charset, toCharset);
    }
    if (cd == noConverter)
        cd = toCharset ? iconv_open("ISO-8859-1", fixed) : iconv_open(fixed, "ISO-8859-1");
    return cd;
}

void copyName(char (&name)[64], const char* charset, const char* fallback) {
    tolvane::mime::copyBounded(name, sizeof name,
                               (charset == nullptr || charset[0] == '\0') ? fallback : charset);
}

// The names under which ASCII is declared. A part that declares ASCII but carries eight-bit
// bytes is common (a mail program that labels everything "us-ascii"), and a strict reading would
// lose every accented letter of it.
bool isAsciiName(const char* name) {
    static const char* const names[] = {
        "us-ascii",         "ascii",    "us",     "ansi_x3.4-1968", "ansi_x3.4-1986", "iso646-us",
        "iso_646.irv:1991", "iso-ir-6", "ibm367", "cp367",          "csascii"};
    for (const char* candidate : names) {
        if (tolvane::mime::equalsIgnoringCase(name, candidate)) return true;
    }
    return false;
}

bool hasEightBitByte(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) return true;
    }
    return false;
}

// Windows-1252 at 0x80-0x9F (0 where it names no character); from 0xA0 on it is Latin-1.
constexpr uint16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Text declared ASCII that holds eight-bit bytes: read as UTF-8 when it is well-formed UTF-8,
// else byte by byte as Windows-1252 (a byte that names no character there becomes U+FFFD), so
// that no byte is lost.
int readEightBitAscii(const uint8_t* src, size_t length, uint8_t** out, size_t* outLength) {
    if (tolvane::isWellFormedUtf8(src, length)) {
        auto* buffer = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
        if (buffer == nullptr) return -1;
        std::memcpy(buffer, src, length);
        *out = buffer;
        *outLength = length;
        return 0;
    }
    if (length > (SIZE_MAX - 1) / 3) return -1;
    auto* buffer = static_cast<uint8_t*>(std::malloc(3 * length + 1));
    if (buffer == nullptr) return -1;
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = src[i];
        if (b < 0x80) {
            buffer[used++] = b;
            continue;
        }
        uint16_t c = b >= 0xA0 ? b : windows1252High[b - 0x80];
        if (c == 0) c = 0xFFFD;
        if (c < 0x800) {
            buffer[used++] = static_cast<uint8_t>(0xC0 | (c >> 6));
        } else {
            buffer[used++] = static_cast<uint8_t>(0xE0 | (c >> 12));
            buffer[used++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        }
        buffer[used++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    }
    *out = buffer;
    *outLength = used;
    return 0;
}

int copyUnchanged(const uint8_t* src, size_t length, uint8_t** out, size_t* outLength) {
    auto* buffer = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
    if (buffer == nullptr) return -1;
    if (length > 0) std::memcpy(buffer, src, length);
    *out = buffer;
    *outLength = length;
    return 0;
}

}  // namespace

namespace tolvane::mime {

const char* eightBitAsciiReading(const char* charset, const uint8_t* bytes, size_t length) {
    if (charset == nullptr || !isAsciiName(charset) || !hasEightBitByte(bytes, length))
        return nullptr;
    return isWellFormedUtf8(bytes, length) ? "utf-8" : "windows-1252";
}

}  // namespace tolvane::mime

extern "C" int lm_charset_to_utf8(const uint8_t* src, size_t length, const char* charset,
                                  uint8_t** out, size_t* outLength) {
    if (out == nullptr || outLength == nullptr || (src == nullptr && length > 0)) return -1;
    *out = nullptr;
    char name[64];
    copyName(name, charset, "iso-8859-1");
    if (isUtf8Name(name)) return copyUnchanged(src, length, out, outLength);
    if (isAsciiName(name) && hasEightBitByte(src, length))
        return readEightBitAscii(src, length, out, outLength);
    if (length > (SIZE_MAX - 1) / 4) return -1;

    iconv_t cd = openConverter("UTF-8//IGNORE", name, false);
    if (cd == noConverter) return -1;
    // Four bytes per input byte hold most charsets; one that expands further (TSCII writes up
    // to four characters for one byte) grows the buffer and the conversion goes on.
    size_t capacity = 4 * length + 1;
    auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(src));
    size_t inLeft = length;
    size_t used = 0;
    while (buffer != nullptr && inLeft > 0) {
        char* produced = reinterpret_cast<char*>(buffer + used);
        size_t outLeft = capacity - used;
        const size_t result = iconv(cd, &in, &inLeft, &produced, &outLeft);
        used = capacity - outLeft;
        // Unconvertible input is skipped; any other error (an incomplete sequence at the end)
        // keeps what was converted before it.
        if (result != static_cast<size_t>(-1) || errno != E2BIG) break;
        if (capacity > SIZE_MAX / 2) {
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity));
        if (grown == nullptr) std::free(buffer);
        buffer = grown;
    }
    iconv_close(cd);
    if (buffer == nullptr) return -1;
    *out = buffer;
    *outLength = used;
    return 0;
}

extern "C" int lm_utf8_to_charset(const uint8_t* src, size_t length, const char* charset,
                                  uint8_t** out, size_t* outLength) {
    if (out == nullptr || outLength == nullptr || (src == nullptr && length > 0)) return -1;
    *out = nullptr;
    char name[64];
    copyName(name, charset, "us-ascii");
    if (isUtf8Name(name)) return copyUnchanged(src, length, out, outLength);
    if (length > SIZE_MAX / 2 - 16) return -1;

    iconv_t cd = openConverter("UTF-8", name, true);
    if (cd == noConverter) return -1;
    size_t capacity = length + 16;
    auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(src));
    size_t inLeft = length;
    size_t used = 0;
    // The first pass converts the text; the second (null input) returns a stateful charset such
    // as ISO-2022-JP to its initial shift state, which needs its own closing escape.
    bool flushing = false;
    while (buffer != nullptr) {
        char* produced = reinterpret_cast<char*>(buffer + used);
        size_t outLeft = capacity - used;
        const size_t result = flushing ? iconv(cd, nullptr, nullptr, &produced, &outLeft)
                                       : iconv(cd, &in, &inLeft, &produced, &outLeft);
        used = capacity - outLeft;
        if (result != static_cast<size_t>(-1)) {
            if (flushing) break;
            flushing = true;
            continue;
        }
        if (errno != E2BIG || capacity > SIZE_MAX / 2) {
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity));
        if (grown == nullptr) std::free(buffer);
        buffer = grown;
    }
    iconv_close(cd);
    if (buffer == nullptr) return -1;
    *out = buffer;
    *outLength = used;
    return 0;
}

extern "C" const char* lm_get_default_charset(const uint8_t* data, size_t length) {
    if (data != nullptr) {
        for (size_t i = 0; i < length; ++i) {
            if (data[i] >= 0x80) return "iso-8859-1";
        }
    }
    return "us-ascii";
}

// Conversion between a part's declared charset and UTF-8, over the C library's iconv.
#include "extension/mime/lossless_mime.h"
#include "extension/mime/mime_document.h"
#include "extension/mime/mime_growing_buffer.h"
#include "extension/mime/utf8_repair.h"
#include "platform/foundation/charsets/charset_labels.h"

#include <iconv.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tolvane::mime::GrowingBuffer;
using tolvane::mime::unknownCharset;

const iconv_t noConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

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

// Opens a converter from `fixed` to the part's charset; a name iconv does not know (or one that
// is not plain) falls back to `fallback` when there is one.
iconv_t openConverter(const char* fixed, const char* charset, const char* fallback) {
    iconv_t cd = noConverter;
    if (isPlainCharsetName(charset)) {
        cd = iconv_open(charset, fixed);
        if (cd != noConverter) keepModuleLoaded(fixed, charset, true);
    }
    if (cd == noConverter && fallback != nullptr) {
        cd = iconv_open(fallback, fixed);
        if (cd != noConverter) keepModuleLoaded(fixed, fallback, true);
    }
    return cd;
}

void copyName(char (&name)[64], const char* charset, const char* fallback) {
    tolvane::mime::copyBounded(name, sizeof name,
                               (charset == nullptr || charset[0] == '\0') ? fallback : charset);
}

bool hasEightBitByte(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) return true;
    }
    return false;
}

int copyOut(const char* bytes, size_t length, uint8_t** out, size_t* outLength) {
    auto* buffer = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
    if (buffer == nullptr) return -1;
    if (length > 0) std::memcpy(buffer, bytes, length);
    *out = buffer;
    *outLength = length;
    return 0;
}

int copyUnchanged(const uint8_t* src, size_t length, uint8_t** out, size_t* outLength) {
    return copyOut(reinterpret_cast<const char*>(src), length, out, outLength);
}

int copyString(const std::string& text, uint8_t** out, size_t* outLength) {
    return copyOut(text.data(), text.size(), out, outLength);
}

using tolvane::mime::CharsetReading;

// Bytes whose label does not say how to read them: as they are when they are ASCII, else as
// UTF-8 when well-formed, else as Windows-1252.
int readByFallback(const uint8_t* src, size_t length, uint8_t** out, size_t* outLength,
                   CharsetReading* reading) {
    if (!hasEightBitByte(src, length)) return copyUnchanged(src, length, out, outLength);
    tolvane::charsets::FallbackReading text = tolvane::charsets::readUtf8OrWindows1252(src, length);
    reading->fallbackCharset = text.charset.data();
    return copyString(text.utf8, out, outLength);
}

enum class Conversion { finished, stopped, outOfMemory };

// Runs `cd` over the input into `out`, doubling the buffer whenever iconv reports it full.
// With `flush`, a second pass (null input) returns a stateful charset such as ISO-2022-JP to its
// initial shift state, which needs its own closing escape. `stopped`: iconv met input it does
// not convert (skipped input reports EILSEQ once the rest is converted; an incomplete sequence
// at the end reports EINVAL); what came before is kept in `out` either way.
Conversion convertGrowing(iconv_t cd, const uint8_t* src, size_t length, bool flush,
                          GrowingBuffer& out) {
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(src));
    size_t inLeft = length;
    bool flushing = false;
    while (true) {
        char* produced = reinterpret_cast<char*>(out.data + out.length);
        size_t outLeft = out.capacity - out.length;
        const size_t result = flushing ? iconv(cd, nullptr, nullptr, &produced, &outLeft)
                                       : iconv(cd, &in, &inLeft, &produced, &outLeft);
        out.length = out.capacity - outLeft;
        if (result != static_cast<size_t>(-1)) {
            if (!flush || flushing) return Conversion::finished;
            flushing = true;
            continue;
        }
        if (errno != E2BIG) return Conversion::stopped;
        if (!out.grow()) return Conversion::outOfMemory;
    }
}

// Converts with iconv into UTF-8, skipping bytes that are not text of the charset (the reading
// is then not faithful); `unknownCharset` when iconv does not know it.
int convertToUtf8(const uint8_t* src, size_t length, const char* converterName, uint8_t** out,
                  size_t* outLength, CharsetReading* reading) {
    if (length > (SIZE_MAX - 1) / 4) return -1;
    if (!isPlainCharsetName(converterName)) return unknownCharset;
    iconv_t cd = iconv_open("UTF-8//IGNORE", converterName);
    if (cd == noConverter) return unknownCharset;
    keepModuleLoaded("UTF-8//IGNORE", converterName, false);
    // Four bytes per input byte hold most charsets; one that expands further (TSCII writes up
    // to four characters for one byte) grows the buffer and the conversion goes on.
    GrowingBuffer buffer;
    Conversion conversion = Conversion::outOfMemory;
    if (buffer.reserve(4 * length + 1)) conversion = convertGrowing(cd, src, length, false, buffer);
    iconv_close(cd);
    if (conversion == Conversion::outOfMemory) {
        std::free(buffer.data);
        return -1;
    }
    if (conversion == Conversion::stopped) reading->faithful = false;
    *out = buffer.data;
    *outLength = buffer.length;
    return 0;
}

// UTF-16 text starts with a byte-order mark when it says its byte order itself.
int readUtf16(const uint8_t* src, size_t length, std::string_view converterName, uint8_t** out,
              size_t* outLength, CharsetReading* reading) {
    if (length >= 2 && ((src[0] == 0xFE && src[1] == 0xFF) || (src[0] == 0xFF && src[1] == 0xFE))) {
        reading->byteOrderMark = src[0] == 0xFE ? "UTF-16BE" : "UTF-16LE";
        return convertToUtf8(src + 2, length - 2, reading->byteOrderMark, out, outLength, reading);
    }
    const int result =
        convertToUtf8(src, length, std::string(converterName).c_str(), out, outLength, reading);
    return result == unknownCharset ? -1 : result;
}

}  // namespace

namespace tolvane::mime {

bool isUtf16Label(const char* charset) {
    const std::optional<charsets::Encoding> encoding = charsets::encodingForLabel(charset);
    return encoding && (encoding->name == "UTF-16LE" || encoding->name == "UTF-16BE");
}

int unlabelledToUtf8(const uint8_t* src, size_t length, uint8_t** out, size_t* outLength,
                     CharsetReading* reading) {
    if (out == nullptr || outLength == nullptr || (src == nullptr && length > 0)) return -1;
    *out = nullptr;
    return readByFallback(src, length, out, outLength, reading);
}

// Reads a part as mail readers do: the label by the standard's list (case and white space
// ignored); UTF-8 that is not well-formed, ASCII with eight-bit bytes and unknown labels
// sequence by sequence (each well-formed UTF-8 sequence as UTF-8, every other byte as
// Windows-1252); other charsets through iconv, skipping what is not text of the charset (and
// saying so).
int charsetToUtf8(const uint8_t* src, size_t length, const char* charset, uint8_t** out,
                  size_t* outLength, CharsetReading* reading) {
    if (out == nullptr || outLength == nullptr || (src == nullptr && length > 0)) return -1;
    *out = nullptr;
    char name[64];
    copyName(name, charset, "iso-8859-1");
    if (charsets::isAsciiLabel(name)) return readByFallback(src, length, out, outLength, reading);
    const std::optional<charsets::Encoding> encoding = charsets::encodingForLabel(name);
    if (!encoding) {
        const int result = convertToUtf8(src, length, name, out, outLength, reading);
        if (result != unknownCharset) return result;
        return readByFallback(src, length, out, outLength, reading);
    }
    if (encoding->isUtf8()) {
        if (charsets::isWellFormedUtf8(src, length))
            return copyUnchanged(src, length, out, outLength);
        // Sequence by sequence: one stray byte must not turn the whole part into other letters.
        return readByFallback(src, length, out, outLength, reading);
    }
    if (encoding->isWindows1252())
        return copyString(charsets::windows1252ToUtf8(src, length), out, outLength);
    if (encoding->isReplacement()) {
        // The standard reads such text as one U+FFFD: nothing of it can be read.
        reading->faithful = false;
        return copyString("\xEF\xBF\xBD", out, outLength);
    }
    if (encoding->name == "UTF-16LE" || encoding->name == "UTF-16BE")
        return readUtf16(src, length, encoding->converterName, out, outLength, reading);
    const int result = convertToUtf8(src, length, std::string(encoding->converterName).c_str(), out,
                                     outLength, reading);
    return result == unknownCharset ? -1 : result;
}

}  // namespace tolvane::mime

extern "C" int lm_charset_to_utf8(const uint8_t* src, size_t length, const char* charset,
                                  uint8_t** out, size_t* outLength) {
    tolvane::mime::CharsetReading reading;
    return tolvane::mime::charsetToUtf8(src, length, charset, out, outLength, &reading);
}

namespace tolvane::mime {

int utf8ToLabelledCharset(const uint8_t* src, size_t length, const char* charset, uint8_t** out,
                          size_t* outLength) {
    if (out == nullptr || outLength == nullptr || (src == nullptr && length > 0)) return -1;
    *out = nullptr;
    char name[64];
    copyName(name, charset, "us-ascii");
    const std::optional<charsets::Encoding> encoding = charsets::encodingForLabel(name);
    // UTF-8 goes out well-formed whatever the text holds.
    if (encoding && encoding->isUtf8()) return copyString(repairUtf8(src, length), out, outLength);
    if (encoding && encoding->isReplacement()) return -1;
    if (length > SIZE_MAX / 2 - 16) return -1;

    // Written as it is read: the standard's encoding for a label it lists (text under
    // "iso-8859-1" is Windows-1252), except that ASCII stays ASCII; else the label itself when
    // iconv knows it.
    const bool standard = encoding && !charsets::isAsciiLabel(name);
    const std::string converterName =
        standard ? std::string(encoding->converterName) : std::string(name);
    iconv_t cd = openConverter("UTF-8", converterName.c_str(), nullptr);
    if (cd == noConverter && !standard) {
        // A label nobody knows: every reader takes ASCII for ASCII under it, but no other text.
        if (hasEightBitByte(src, length)) return unknownCharset;
        return copyUnchanged(src, length, out, outLength);
    }
    if (cd == noConverter) return -1;
    GrowingBuffer buffer;
    Conversion conversion = Conversion::outOfMemory;
    if (buffer.reserve(length + 16)) conversion = convertGrowing(cd, src, length, true, buffer);
    iconv_close(cd);
    if (conversion != Conversion::finished) {
        std::free(buffer.data);
        return -1;
    }
    *out = buffer.data;
    *outLength = buffer.length;
    return 0;
}

}  // namespace tolvane::mime

extern "C" int lm_utf8_to_charset(const uint8_t* src, size_t length, const char* charset,
                                  uint8_t** out, size_t* outLength) {
    const int result = tolvane::mime::utf8ToLabelledCharset(src, length, charset, out, outLength);
    if (result != tolvane::mime::unknownCharset) return result;
    // A label nobody knows is read as UTF-8 when its bytes are: new text goes out that way.
    return copyString(tolvane::repairUtf8(src, length), out, outLength);
}

// Eight-bit text that names no charset, named as the engine reads it: sequence by sequence, so
// UTF-8 with a stray byte is still UTF-8 (the stray byte alone read as Windows-1252), and only
// text in which no UTF-8 sequence was read is "iso-8859-1" (read as Windows-1252).
extern "C" const char* lm_get_default_charset(const uint8_t* data, size_t length) {
    if (data == nullptr || !hasEightBitByte(data, length)) return "us-ascii";
    const tolvane::charsets::FallbackReading reading =
        tolvane::charsets::readUtf8OrWindows1252(data, length);
    return reading.charset == "windows-1252" ? "iso-8859-1" : "utf-8";
}

// Base64 and quoted-printable. Decoders are lenient (bad input is skipped or copied through);
// encoders write exactly the line breaks they are asked for.
#include "extension/mime/lossless_mime.h"

#include <cstring>

namespace {

constexpr uint8_t CR = '\r';
constexpr uint8_t LF = '\n';
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr int padValue = 64;
constexpr int notInAlphabet = -1;

struct Base64Table {
    signed char value[256];
    constexpr Base64Table() : value{} {
        for (int i = 0; i < 256; ++i) value[i] = notInAlphabet;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        value[static_cast<unsigned char>('=')] = padValue;
    }
};
constexpr Base64Table base64Table;

bool isBase64Space(uint8_t c) {
    return c == ' ' || c == '\t' || c == CR || c == LF;
}

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Output cursor with a capacity; every write is checked first.
struct Writer {
    uint8_t* dst;
    size_t capacity;
    size_t length;
    bool put(const char* bytes, size_t n) {
        if (capacity - length < n) return false;
        std::memcpy(dst + length, bytes, n);
        length += n;
        return true;
    }
};

}  // namespace

extern "C" int lm_base64_decode(const uint8_t* src, size_t length, uint8_t* dst,
                                size_t* outLength) {
    if (src == nullptr || dst == nullptr) length = 0;
    size_t i = 0;
    size_t n = 0;
    for (;;) {
        while (i < length && isBase64Space(src[i])) ++i;
        if (i >= length || src[i] == '=') break;
        int values[4];
        int count = 0;
        while (count < 4 && i < length) {
            const int v = base64Table.value[src[i++]];
            if (v != notInAlphabet) values[count++] = v;
        }
        if (count < 4) break;
        const int a = values[0], b = values[1], c = values[2], d = values[3];
        dst[n++] = static_cast<uint8_t>((a * 4 + b / 16) % 256);
        if (c != padValue) dst[n++] = static_cast<uint8_t>((b * 16 + c / 4) % 256);
        if (c != padValue && d != padValue) dst[n++] = static_cast<uint8_t>((c * 64 + d) % 256);
    }
    if (outLength != nullptr) *outLength = n;
    return 0;
}

extern "C" int lm_base64_encode(const uint8_t* src, size_t length, uint8_t* dst, size_t* outLength,
                                bool wrapLines, bool crlf) {
    if (src == nullptr || dst == nullptr) length = 0;
    size_t n = 0;
    size_t lineLength = 0;
    for (size_t i = 0; i < length; i += 3) {
        const size_t remaining = length - i;
        const uint32_t b0 = src[i];
        const uint32_t b1 = remaining > 1 ? src[i + 1] : 0;
        const uint32_t b2 = remaining > 2 ? src[i + 2] : 0;
        const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        dst[n++] = static_cast<uint8_t>(alphabet[(group >> 18) & 63]);
        dst[n++] = static_cast<uint8_t>(alphabet[(group >> 12) & 63]);
        dst[n++] = remaining > 1 ? static_cast<uint8_t>(alphabet[(group >> 6) & 63]) : '=';
        dst[n++] = remaining > 2 ? static_cast<uint8_t>(alphabet[group & 63]) : '=';
        lineLength += 4;
        if (wrapLines && lineLength >= 76 && remaining > 3) {
            if (crlf) dst[n++] = CR;
            dst[n++] = LF;
            lineLength = 0;
        }
    }
    if (outLength != nullptr) *outLength = n;
    return 0;
}

extern "C" size_t lm_qp_soft_break_length(const uint8_t* data, size_t length, size_t position) {
    if (data == nullptr || position >= length || data[position] != '=') return 0;
    size_t i = position + 1;
    if (i == length) return 1;
    while (i < length && (data[i] == ' ' || data[i] == '\t')) ++i;
    if (i == length) return length - position;
    if (data[i] == LF) return i + 1 - position;
    if (data[i] == CR) {
        if (i + 1 < length && data[i + 1] == LF) return i + 2 - position;
        return i + 1 - position;
    }
    return 0;
}

extern "C" int lm_qp_decode(const uint8_t* src, size_t length, uint8_t* dst, size_t* outLength) {
    if (src == nullptr || dst == nullptr) length = 0;
    size_t n = 0;
    size_t i = 0;
    while (i < length) {
        const uint8_t c = src[i];
        if (c != '=') {
            dst[n++] = c;
            ++i;
            continue;
        }
        const size_t softBreak = lm_qp_soft_break_length(src, length, i);
        if (softBreak > 0) {
            i += softBreak;
        } else if (length - i - 1 < 2) {
            dst[n++] = '=';
            ++i;
        } else if (hexValue(src[i + 1]) >= 0 && hexValue(src[i + 2]) >= 0) {
            dst[n++] = static_cast<uint8_t>(hexValue(src[i + 1]) * 16 + hexValue(src[i + 2]));
            i += 3;
        } else {
            dst[n++] = '=';
            dst[n++] = src[i + 1];
            i += 2;
        }
    }
    if (outLength != nullptr) *outLength = n;
    return 0;
}

extern "C" int lm_qp_encode(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity,
                            size_t* outLength, bool softBreaks, bool crlf) {
    if (src == nullptr) length = 0;
    Writer out{dst, dst != nullptr ? capacity : 0, 0};
    const char* lineBreak = crlf ? "\r\n" : "\n";
    const size_t lineBreakLength = crlf ? 2 : 1;
    size_t lineStart = 0;
    while (lineStart < length) {
        // The line runs up to its LF (a CR before it belongs to the terminator); a lone CR does
        // not end a line.
        size_t lf = lineStart;
        while (lf < length && src[lf] != LF) ++lf;
        const bool terminated = lf < length;
        // Only the CR of a CR LF, or a lone CR that ends the text, is the line break; every
        // other CR is text (in UTF-7 it ends a base64 run) and goes out escaped, as any control
        // byte, also among the trailing blanks or right before the break.
        const bool endsWithLoneCr = !terminated && lf > lineStart && src[lf - 1] == CR;
        const bool crBeforeLf = terminated && lf > lineStart && src[lf - 1] == CR;
        const size_t contentEnd = (crBeforeLf || endsWithLoneCr) ? lf - 1 : lf;
        // The run of spaces and tabs that ends the line.
        size_t trailingStart = contentEnd;
        while (trailingStart > lineStart &&
               (src[trailingStart - 1] == ' ' || src[trailingStart - 1] == '\t')) {
            --trailingStart;
        }
        size_t outputLine = 0;
        // Whether the output line holds only spaces and tabs so far: a "-" there is escaped, so
        // that no output line can read as a multipart delimiter ("--" after optional blanks).
        bool lineBlank = true;
        for (size_t i = lineStart; i < contentEnd; ++i) {
            const uint8_t c = src[i];
            bool escape = c == '=' || (c < 0x20 && c != '\t') || c >= 0x7F ||
                          ((c == ' ' || c == '\t') && i >= trailingStart) ||
                          (c == '-' && lineBlank);
            if (softBreaks && outputLine > 0 && outputLine + (escape ? 3 : 1) >= 76) {
                if (!out.put("=", 1) || !out.put(lineBreak, lineBreakLength)) return -1;
                outputLine = 0;
                lineBlank = true;
                escape = escape || c == '-';
            }
            char chunk[3];
            size_t chunkLength = 1;
            if (escape) {
                chunk[0] = '=';
                chunk[1] = hexDigits[c >> 4];
                chunk[2] = hexDigits[c & 15];
                chunkLength = 3;
            } else {
                chunk[0] = static_cast<char>(c);
            }
            if (!out.put(chunk, chunkLength)) return -1;
            outputLine += chunkLength;
            lineBlank = lineBlank && !escape && (c == ' ' || c == '\t');
        }
        if (terminated || endsWithLoneCr) {
            if (!out.put(lineBreak, lineBreakLength)) return -1;
        }
        lineStart = terminated ? lf + 1 : length;
    }
    if (outLength != nullptr) *outLength = out.length;
    return 0;
}

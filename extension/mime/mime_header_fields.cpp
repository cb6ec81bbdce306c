/*
 * Looks up fields in a raw header block, where every line is bounded by explicit lengths, and
 * parses field values that are NUL-terminated strings. The lookup goes line by line, matches names
 * without regard to ASCII case, and copies each hit, unfolded and cut to size, into the buffer of
 * its request. The parsers for content type, transfer encoding and disposition take such a string
 * and never see the block itself. No state is kept between calls, so they can run in any order.
 */
#include "extension/mime/mime_header_fields.h"

#include "extension/mime/lossless_mime.h"
#include "extension/mime/mime_document.h"
#include "extension/mime/mime_scan.h"
#include "platform/foundation/charsets/charset_parameter.h"

#include <cstring>
#include <string>

namespace tolvane::mime {
namespace {

bool isSpaceOrTab(uint8_t c) {
    return c == ' ' || c == '\t';
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Folds only A to Z, so matching does not depend on the locale and bytes beyond ASCII stay as they
// are.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// End of the line that starts at `start` (first CR or LF, or the end of the block).
size_t lineEnd(const uint8_t* h, size_t length, size_t start) {
    return findLineBreak(h, start, length);
}

// Position after the terminator of a line that ends at `end`.
size_t afterTerminator(const uint8_t* h, size_t length, size_t end) {
    // CR LF counts as one terminator, a lone CR or LF as one too. A line that runs to the end of
    // the block has none, so the result stays at `length`.
    if (end >= length) return length;
    if (h[end] == CR && end + 1 < length && h[end + 1] == LF) return end + 2;
    return end + 1;
}

// Reads a token of up to `limit` characters, lowercased, stopping at NUL or any of `stops` or
// white space.
const char* readToken(const char* p, char* out, size_t limit, const char* stops) {
    // `out` needs room for `limit` + 1 bytes. The NUL test comes before strchr, which would
    // otherwise find the terminator of `stops`.
    size_t n = 0;
    while (*p != '\0' && n < limit && !isAsciiSpace(*p) && std::strchr(stops, *p) == nullptr) {
        out[n++] = lower(*p++);
    }
    out[n] = '\0';
    return p;
}

// Reads a parameter value (quoted or not) of up to 255 characters, keeping its case.
const char* readParameterValue(const char* p, char* out) {
    constexpr size_t limit = 255;
    size_t n = 0;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"' && n < limit) {
            // A backslash pair yields its second character alone, so `a\"b` gives `a"b` and the
            // escaped quote does not end the value.
            if (*p == '\\' && p[1] != '\0') {
                out[n++] = p[1];
                p += 2;
            } else {
                out[n++] = *p++;
            }
        }
        if (*p == '"') ++p;
    } else {
        while (*p != '\0' && n < limit && !isAsciiSpace(*p) && *p != '(' && *p != ';')
            out[n++] = *p++;
    }
    out[n] = '\0';
    return p;
}

void copyCut(char* destination, size_t size, const char* source) {
    size_t n = 0;
    while (n + 1 < size && source[n] != '\0') {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = '\0';
}

// fieldNameColon itself, inlined into the header walk (which runs it for every line and field).
[[gnu::always_inline]] inline size_t colonAfterName(const uint8_t* line, size_t lineLength,
                                                    const char* name, size_t nameLength) {
    // A match needs at least one byte after the name for the colon. That keeps 0 free to mean "no
    // match", as the colon of a non-empty name is never at offset 0.
    if (lineLength <= nameLength) return 0;
    for (size_t i = 0; i < nameLength; ++i) {
        if (lower(static_cast<char>(line[i])) != lower(name[i])) return 0;
    }
    size_t colon = nameLength;
    while (colon < lineLength && isSpaceOrTab(line[colon])) ++colon;
    // Blanks before the colon are accepted: "Subject : x" gives 8 for the seven-letter name.
    return colon < lineLength && line[colon] == ':' ? colon : 0;
}

}  // namespace

size_t fieldNameColon(const uint8_t* line, size_t lineLength, const char* name, size_t nameLength) {
    return colonAfterName(line, lineLength, name, nameLength);
}

// Copies the value of the field whose name ends at `colon`, unfolding continuation lines.
void copyFieldValue(const uint8_t* header, size_t length, size_t colon, size_t end, char* out,
                    size_t size) {
    // `colon` and `end` are offsets into the whole block, not into the line, and `size` must be at
    // least 1 for the terminator.
    size_t p = colon + 1;
    while (p < end && isSpaceOrTab(header[p])) ++p;
    size_t n = 0;
    size_t currentEnd = end;
    for (;;) {
        for (; p < currentEnd; ++p) {
            if (n + 1 < size) out[n++] = static_cast<char>(header[p]);
        }
        if (currentEnd >= length) break;
        const size_t following = afterTerminator(header, length, currentEnd);
        // Only a line that begins with a space or tab continues the field. A full buffer also ends
        // the copy, which leaves room for the NUL.
        if (following >= length || !isSpaceOrTab(header[following]) || n + 1 >= size) break;
        // The line break becomes one space and the continuation's own indentation is copied after
        // it, so "a;" folded before " b" reads "a;" then two spaces then "b".
        out[n++] = ' ';
        p = following;
        currentEnd = lineEnd(header, length, following);
    }
    while (n > 0 &&
           (out[n - 1] == ' ' || out[n - 1] == '\t' || out[n - 1] == '\r' || out[n - 1] == '\n'))
        --n;
    out[n] = '\0';
}

void findHeaderFields(const uint8_t* header, size_t length, HeaderFieldRequest* requests,
                      size_t count) {
    // Counts the requests still open, so that the walk can stop as soon as the last one is filled.
    // A request of size 0 is not counted and stays not found.
    size_t missing = 0;
    for (size_t r = 0; r < count; ++r) {
        requests[r].found = false;
        if (requests[r].size > 0) {
            requests[r].out[0] = '\0';
            ++missing;
        }
    }
    size_t pos = 0;
    while (pos < length && missing > 0) {
        const size_t end = lineEnd(header, length, pos);
        const size_t next = afterTerminator(header, length, end);
        // Empty lines and continuation lines cannot start a field; a name inside folded text is
        // therefore not taken for one.
        if (end > pos && !isSpaceOrTab(header[pos])) {
            for (size_t r = 0; r < count; ++r) {
                HeaderFieldRequest& request = requests[r];
                // The first occurrence of a field wins. The loop goes on after a match, so two
                // requests for the same name are both filled from that line.
                if (request.found || request.size == 0) continue;
                const size_t colon = colonAfterName(header + pos, end - pos, request.name,
                                                    std::strlen(request.name));
                if (colon == 0) continue;
                copyFieldValue(header, length, pos + colon, end, request.out, request.size);
                // Set even when the value is empty, which tells an empty field from an absent one.
                request.found = true;
                --missing;
            }
        }
        pos = next;
    }
}

bool findHeaderField(const uint8_t* header, size_t length, const char* name, char* out,
                     size_t size) {
    HeaderFieldRequest request{name, out, size, false};
    findHeaderFields(header, length, &request, 1);
    return request.found;
}

const char* skipCommentsAndSpace(const char* p) {
    for (;;) {
        while (*p != '\0' && isAsciiSpace(*p)) ++p;
        if (*p != '(') return p;
        // Comments nest: in "(a(b)c) x" the depth goes 1, 2, 1, 0 and only the last parenthesis
        // ends it. Escaped parentheses do not count, and an unclosed comment runs to the end of
        // the string.
        int depth = 0;
        while (*p != '\0') {
            if (*p == '\\') {
                ++p;
                if (*p == '\0') return p;
                ++p;
                continue;
            }
            if (*p == '(') {
                ++depth;
            } else if (*p == ')') {
                --depth;
                if (depth == 0) {
                    ++p;
                    break;
                }
            }
            ++p;
        }
        if (*p == '\0') return p;
    }
}

void parseContentType(const char* value, ContentTypeValue* out) {
    std::memset(out, 0, sizeof *out);
    const char* p = skipCommentsAndSpace(value);
    p = readToken(p, out->type, 63, "(/;");
    p = skipCommentsAndSpace(p);
    if (*p == '/') {
        p = skipCommentsAndSpace(p + 1);
        p = readToken(p, out->subtype, 63, "(;");
    }
    // The charset may be given in the forms of RFC 2231 (charset*=utf-8''utf-8, or in pieces).
    charsets::CharsetParameter charset;
    for (;;) {
        p = skipCommentsAndSpace(p);
        if (*p == '\0') break;
        // Anything between a value and the next semicolon is skipped, including the rest of a name
        // longer than 63 characters.
        if (*p != ';') {
            ++p;
            continue;
        }
        p = skipCommentsAndSpace(p + 1);
        char name[64];
        p = readToken(p, name, 63, "(;=");
        p = skipCommentsAndSpace(p);
        // A parameter without "=" is dropped. `p` may already stand on the next semicolon, so it
        // is not advanced here.
        if (*p != '=') continue;
        p = skipCommentsAndSpace(p + 1);
        char parameter[256];
        p = readParameterValue(p, parameter);
        if (std::strcmp(name, "boundary") == 0) {
            copyCut(out->boundary, sizeof out->boundary, parameter);
        } else if (std::strcmp(name, "start") == 0) {
            copyCut(out->start, sizeof out->start, parameter);
            out->hasStart = true;
        } else if (std::strcmp(name, "format") == 0) {
            out->formatFlowed = equalsIgnoringCase(parameter, "flowed");
        } else if (std::strcmp(name, "delsp") == 0) {
            out->delSp = equalsIgnoringCase(parameter, "yes");
        } else {
            // Other names go to the collector, as a charset may come in several pieces; its value
            // is read only after the last parameter.
            charset.offer(name, parameter);
        }
    }
    copyCut(out->charset, sizeof out->charset, charset.value().c_str());
}

int32_t parseTransferEncoding(const char* value) {
    char lowered[64];
    size_t n = 0;
    while (n < 63 && value[n] != '\0') {
        lowered[n] = lower(value[n]);
        ++n;
    }
    lowered[n] = '\0';
    // Matches anywhere in the first 63 characters, so "x-base64" counts as base64. The first hit
    // in this order decides, and an empty or unknown value falls through to 7bit.
    if (std::strstr(lowered, "base64") != nullptr) return LM_ENCODING_BASE64;
    if (std::strstr(lowered, "quoted-printable") != nullptr) return LM_ENCODING_QUOTED_PRINTABLE;
    if (std::strstr(lowered, "qp") != nullptr) return LM_ENCODING_QUOTED_PRINTABLE;
    if (std::strstr(lowered, "8bit") != nullptr) return LM_ENCODING_8BIT;
    if (std::strstr(lowered, "binary") != nullptr) return LM_ENCODING_BINARY;
    return LM_ENCODING_7BIT;
}

bool isAttachmentDisposition(const char* value) {
    const char* p = skipCommentsAndSpace(value);
    static const char word[] = "attachment";
    for (size_t i = 0; i < sizeof word - 1; ++i) {
        // A shorter value fails here at its NUL, so nothing past the terminator is read.
        if (lower(p[i]) != word[i]) return false;
    }
    const char after = p[sizeof word - 1];
    // The word must end here: "attachment;" passes, "attachments" does not.
    return after == '\0' || after == '(' || after == ';' || isAsciiSpace(after);
}

}  // namespace tolvane::mime

// Turns the message bytes into the part tree. Nothing is copied but header values: every node
// records offsets into the caller's bytes.
#include "extension/mime/mime_document.h"
#include "extension/mime/mime_header_fields.h"
#include "extension/mime/mime_scan.h"

#include <cstdlib>
#include <cstring>

namespace tolvane::mime {
namespace {

constexpr int maxDepth = 64;
constexpr size_t qpDelimiterWindow = 600;

char* duplicate(const char* s) {
    const size_t n = std::strlen(s);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy != nullptr) std::memcpy(copy, s, n + 1);
    return copy;
}

// Whether a line reads as a header field: a name of visible ASCII characters other than the
// colon, then the colon.
bool isFieldLine(const uint8_t* line, size_t length) {
    size_t i = 0;
    while (i < length && line[i] > ' ' && line[i] < 0x7F && line[i] != ':') ++i;
    return i > 0 && i < length && line[i] == ':';
}

// A part without a blank line: its leading lines that read as header fields (with their
// continuation lines) are still its header block, as other mail readers take them, and the line
// break after the last of them stands for the separator. An attachment whose body is empty is
// written that way, and reading its fields as text would offer them for translation. A part
// whose first line is no field has no header block.
void splitUnseparatedHeader(const uint8_t* p, size_t length, size_t* headerLength,
                            size_t* separatorLength) {
    const auto afterBreak = [&](size_t at) {
        if (at >= length) return at;
        return at + ((p[at] == CR && at + 1 < length && p[at + 1] == LF) ? 2 : 1);
    };
    size_t position = 0;
    size_t fieldsEnd = 0;
    bool sawField = false;
    while (position < length) {
        const size_t end = findLineBreak(p, position, length);
        const uint8_t* line = p + position;
        const size_t n = end - position;
        const bool continuation = sawField && n > 0 && (line[0] == ' ' || line[0] == '\t');
        if (!continuation && !isFieldLine(line, n)) {
            // An empty line (CR LF then LF) still ends the block as a blank line.
            if (sawField && n == 0) position = afterBreak(end);
            break;
        }
        sawField = true;
        fieldsEnd = end;
        position = afterBreak(end);
    }
    if (!sawField) return;
    *headerLength = fieldsEnd;
    *separatorLength = position - fieldsEnd;
}

// Finds where the header block ends: sets the header length and the separator length (both 0
// when the part has no header block, so that everything is body).
void splitHeader(const uint8_t* p, size_t length, size_t* headerLength, size_t* separatorLength) {
    *headerLength = 0;
    *separatorLength = 0;
    if (length == 0) return;
    if (p[0] == CR || p[0] == LF) {
        *separatorLength = (length >= 2 && p[0] == CR && p[1] == LF) ? 2 : 1;
        return;
    }
    // Only CR and LF can start a separator; a CR LF that does not begin CR LF CR LF is stepped
    // over as a pair.
    size_t i = findLineBreak(p, 0, length);
    while (i + 1 < length) {
        if ((p[i] == LF && p[i + 1] == LF) || (p[i] == CR && p[i + 1] == CR)) {
            *headerLength = i;
            *separatorLength = 2;
            return;
        }
        if (p[i] == CR && p[i + 1] == LF) {
            if (i + 3 < length && p[i + 2] == CR && p[i + 3] == LF) {
                *headerLength = i;
                *separatorLength = 4;
                return;
            }
            i = findLineBreak(p, i + 2, length);
            continue;
        }
        i = findLineBreak(p, i + 1, length);
    }
    splitUnseparatedHeader(p, length, headerLength, separatorLength);
}

// Counts CR LF pairs and bare LFs; a bare LF that is the last byte is not counted.
int32_t lineEndingStyle(const uint8_t* body, size_t length) {
    size_t crlf = 0;
    size_t lf = 0;
    const uint8_t* p = body;
    const uint8_t* end = body + length;
    while (p < end) {
        const auto* found =
            static_cast<const uint8_t*>(std::memchr(p, LF, static_cast<size_t>(end - p)));
        if (found == nullptr) break;
        if (found > body && found[-1] == CR) {
            ++crlf;
        } else if (found + 1 < end) {
            ++lf;
        }
        p = found + 1;
    }
    if (crlf > 2 * lf) return LM_EOL_CRLF;
    if (2 * crlf < lf) return LM_EOL_LF;
    return LM_EOL_MIXED;
}

void readContentFields(const uint8_t* header, size_t headerLength, lm_part* part) {
    char value[512];
    char encoding[128];
    char disposition[128];
    char contentId[256];
    HeaderFieldRequest fields[] = {{"Content-Type", value, sizeof value, false},
                                   {"Content-Transfer-Encoding", encoding, sizeof encoding, false},
                                   {"Content-Disposition", disposition, sizeof disposition, false},
                                   {"Content-ID", contentId, sizeof contentId, false}};
    findHeaderFields(header, headerLength, fields, 4);
    if (fields[0].found) {
        ContentTypeValue contentType;
        parseContentType(value, &contentType);
        part->type = duplicate(contentType.type);
        part->subtype = duplicate(contentType.subtype);
        if (contentType.boundary[0] != '\0') part->boundary = duplicate(contentType.boundary);
        if (contentType.charset[0] != '\0') part->charset = duplicate(contentType.charset);
        part->formatFlowed = contentType.formatFlowed;
        part->delSp = contentType.delSp;
        if (contentType.hasStart && std::strcmp(contentType.type, "multipart") == 0 &&
            std::strcmp(contentType.subtype, "related") == 0) {
            part->start = duplicate(contentType.start);
        }
        if (std::strcmp(contentType.type, "multipart") == 0) {
            part->kind = LM_KIND_MULTIPART;
        } else if (std::strcmp(contentType.type, "message") == 0 &&
                   std::strcmp(contentType.subtype, "rfc822") == 0) {
            part->kind = LM_KIND_MESSAGE;
        }
    } else {
        part->type = duplicate("text");
        part->subtype = duplicate("plain");
    }
    if (fields[1].found) part->transferEncoding = parseTransferEncoding(encoding);
    if (fields[2].found) part->isAttachment = isAttachmentDisposition(disposition);
    if (fields[3].found && contentId[0] != '\0') part->contentId = duplicate(contentId);
}

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes =XX escapes of a candidate delimiter line (at most its first 600 bytes).
size_t decodeDelimiterLine(const uint8_t* line, size_t length, uint8_t* out) {
    if (length > qpDelimiterWindow) length = qpDelimiterWindow;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == '=' && i + 2 < length && hexValue(line[i + 1]) >= 0 &&
            hexValue(line[i + 2]) >= 0) {
            out[n++] = static_cast<uint8_t>(hexValue(line[i + 1]) * 16 + hexValue(line[i + 2]));
            i += 2;
        } else {
            out[n++] = line[i];
        }
    }
    return n;
}

bool startsWith(const uint8_t* text, size_t length, const char* prefix, size_t prefixLength) {
    return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// Whether `position` is where a line's text starts: only spaces and tabs lie between it and the
// start of the body or the previous CR or LF.
bool startsLineText(const uint8_t* body, size_t position) {
    while (position > 0 && (body[position - 1] == ' ' || body[position - 1] == '\t')) --position;
    return position == 0 || body[position - 1] == CR || body[position - 1] == LF;
}

// The next line that starts with "--" (after its leading spaces and tabs), from `from` on;
// returns the body length when there is none. Looking for "--" instead of walking every line
// keeps the scan at memory speed over base64 and text bodies.
size_t nextDashLine(const uint8_t* body, size_t length, size_t from) {
    while (from + 1 < length) {
        const void* found = std::memchr(body + from, '-', length - from - 1);
        if (found == nullptr) break;
        const size_t position = static_cast<size_t>(static_cast<const uint8_t*>(found) - body);
        if (body[position + 1] == '-' && startsLineText(body, position)) return position;
        from = position + 1;
    }
    return length;
}

size_t lineLength(const uint8_t* body, size_t length, size_t start, size_t limit) {
    return findLineBreak(body, start, length - start > limit ? start + limit : length) - start;
}

// Whether a delimiter line the walk took is one that a strict reader takes too: the delimiter
// at the very start of the line, followed only by blanks, or by "--" and blanks for the close.
// Mail readers that read this way see another tree where the walk is more lenient (an indented
// line, a longer boundary that begins with this one, text after the delimiter).
bool isStrictDelimiterLine(const uint8_t* body, size_t length, size_t position,
                           const char* delimiter, size_t delimiterLength) {
    if (position > 0 && body[position - 1] != CR && body[position - 1] != LF) return false;
    if (!startsWith(body + position, length - position, delimiter, delimiterLength)) return false;
    size_t i = position + delimiterLength;
    if (i + 1 < length && body[i] == '-' && body[i + 1] == '-') i += 2;
    while (i < length && (body[i] == ' ' || body[i] == '\t')) ++i;
    return i == length || body[i] == CR || body[i] == LF;
}

bool isBoundaryValueEnd(uint8_t c) {
    return c == '"' || c == ';' || c == ' ' || c == '\t' || c == CR || c == LF;
}

bool equalsAsciiIgnoringCase(const uint8_t* text, const char* lower, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
        if (c != static_cast<uint8_t>(lower[i])) return false;
    }
    return true;
}

// Whether the body declares `boundary` as the boundary parameter of a Content-Type field
// (boundary=value or boundary="value"): the body then holds a multipart of its own that uses it.
bool declaresBoundary(const uint8_t* body, size_t length, const uint8_t* boundary,
                      size_t boundaryLength) {
    constexpr char parameter[] = "boundary=";
    constexpr size_t parameterLength = sizeof parameter - 1;
    if (boundaryLength == 0) return false;
    for (size_t from = 0; from + boundaryLength <= length;) {
        const void* found = memmem(body + from, length - from, boundary, boundaryLength);
        if (found == nullptr) return false;
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(found) - body);
        from = at + 1;
        const size_t end = at + boundaryLength;
        size_t start = at;
        const bool quoted = start > 0 && body[start - 1] == '"';
        if (quoted) --start;
        if (start < parameterLength ||
            !equalsAsciiIgnoringCase(body + start - parameterLength, parameter, parameterLength))
            continue;
        if (quoted ? (end < length && body[end] == '"')
                   : (end == length || isBoundaryValueEnd(body[end])))
            return true;
    }
    return false;
}

// Whether a line that begins with the delimiter but continues past it (other than the closing
// "--" and blanks) is the delimiter line of a multipart nested in this body ("--=_715==_.ALT"
// inside "=_715==_"): a strict reader compares the whole line, so it is the inner part's line,
// not one of ours.
bool isNestedDelimiterLine(const uint8_t* body, size_t length, size_t position,
                           size_t delimiterLength) {
    const size_t lineEnd = findLineBreak(body, position, length);
    size_t end = lineEnd;
    while (end > position && (body[end - 1] == ' ' || body[end - 1] == '\t')) --end;
    if (end - position >= delimiterLength + 2 && body[end - 1] == '-' && body[end - 2] == '-')
        end -= 2;
    if (end <= position + delimiterLength) return false;
    return declaresBoundary(body, length, body + position + 2, end - position - 2);
}

// Whether a line after the one at `position` begins with the delimiter.
bool hasDelimiterLineAfter(const uint8_t* body, size_t length, size_t position,
                           const char* delimiter, size_t delimiterLength) {
    for (size_t next = nextDashLine(body, length, position + 1); next < length;
         next = nextDashLine(body, length, next + 1)) {
        if (startsWith(body + next, length - next, delimiter, delimiterLength)) return true;
    }
    return false;
}

// Where the part after a delimiter line starts: after the line's line break (CR LF, LF or a lone
// CR), as strict readers read it; what follows the delimiter on its own line is padding.
size_t afterDelimiterLine(const uint8_t* body, size_t length, size_t position) {
    size_t start = findLineBreak(body, position, length);
    if (start < length && body[start] == CR) {
        ++start;
        if (start < length && body[start] == LF) ++start;
    } else if (start < length) {
        ++start;
    }
    return start;
}

// Records the starts of the delimiter lines of a multipart body; returns how many. Sets `lax`
// when a recorded line that starts a part is not one that a strict reader takes. The last line
// starts no part: read strictly it only belongs to the part before it, which then also holds it
// (and a lax closing line is one only when no delimiter line follows it).
size_t findDelimiterLines(const uint8_t* body, size_t length, const char* delimiter,
                          size_t delimiterLength, bool quotedPrintable, size_t* lines, bool* lax) {
    size_t count = 0;
    bool lastIsLax = false;
    uint8_t decoded[qpDelimiterWindow];
    for (size_t position = nextDashLine(body, length, 0);
         position < length && count < maxDelimiterLines;
         position = nextDashLine(body, length, position + 1)) {
        const uint8_t* text = body + position;
        const size_t available = length - position;
        // The delimiter holds no CR or LF, so a match lies within the line.
        bool matches = startsWith(text, available, delimiter, delimiterLength);
        bool closes = matches && available >= delimiterLength + 2 && text[delimiterLength] == '-' &&
                      text[delimiterLength + 1] == '-';
        if (quotedPrintable && !closes) {
            const size_t window = lineLength(body, length, position, qpDelimiterWindow);
            const size_t decodedLength = decodeDelimiterLine(text, window, decoded);
            if (!matches) matches = startsWith(decoded, decodedLength, delimiter, delimiterLength);
            if (matches) {
                closes = decodedLength >= delimiterLength + 2 && decoded[delimiterLength] == '-' &&
                         decoded[delimiterLength + 1] == '-';
            }
        }
        if (!matches) continue;
        const bool strict =
            isStrictDelimiterLine(body, length, position, delimiter, delimiterLength);
        if (!strict && isNestedDelimiterLine(body, length, position, delimiterLength)) continue;
        if (lastIsLax) *lax = true;
        lastIsLax = !strict;
        lines[count++] = position;
        if (closes) {
            if (lastIsLax &&
                hasDelimiterLineAfter(body, length, position, delimiter, delimiterLength))
                *lax = true;
            return count;
        }
    }
    if (lastIsLax && count == maxDelimiterLines) *lax = true;
    return count;
}

lm_part* parsePart(const uint8_t* data, size_t offset, size_t length, int depth);

// "--" and the boundary; false when the boundary is too long to be one.
bool formatDelimiter(const char* boundary, char (&delimiter)[512], size_t* delimiterLength) {
    const size_t boundaryLength = std::strlen(boundary);
    if (boundaryLength + 3 > sizeof delimiter) return false;
    delimiter[0] = '-';
    delimiter[1] = '-';
    std::memcpy(delimiter + 2, boundary, boundaryLength + 1);
    *delimiterLength = boundaryLength + 2;
    return true;
}

}  // namespace

size_t findMultipartDelimiterLines(const uint8_t* body, size_t length, const lm_part* multipart,
                                   size_t* lines, bool* lax) {
    char delimiter[512];
    size_t delimiterLength = 0;
    if (multipart->boundary == nullptr ||
        !formatDelimiter(multipart->boundary, delimiter, &delimiterLength))
        return 0;
    return findDelimiterLines(body, length, delimiter, delimiterLength,
                              multipart->transferEncoding == LM_ENCODING_QUOTED_PRINTABLE, lines,
                              lax);
}

namespace {

void splitMultipart(const uint8_t* data, lm_part* part, int depth) {
    if (part->bodyLength == 0) return;
    const uint8_t* body = data + part->bodyOffset;
    const size_t length = part->bodyLength;
    size_t* lines = static_cast<size_t*>(std::malloc(maxDelimiterLines * sizeof(size_t)));
    if (lines == nullptr) return;
    const size_t count =
        findMultipartDelimiterLines(body, length, part, lines, &part->laxDelimiterLines);
    if (count >= 2) {
        part->children = static_cast<lm_part**>(std::malloc((count - 1) * sizeof(lm_part*)));
    }
    if (part->children != nullptr) {
        part->childCapacity = count - 1;
        for (size_t i = 1; i < count; ++i) {
            const size_t start = afterDelimiterLine(body, length, lines[i - 1]);
            // The part ends before the line break of the next delimiter line, indentation
            // included: a replaced body must not swallow it, or the delimiter would no longer
            // start a line.
            size_t end = lines[i];
            while (end > start && (body[end - 1] == ' ' || body[end - 1] == '\t')) --end;
            if (end > start && body[end - 1] == LF) --end;
            if (end > start && body[end - 1] == CR) --end;
            if (end <= start) continue;
            lm_part* child = parsePart(data, part->bodyOffset + start, end - start, depth + 1);
            if (child == nullptr) continue;
            child->parent = part;
            part->children[part->childCount++] = child;
        }
    }
    std::free(lines);
}

lm_part* parsePart(const uint8_t* data, size_t offset, size_t length, int depth) {
    if (length == 0 || depth >= maxDepth) return nullptr;
    auto* part = static_cast<lm_part*>(std::calloc(1, sizeof(lm_part)));
    if (part == nullptr) return nullptr;
    const uint8_t* p = data + offset;
    size_t headerLength = 0;
    size_t separatorLength = 0;
    splitHeader(p, length, &headerLength, &separatorLength);
    part->headerOffset = offset;
    part->headerLength = headerLength;
    part->separatorOffset = offset + headerLength;
    part->separatorLength = separatorLength;
    part->bodyOffset = offset + headerLength + separatorLength;
    part->bodyLength = length - headerLength - separatorLength;
    part->lineEndingStyle = lineEndingStyle(data + part->bodyOffset, part->bodyLength);
    readContentFields(p, headerLength, part);
    if (part->kind == LM_KIND_MULTIPART && part->boundary != nullptr)
        splitMultipart(data, part, depth);
    return part;
}

void freePart(lm_part* part) {
    if (part == nullptr) return;
    for (size_t i = 0; i < part->childCount; ++i) freePart(part->children[i]);
    std::free(part->children);
    std::free(part->type);
    std::free(part->subtype);
    std::free(part->boundary);
    std::free(part->charset);
    std::free(part->start);
    std::free(part->contentId);
    std::free(part);
}

const char* orEmpty(const char* s) {
    return s != nullptr ? s : "";
}

int32_t rootContentType(const lm_part* root) {
    const char* type = orEmpty(root->type);
    const char* subtype = orEmpty(root->subtype);
    if (std::strcmp(type, "multipart") == 0) return LM_CONTENT_MULTIPART;
    if (std::strcmp(type, "message") == 0) {
        return std::strcmp(subtype, "rfc822") == 0 ? LM_CONTENT_MESSAGE_RFC822 : LM_CONTENT_OTHER;
    }
    if (std::strcmp(type, "text") == 0) {
        if (std::strcmp(subtype, "plain") == 0) return LM_CONTENT_TEXT_PLAIN;
        if (std::strcmp(subtype, "html") == 0) return LM_CONTENT_TEXT_HTML;
        return LM_CONTENT_TEXT_OTHER;
    }
    return LM_CONTENT_OTHER;
}

size_t countDelimiterLines(const uint8_t* body, size_t length, const char* delimiter,
                           size_t delimiterLength) {
    size_t count = 0;
    for (size_t position = nextDashLine(body, length, 0); position < length;
         position = nextDashLine(body, length, position + 1)) {
        if (startsWith(body + position, length - position, delimiter, delimiterLength)) ++count;
    }
    return count;
}

bool takesLaxDelimiterLines(const lm_part* part) {
    if (part->laxDelimiterLines) return true;
    for (size_t i = 0; i < part->childCount; ++i) {
        if (takesLaxDelimiterLines(part->children[i])) return true;
    }
    return false;
}

void fillParseDiagnostics(lm_doc* doc) {
    lm_debug_info_t& d = doc->diagnostics;
    const lm_part* root = doc->root;
    d.rootContentType = rootContentType(root);
    copyBounded(d.rootContentSubtype, sizeof d.rootContentSubtype, root->subtype);
    if (root->boundary != nullptr) {
        copyBounded(d.rootBoundary, sizeof d.rootBoundary, root->boundary);
        if (root->kind == LM_KIND_MULTIPART && root->bodyLength > 0) {
            char delimiter[512];
            size_t delimiterLength = 0;
            if (formatDelimiter(root->boundary, delimiter, &delimiterLength)) {
                d.rootBoundaryLineMatchCount = countDelimiterLines(
                    doc->data + root->bodyOffset, root->bodyLength, delimiter, delimiterLength);
            }
        }
    }
    d.rootTransferEncoding = root->transferEncoding;
    d.rootChildrenCount = root->childCount;
    d.textPartCount = doc->textPartCount;
    for (size_t i = 0; i < doc->textPartCount; ++i) {
        switch (doc->textParts[i].contentType) {
            case LM_CONTENT_TEXT_PLAIN:
                ++d.plainCount;
                break;
            case LM_CONTENT_TEXT_HTML:
                ++d.htmlCount;
                break;
            default:
                ++d.otherTextCount;
                break;
        }
    }
}

}  // namespace

void separateHeader(const uint8_t* p, size_t length, size_t* headerLength,
                    size_t* separatorLength) {
    splitHeader(p, length, headerLength, separatorLength);
}

bool holdsDelimiterLine(const uint8_t* body, size_t length, const lm_part* multipart) {
    if (multipart->kind != LM_KIND_MULTIPART || multipart->boundary == nullptr) return false;
    char delimiter[512];
    size_t delimiterLength = 0;
    if (!formatDelimiter(multipart->boundary, delimiter, &delimiterLength)) return false;
    const bool quotedPrintable = multipart->transferEncoding == LM_ENCODING_QUOTED_PRINTABLE;
    uint8_t decoded[qpDelimiterWindow];
    for (size_t position = nextDashLine(body, length, 0); position < length;
         position = nextDashLine(body, length, position + 1)) {
        const uint8_t* text = body + position;
        if (startsWith(text, length - position, delimiter, delimiterLength)) return true;
        if (quotedPrintable) {
            const size_t window = lineLength(body, length, position, qpDelimiterWindow);
            const size_t decodedLength = decodeDelimiterLine(text, window, decoded);
            if (startsWith(decoded, decodedLength, delimiter, delimiterLength)) return true;
        }
    }
    return false;
}

bool delimiterLinesAreStrict(const lm_doc* doc) {
    return doc != nullptr && !takesLaxDelimiterLines(doc->root);
}

}  // namespace tolvane::mime

using namespace tolvane::mime;

extern "C" lm_doc* lm_parse(const uint8_t* data, size_t length, lm_error* err) {
    if (data == nullptr || length == 0) {
        setError(err, LM_ERR_INVALID_INPUT, "Invalid input");
        return nullptr;
    }
    auto* doc = static_cast<lm_doc*>(std::calloc(1, sizeof(lm_doc)));
    if (doc == nullptr) {
        setError(err, LM_ERR_OUT_OF_MEMORY, "Out of memory");
        return nullptr;
    }
    doc->data = data;
    doc->length = length;
    doc->diagnostics.inputBytes = length;
    doc->diagnostics.outputBytes = length;
    doc->diagnostics.chosenPartIndex = -1;
    doc->root = parsePart(data, 0, length, 0);
    if (doc->root == nullptr) {
        setError(err, LM_ERR_PARSE_FAILED, "Failed to parse message");
        lm_free(doc);
        return nullptr;
    }
    collectTextParts(doc);
    fillParseDiagnostics(doc);
    return doc;
}

extern "C" void lm_free(lm_doc* doc) {
    if (doc == nullptr) return;
    freePart(doc->root);
    for (size_t i = 0; i < doc->textPartCount; ++i) std::free(doc->textParts[i].decoded);
    std::free(doc->textParts);
    for (size_t i = 0; i < doc->spliceCount; ++i) std::free(doc->splices[i].data);
    std::free(doc->splices);
    std::free(doc);
}

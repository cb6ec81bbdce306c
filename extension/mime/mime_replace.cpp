// Replacing the text of one part: the new text is brought into the part's charset (or the part
// is upgraded to UTF-8), encoded, and recorded as splices over the input bytes.
#include "extension/mime/mime_document.h"
#include "extension/mime/utf8_repair.h"
#include "platform/foundation/charsets/charset_labels.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tolvane::mime {
namespace {

constexpr size_t qpRetries = 4;

bool declaresUtf8(const char* charset) {
    if (charset == nullptr) return false;
    for (const char* p = charset; *p != '\0'; ++p) {
        if ((p[0] | 0x20) == 'u' && (p[1] | 0x20) == 't' && (p[2] | 0x20) == 'f' && p[3] == '-' &&
            p[4] == '8') {
            return true;
        }
    }
    return false;
}

// Encodes the body bytes; false when a buffer cannot be allocated or the encoder gives up.
bool encodeBody(const uint8_t* bytes, size_t n, int32_t encoding, bool crlf, uint8_t** out,
                size_t* outLength) {
    if (encoding == LM_ENCODING_BASE64) {
        const size_t groups = n / 3 + (n % 3 != 0 ? 1 : 0);
        if (groups > (SIZE_MAX - 8) / 8) return false;
        const size_t characters = 4 * groups;
        const size_t breaks = characters > 0 ? (characters - 1) / 76 : 0;
        auto* buffer = static_cast<uint8_t*>(std::malloc(characters + breaks * (crlf ? 2 : 1) + 8));
        if (buffer == nullptr) return false;
        lm_base64_encode(bytes, n, buffer, outLength, true, crlf);
        *out = buffer;
        return true;
    }
    if (encoding == LM_ENCODING_QUOTED_PRINTABLE) {
        if (n > (SIZE_MAX - 1024) / 64) return false;
        size_t capacity = 4 * n + 1024;
        for (size_t attempt = 0; attempt <= qpRetries; ++attempt, capacity *= 2) {
            auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
            if (buffer == nullptr) return false;
            if (lm_qp_encode(bytes, n, buffer, capacity, outLength, true, crlf) == 0) {
                *out = buffer;
                return true;
            }
            std::free(buffer);
        }
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(std::malloc(n > 0 ? n : 1));
    if (buffer == nullptr) return false;
    if (n > 0) std::memcpy(buffer, bytes, n);
    *out = buffer;
    *outLength = n;
    return true;
}

// Longest line (line break excluded) and line-break style of a new encoded body.
void describeEncodedBody(const uint8_t* body, size_t length, size_t* maxLine, int32_t* style) {
    size_t longest = 0;
    size_t lineStart = 0;
    size_t crlf = 0;
    size_t lf = 0;
    for (size_t i = 0; i < length; ++i) {
        if (body[i] != '\n') continue;
        const bool afterCr = i > lineStart && body[i - 1] == '\r';
        const size_t lineLength = i - lineStart - (afterCr ? 1 : 0);
        if (lineLength > longest) longest = lineLength;
        ++(afterCr ? crlf : lf);
        lineStart = i + 1;
    }
    if (length - lineStart > longest) longest = length - lineStart;
    *maxLine = longest;
    *style = (crlf > 0 && lf == 0) ? LM_EOL_CRLF : (lf > 0 && crlf == 0) ? LM_EOL_LF : LM_EOL_MIXED;
}

bool hasHighByte(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) return true;
    }
    return false;
}

// Whether new lines of a part follow CR LF: the message's own style, read from the part's
// header/body separator, else from the first line feed of the part (or of the message).
bool usesCrlf(const lm_doc* doc, const lm_part* part) {
    const uint8_t* data = doc->data;
    for (size_t i = 0; i < part->separatorLength; ++i) {
        const size_t at = part->separatorOffset + i;
        if (data[at] == '\n') return i > 0 && data[at - 1] == '\r';
    }
    const void* found =
        std::memchr(data + part->headerOffset, '\n', doc->length - part->headerOffset);
    if (found == nullptr) found = std::memchr(data, '\n', doc->length);
    if (found == nullptr) return true;
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
    return at > 0 && data[at - 1] == '\r';
}

// Whether a body written as it is breaks its transfer encoding: a line longer than the 998
// octets a message line may hold, or (under 7bit) an eight-bit byte. Binary has no such limit.
bool breaksUnencodedForm(const uint8_t* body, size_t length, int32_t encoding) {
    if (encoding != LM_ENCODING_7BIT && encoding != LM_ENCODING_8BIT) return false;
    constexpr size_t maxLineOctets = 998;
    if (encoding == LM_ENCODING_7BIT && hasHighByte(body, length)) return true;
    size_t lineStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (body[i] != '\n' && body[i] != '\r') continue;
        if (i - lineStart > maxLineOctets) return true;
        lineStart = i + 1;
    }
    return length - lineStart > maxLineOctets;
}

// UTF-16 in the byte order the part came in, behind the same byte-order mark.
int toUtf16WithByteOrderMark(const uint8_t* text, size_t length, const char* byteOrder,
                             uint8_t** out, size_t* outLength) {
    uint8_t* converted = nullptr;
    size_t convertedLength = 0;
    if (lm_utf8_to_charset(text, length, byteOrder, &converted, &convertedLength) != 0) return -1;
    auto* buffer = static_cast<uint8_t*>(std::malloc(convertedLength + 2));
    if (buffer == nullptr) {
        std::free(converted);
        return -1;
    }
    const bool bigEndian = std::strcmp(byteOrder, "UTF-16BE") == 0;
    buffer[0] = bigEndian ? 0xFE : 0xFF;
    buffer[1] = bigEndian ? 0xFF : 0xFE;
    if (convertedLength > 0) std::memcpy(buffer + 2, converted, convertedLength);
    std::free(converted);
    *out = buffer;
    *outLength = convertedLength + 2;
    return 0;
}

bool holdsEnclosingDelimiter(const lm_part* part, const uint8_t* body, size_t length) {
    for (const lm_part* outer = part->parent; outer != nullptr; outer = outer->parent) {
        if (holdsDelimiterLine(body, length, outer)) return true;
    }
    return false;
}

// Whether the part's header block ends in a blank line as the parser finds one (LF LF, CR CR or
// CR LF CR LF), not only in the line break after its last field: an empty line of a lone CR
// after a LF is no blank line to the parser, which ends the block there only while no blank line
// follows anywhere in the part.
bool closedByBlankLine(const lm_doc* doc, const lm_part* part) {
    const uint8_t* separator = doc->data + part->separatorOffset;
    if (part->separatorLength == 4) return std::memcmp(separator, "\r\n\r\n", 4) == 0;
    return part->separatorLength == 2 && separator[0] == separator[1];
}

// A part around a replaced one whose header block only a line break closes (see
// closedByBlankLine): a blank line that the new header block or the new text brings into it
// would end its header block there instead, which would then swallow delimiter lines and fields.
bool needsBlankLineAfterHeader(const lm_doc* doc, const lm_part* outer) {
    return !outer->blankLineAdded && outer->headerLength > 0 && outer->separatorLength > 0 &&
           !closedByBlankLine(doc, outer);
}

size_t countHeadersToClose(const lm_doc* doc, const lm_part* part) {
    size_t count = 0;
    for (const lm_part* outer = part->parent; outer != nullptr; outer = outer->parent) {
        if (needsBlankLineAfterHeader(doc, outer)) ++count;
    }
    return count;
}

// Gives each such part the blank line that ends its header block where the parser ended it: its
// first line break, doubled, in place of what followed its last field. Room for the splices is
// reserved; false (and nothing recorded) when memory runs out.
bool closeEnclosingHeaders(lm_doc* doc, const lm_part* part) {
    const size_t first = doc->spliceCount;
    for (lm_part* outer = part->parent; outer != nullptr; outer = outer->parent) {
        if (!needsBlankLineAfterHeader(doc, outer)) continue;
        const uint8_t* separator = doc->data + outer->separatorOffset;
        const size_t lineBreak =
            outer->separatorLength >= 2 && separator[0] == '\r' && separator[1] == '\n' ? 2 : 1;
        auto* blankLine = static_cast<uint8_t*>(std::malloc(2 * lineBreak));
        if (blankLine == nullptr) {
            while (doc->spliceCount > first) std::free(doc->splices[--doc->spliceCount].data);
            return false;
        }
        std::memcpy(blankLine, separator, lineBreak);
        std::memcpy(blankLine + lineBreak, separator, lineBreak);
        doc->splices[doc->spliceCount++] = {outer->separatorOffset, outer->separatorLength,
                                            blankLine, 2 * lineBreak};
    }
    for (lm_part* outer = part->parent; outer != nullptr; outer = outer->parent) {
        if (needsBlankLineAfterHeader(doc, outer)) outer->blankLineAdded = true;
    }
    return true;
}

// A header block that no blank line closes gets one, or the new body's first line could read as
// a field of it; so does one whose blank line ends in a CR (CR CR) when the new body is empty and
// a line feed follows, since that CR and line feed read as the next delimiter's CR LF line break.
// A part without a header block is read back as all body only while its new body has no header
// of its own (a separator, or a first line that reads as a field), does not begin a line break
// (or, after a lone CR separator, a line feed, also one that follows an empty body), is not
// empty (an empty part is no part), and starts a line.
bool bodyNeedsHeader(const lm_doc* doc, const lm_part* part, const uint8_t* body, size_t length) {
    const size_t after = part->bodyOffset + part->bodyLength;
    const bool separatorJoinsNextLineFeed =
        length == 0 && part->separatorLength > 0 &&
        doc->data[part->separatorOffset + part->separatorLength - 1] == '\r' &&
        after < doc->length && doc->data[after] == '\n';
    if (part->headerLength > 0) return !closedByBlankLine(doc, part) || separatorJoinsNextLineFeed;
    if (part->separatorLength > 0) {
        if (part->separatorLength != 1 || doc->data[part->separatorOffset] != '\r') return false;
        // A lone CR separator and a line feed right after it read as one CR LF line break: the
        // new body's first byte, or for an empty body the line break before the next delimiter.
        return length > 0 ? body[0] == '\n' : separatorJoinsNextLineFeed;
    }
    if (length == 0) return true;
    const size_t start = part->headerOffset;
    if (start > 0 && doc->data[start - 1] != '\n' && doc->data[start - 1] != '\r') return true;
    size_t headerLength = 0;
    size_t separatorLength = 0;
    separateHeader(body, length, &headerLength, &separatorLength);
    return headerLength > 0 || separatorLength > 0;
}

bool reserveSplices(lm_doc* doc, size_t needed) {
    if (doc->spliceCapacity - doc->spliceCount >= needed) return true;
    size_t capacity = doc->spliceCapacity == 0 ? 8 : doc->spliceCapacity;
    while (capacity - doc->spliceCount < needed) capacity *= 2;
    void* grown = std::realloc(doc->splices, capacity * sizeof(lm_splice));
    if (grown == nullptr) return false;
    doc->splices = static_cast<lm_splice*>(grown);
    doc->spliceCapacity = capacity;
    return true;
}

}  // namespace

int setTextPartUtf8(lm_doc* doc, size_t index, const uint8_t* text, size_t length,
                    const lm_set_opts* opts, lm_error* err) {
    if (doc == nullptr || text == nullptr || index >= doc->textPartCount) {
        setError(err, LM_ERR_INVALID_INPUT, "Invalid input");
        return -1;
    }
    lm_text_part& entry = doc->textParts[index];
    // A second replacement of the same part would splice over the first one's range.
    if (entry.replaced) {
        setError(err, LM_ERR_INVALID_INPUT, "Invalid input");
        return -1;
    }
    // Only plain text and HTML are ever rewritten: any other text part (an invitation in
    // text/calendar) would lose its meaning as text/plain, so it stays as it arrived.
    if (entry.contentType != LM_CONTENT_TEXT_PLAIN && entry.contentType != LM_CONTENT_TEXT_HTML) {
        setError(err, 1, "Text part is neither plain text nor HTML");
        return -1;
    }
    const lm_part* part = entry.part;
    const bool preserveHeaders = opts == nullptr || flagByteIsOne(&opts->preserveHeaders);
    const bool allowCharsetUpgrade = opts != nullptr && flagByteIsOne(&opts->allowCharsetUpgrade);

    // Charset: keep the part's own when the text fits it, else upgrade to UTF-8 if allowed.
    const uint8_t* bytes = text;
    size_t n = length;
    uint8_t* converted = nullptr;
    bool rewriteHeader = !preserveHeaders;
    if (preserveHeaders) {
        const bool named = entry.charset != nullptr && entry.charset[0] != '\0';
        const char* target = named ? entry.charset : "us-ascii";
        if (!equalsIgnoringCase(target, "utf-8")) {
            size_t convertedLength = 0;
            // Only a UTF-16 part is decoded here, for the byte order it came in.
            const bool utf16 = named && isUtf16Label(target);
            int result =
                utf16 && decodeTextPart(doc, index) && entry.byteOrderMarkCharset != nullptr
                    ? toUtf16WithByteOrderMark(text, length, entry.byteOrderMarkCharset, &converted,
                                               &convertedLength)
                    : utf8ToLabelledCharset(text, length, target, &converted, &convertedLength);
            // Without a charset, text that ASCII does not hold needs the label (readers that
            // take an unlabelled part for ASCII would not read it); when the label may not
            // change, it goes back as the part was read (UTF-8, Windows-1252 or its HTML meta's
            // encoding), so that its own text comes back as it arrived.
            if (result != 0 && !named && !allowCharsetUpgrade && decodeTextPart(doc, index) &&
                entry.defaultCharset != nullptr) {
                result = lm_utf8_to_charset(text, length, entry.defaultCharset, &converted,
                                            &convertedLength);
            }
            // Text beyond ASCII under a label nobody knows is written in another charset than
            // the label names, so the label must say which (as when the part's charset cannot
            // hold the text). A part read as UTF-8 or Windows-1252 because its label does not
            // say how to read its eight-bit bytes goes back the same way when its label may not
            // be corrected, so that its own text comes back as it arrived.
            if (result != 0 && named && !allowCharsetUpgrade && decodeTextPart(doc, index) &&
                entry.fallbackCharset != nullptr) {
                result = lm_utf8_to_charset(text, length, entry.fallbackCharset, &converted,
                                            &convertedLength);
            }
            if (result == 0) {
                bytes = converted;
                n = convertedLength;
            } else if (allowCharsetUpgrade) {
                rewriteHeader = true;
            } else {
                setError(err, LM_ERR_ENCODE_FAILED, "Failed to encode text part");
                return -1;
            }
        }
    }

    // Text that goes out as UTF-8 as it came is made well-formed first: one ill-formed byte
    // would make readers take the whole part for another charset.
    std::string wellFormed;
    if (bytes == text && !charsets::isWellFormedUtf8(text, length)) {
        wellFormed = repairUtf8(text, length);
        bytes = reinterpret_cast<const uint8_t*>(wellFormed.data());
        n = wellFormed.size();
    }

    // Transfer encoding: the part's own when its header stays, else chosen for the new UTF-8 body.
    const bool html = entry.contentType == LM_CONTENT_TEXT_HTML;
    int32_t encoding = part->transferEncoding;
    if (rewriteHeader) {
        if (entry.parent == nullptr) {
            encoding = LM_ENCODING_8BIT;
        } else if (!html) {
            encoding = LM_ENCODING_QUOTED_PRINTABLE;
        } else {
            encoding = (declaresUtf8(entry.charset) &&
                        part->transferEncoding == LM_ENCODING_QUOTED_PRINTABLE)
                           ? LM_ENCODING_QUOTED_PRINTABLE
                           : LM_ENCODING_BASE64;
        }
    }
    const bool crlf = usesCrlf(doc, part);
    uint8_t* encoded = nullptr;
    size_t encodedLength = 0;
    bool encodedOk = encodeBody(bytes, n, encoding, crlf, &encoded, &encodedLength);
    // The new body must not hold a delimiter line of a multipart around the part, or the text
    // after it would become parts of the sender's choosing, and must keep to what its transfer
    // encoding allows (a translation joins hard-wrapped lines): unencoded bytes are then written
    // quoted-printable (which escapes a leading "-" and keeps lines short), and base64 is the
    // last resort.
    // A body that comes out as it was needs no other form.
    const bool sameBody =
        encodedOk && encodedLength == entry.encodedBodyLength &&
        (encodedLength == 0 ||
         std::memcmp(encoded, doc->data + entry.encodedBodyOffset, encodedLength) == 0);
    while (encodedOk && encoding != LM_ENCODING_BASE64 &&
           ((!sameBody && breaksUnencodedForm(encoded, encodedLength, encoding)) ||
            holdsEnclosingDelimiter(part, encoded, encodedLength))) {
        std::free(encoded);
        encoded = nullptr;
        encoding = encoding == LM_ENCODING_QUOTED_PRINTABLE ? LM_ENCODING_BASE64
                                                            : LM_ENCODING_QUOTED_PRINTABLE;
        encodedOk = encodeBody(bytes, n, encoding, crlf, &encoded, &encodedLength);
    }
    std::free(converted);
    if (!encodedOk) {
        setError(err, LM_ERR_ENCODE_FAILED, "Failed to encode text part");
        return -1;
    }

    // Header: rewritten to UTF-8, or (headers kept) only its transfer encoding when that changed
    // or when the new body would otherwise be read as a header of its own.
    HeaderRewrite rewrite = HeaderRewrite::utf8Upgrade;
    bool newHeader = rewriteHeader;
    if (!rewriteHeader && (encoding != part->transferEncoding ||
                           bodyNeedsHeader(doc, part, encoded, encodedLength))) {
        rewrite = HeaderRewrite::transferEncodingOnly;
        newHeader = true;
    }
    uint8_t* header = nullptr;
    size_t headerLength = 0;
    if (newHeader) {
        const int result =
            rebuildPartHeader(doc, part, rewrite, html, encoding, crlf, &header, &headerLength);
        if (result != 0) {
            std::free(encoded);
            setError(err, result,
                     result == LM_ERR_STEP_FAILED ? "Failed to build header" : "Out of memory");
            return -1;
        }
    }
    // New text must not take away or bring a boundary declaration that decides, for a multipart
    // around the part, whether a line elsewhere is one of its delimiter lines.
    const lm_splice pending[] = {
        {part->headerOffset, part->headerLength + part->separatorLength, header, headerLength},
        {entry.encodedBodyOffset, entry.encodedBodyLength, encoded, encodedLength}};
    const EnclosingReading reading = newHeader
                                         ? readingAroundReplacement(doc, part, pending, 2)
                                         : readingAroundReplacement(doc, part, pending + 1, 1);
    if (reading == EnclosingReading::changed) {
        std::free(header);
        std::free(encoded);
        setError(err, LM_ERR_ENCODE_FAILED, "Text would change the parts around it");
        return -1;
    }
    if (reading == EnclosingReading::outOfMemory ||
        !reserveSplices(doc, (newHeader ? 2 : 1) + countHeadersToClose(doc, part)) ||
        !closeEnclosingHeaders(doc, part)) {
        std::free(header);
        std::free(encoded);
        setError(err, LM_ERR_OUT_OF_MEMORY, "Out of memory");
        return -1;
    }
    lm_debug_info_t& diagnostics = doc->diagnostics;
    if (newHeader) {
        doc->splices[doc->spliceCount++] = {
            part->headerOffset, part->headerLength + part->separatorLength, header, headerLength};
        diagnostics.headerRewritten = true;
        if (diagnostics.chosenPartIndex >= 0 &&
            static_cast<size_t>(diagnostics.chosenPartIndex) == index) {
            diagnostics.chosenTransferEncoding = encoding;
            if (rewriteHeader) {
                copyBounded(diagnostics.chosenCharset, sizeof diagnostics.chosenCharset, "UTF-8");
            }
            diagnostics.replacementEncodedBodyLength = encodedLength;
            describeEncodedBody(encoded, encodedLength, &diagnostics.replacementEncodedMaxLineLen,
                                &diagnostics.replacementEncodedLineEndingStyle);
        }
    }
    doc->splices[doc->spliceCount++] = {entry.encodedBodyOffset, entry.encodedBodyLength, encoded,
                                        encodedLength};
    entry.replaced = true;
    return 0;
}

}  // namespace tolvane::mime

extern "C" int lm_text_part_set_utf8(lm_doc* doc, size_t index, const uint8_t* text, size_t length,
                                     const lm_set_opts* opts, lm_error* err) {
    if (text != nullptr && length == 0) length = std::strlen(reinterpret_cast<const char*>(text));
    return tolvane::mime::setTextPartUtf8(doc, index, text, length, opts, err);
}

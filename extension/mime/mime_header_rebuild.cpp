// The new header block of a replaced part: every other field stays in its order, and the
// rewritten content fields are written last.
#include "extension/mime/mime_document.h"
#include "extension/mime/mime_growing_buffer.h"
#include "extension/mime/mime_header_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvane::mime {
namespace {

constexpr char contentType[] = "Content-Type";
constexpr char transferEncodingField[] = "Content-Transfer-Encoding";

// A field is named as the parser reads names, so that a field the parser would find is never
// left behind beside the rewritten one.
bool fieldNameIs(const uint8_t* line, size_t length, const char* name, size_t nameLength) {
    return fieldNameColon(line, length, name, nameLength) != 0;
}

const char* encodingName(int32_t encoding) {
    switch (encoding) {
        case LM_ENCODING_7BIT:
            return "7bit";
        case LM_ENCODING_BINARY:
            return "binary";
        case LM_ENCODING_QUOTED_PRINTABLE:
            return "quoted-printable";
        case LM_ENCODING_BASE64:
            return "base64";
        default:
            return "8bit";
    }
}

}  // namespace

int rebuildPartHeader(const lm_doc* doc, const lm_part* part, HeaderRewrite rewrite, bool html,
                      int32_t transferEncoding, bool crlf, uint8_t** out, size_t* outLength) {
    const char* lineBreak = crlf ? "\r\n" : "\n";
    const size_t lineBreakLength = crlf ? 2 : 1;
    const uint8_t* header = doc->data + part->headerOffset;
    const size_t headerLength = part->headerLength;
    const bool dropContentType = rewrite == HeaderRewrite::utf8Upgrade;

    GrowingBuffer buffer;
    if (!buffer.reserve(headerLength + 256)) return LM_ERR_OUT_OF_MEMORY;

    // The whole block the parser found is walked: an empty line inside it (a LF followed by
    // CR LF, which does not end the block) is dropped, since written out it would end the new
    // block early, and it ends the field before it.
    bool droppingField = false;
    size_t position = 0;
    while (position < headerLength) {
        size_t end = position;
        while (end < headerLength && header[end] != '\r' && header[end] != '\n') ++end;
        const uint8_t* line = header + position;
        const size_t length = end - position;
        if (length == 0) {
            droppingField = false;
        } else if (line[0] != ' ' && line[0] != '\t') {
            droppingField =
                (dropContentType &&
                 fieldNameIs(line, length, contentType, sizeof contentType - 1)) ||
                fieldNameIs(line, length, transferEncodingField, sizeof transferEncodingField - 1);
        }
        if (length > 0 && !droppingField &&
            (!buffer.append(line, length) || !buffer.append(lineBreak, lineBreakLength))) {
            std::free(buffer.data);
            return LM_ERR_OUT_OF_MEMORY;
        }
        position = end;
        if (position < headerLength) {
            position += (header[position] == '\r' && position + 1 < headerLength &&
                         header[position + 1] == '\n')
                            ? 2
                            : 1;
        }
    }

    char contentLines[256];
    const int written =
        dropContentType
            ? std::snprintf(contentLines, sizeof contentLines,
                            "Content-Type: %s; charset=\"UTF-8\"%sContent-Transfer-Encoding: %s%s",
                            html ? "text/html" : "text/plain", lineBreak,
                            encodingName(transferEncoding), lineBreak)
            : std::snprintf(contentLines, sizeof contentLines, "Content-Transfer-Encoding: %s%s",
                            encodingName(transferEncoding), lineBreak);
    if (written < 0 || static_cast<size_t>(written) >= sizeof contentLines) {
        std::free(buffer.data);
        return LM_ERR_STEP_FAILED;
    }
    if (!buffer.append(contentLines, static_cast<size_t>(written)) ||
        !buffer.append(lineBreak, lineBreakLength)) {
        std::free(buffer.data);
        return LM_ERR_OUT_OF_MEMORY;
    }
    *out = buffer.data;
    *outLength = buffer.length;
    return 0;
}

}  // namespace tolvane::mime

// The new header block of a part that is upgraded to UTF-8: every other field stays in its
// order, the two content fields are written last.
#include "extension/mime/mime_document.h"
#include "extension/mime/mime_growing_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvane::mime {
namespace {

bool fieldNameIs(const uint8_t* line, size_t length, const char* name) {
    const void* colon = std::memchr(line, ':', length);
    if (colon == nullptr) return false;
    const size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(colon) - line);
    if (nameLength != std::strlen(name)) return false;
    for (size_t i = 0; i < nameLength; ++i) {
        const uint8_t a = line[i];
        const uint8_t b = static_cast<uint8_t>(name[i]);
        if (a != b && !(b != '-' && (a | 0x20) == (b | 0x20))) return false;
    }
    return true;
}

const char* encodingName(int32_t encoding) {
    switch (encoding) {
        case LM_ENCODING_QUOTED_PRINTABLE:
            return "quoted-printable";
        case LM_ENCODING_BASE64:
            return "base64";
        default:
            return "8bit";
    }
}

}  // namespace

int rebuildPartHeader(const lm_doc* doc, const lm_part* part, bool html, int32_t transferEncoding,
                      uint8_t** out, size_t* outLength) {
    const char* lineBreak = part->separatorLength == 2 ? "\n" : "\r\n";
    const size_t lineBreakLength = std::strlen(lineBreak);
    const uint8_t* header = doc->data + part->headerOffset;
    const size_t headerLength = part->headerLength;

    GrowingBuffer buffer;
    if (!buffer.reserve(headerLength + 256)) return LM_ERR_OUT_OF_MEMORY;

    bool droppingField = false;
    size_t position = 0;
    while (position < headerLength) {
        size_t end = position;
        while (end < headerLength && header[end] != '\r' && header[end] != '\n') ++end;
        if (end == position) break;
        const uint8_t* line = header + position;
        const size_t length = end - position;
        if (line[0] != ' ' && line[0] != '\t') {
            droppingField = fieldNameIs(line, length, "Content-Type") ||
                            fieldNameIs(line, length, "Content-Transfer-Encoding");
        }
        if (!droppingField &&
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
    const int written = std::snprintf(
        contentLines, sizeof contentLines,
        "Content-Type: %s; charset=\"UTF-8\"%sContent-Transfer-Encoding: %s%s",
        html ? "text/html" : "text/plain", lineBreak, encodingName(transferEncoding), lineBreak);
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

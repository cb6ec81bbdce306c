// Decoding a text part into UTF-8: transfer encoding first, then the charset. The result is
// cached in the part's entry and always describes the input message.
#include "extension/mime/mime_document.h"
#include "platform/foundation/charsets/html_meta_charset.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace tolvane::mime {
namespace {

// The encoding an HTML part's meta names, as a label the charset reading knows; null for a part
// that is no HTML, that names none, or that starts with a UTF-8 byte-order mark (which browsers
// read before any meta).
const char* htmlMetaCharset(int32_t contentType, const uint8_t* bytes, size_t length) {
    if (contentType != LM_CONTENT_TEXT_HTML) return nullptr;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return nullptr;
    const std::optional<charsets::Encoding> encoding = charsets::prescanHtmlEncoding(bytes, length);
    // The standard's names are string literals, so they outlive the document.
    return encoding ? encoding->name.data() : nullptr;
}

}  // namespace

bool decodeTextPart(lm_doc* doc, size_t index) {
    lm_text_part& entry = doc->textParts[index];
    if (entry.isDecoded) return true;
    const uint8_t* encoded = doc->data + entry.encodedBodyOffset;
    const size_t length = entry.encodedBodyLength;
    auto* work = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
    if (work == nullptr) return false;
    size_t workLength = 0;
    if (entry.transferEncoding == LM_ENCODING_QUOTED_PRINTABLE) {
        lm_qp_decode(encoded, length, work, &workLength);
    } else if (entry.transferEncoding == LM_ENCODING_BASE64) {
        lm_base64_decode(encoded, length, work, &workLength);
    } else {
        if (length > 0) std::memcpy(work, encoded, length);
        workLength = length;
    }
    const bool named = entry.charset != nullptr && entry.charset[0] != '\0';
    // A part that names no charset: HTML by the encoding its own meta names, as browsers and
    // mail readers read it (unless a UTF-8 byte-order mark says otherwise); everything else
    // by its bytes, UTF-8 where they are UTF-8.
    const char* metaCharset =
        named ? nullptr : htmlMetaCharset(entry.contentType, work, workLength);
    uint8_t* decoded = nullptr;
    size_t decodedLength = 0;
    CharsetReading reading;
    const int result = named || metaCharset != nullptr
                           ? charsetToUtf8(work, workLength, named ? entry.charset : metaCharset,
                                           &decoded, &decodedLength, &reading)
                           : unlabelledToUtf8(work, workLength, &decoded, &decodedLength, &reading);
    std::free(work);
    if (result != 0) return false;
    entry.decoded = decoded;
    entry.decodedLength = decodedLength;
    if (!named) {
        entry.defaultCharset = metaCharset != nullptr               ? metaCharset
                               : reading.fallbackCharset != nullptr ? reading.fallbackCharset
                                                                    : "us-ascii";
    }
    entry.fallbackCharset = named ? reading.fallbackCharset : nullptr;
    entry.byteOrderMarkCharset = named ? reading.byteOrderMark : nullptr;
    entry.unfaithful = !reading.faithful;
    entry.isDecoded = true;
    return true;
}

}  // namespace tolvane::mime

extern "C" int lm_text_part_get_utf8(lm_doc* doc, size_t index, uint8_t** out, size_t* outLength) {
    if (doc == nullptr || out == nullptr || outLength == nullptr) return -1;
    *out = nullptr;
    if (index >= doc->textPartCount || !tolvane::mime::decodeTextPart(doc, index)) return -1;
    const lm_text_part& entry = doc->textParts[index];
    auto* copy =
        static_cast<uint8_t*>(std::malloc(entry.decodedLength > 0 ? entry.decodedLength : 1));
    if (copy == nullptr) return -1;
    if (entry.decodedLength > 0) std::memcpy(copy, entry.decoded, entry.decodedLength);
    *out = copy;
    *outLength = entry.decodedLength;
    return 0;
}

extern "C" int lm_decode_all_text_parts(lm_doc* doc, lm_error* err) {
    if (doc == nullptr) {
        tolvane::mime::setError(err, LM_ERR_INVALID_INPUT, "Invalid document");
        return -1;
    }
    for (size_t i = 0; i < doc->textPartCount; ++i) {
        if (!tolvane::mime::decodeTextPart(doc, i)) {
            tolvane::mime::setErrorIndex(err, LM_ERR_DECODE_FAILED,
                                         "Failed to decode text part %zu", i);
            return -1;
        }
    }
    return 0;
}

/*
 * The lossless MIME engine: a plain C interface over one e-mail message.
 *
 * The engine borrows the caller's message bytes: it never copies, normalises or changes them,
 * and every offset it reports is a byte offset into them. A replacement is recorded as splices
 * over those bytes, so serialization gives back the input byte for byte outside the replaced
 * ranges. Buffers handed out by the engine are released with lm_free_bytes (or lm_free_spans).
 */
#ifndef TOLVANE_EXTENSION_MIME_LOSSLESS_MIME_H
#define TOLVANE_EXTENSION_MIME_LOSSLESS_MIME_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Content-type codes of text parts (and, 3 to 5, of the root in the diagnostics record). */
enum {
    LM_CONTENT_TEXT_PLAIN = 0,
    LM_CONTENT_TEXT_HTML = 1,
    LM_CONTENT_TEXT_OTHER = 2,
    LM_CONTENT_MULTIPART = 3,
    LM_CONTENT_MESSAGE_RFC822 = 4,
    LM_CONTENT_OTHER = 5
};

/* Transfer-encoding codes. */
enum {
    LM_ENCODING_7BIT = 0,
    LM_ENCODING_8BIT = 1,
    LM_ENCODING_BINARY = 2,
    LM_ENCODING_QUOTED_PRINTABLE = 3,
    LM_ENCODING_BASE64 = 4
};

/* Line-ending codes of a body. */
enum { LM_EOL_CRLF = 0, LM_EOL_LF = 1, LM_EOL_MIXED = 2 };

/* Error codes of lm_error (codes 5 and 8 are not used). */
enum {
    LM_ERR_INVALID_INPUT = 1,      /* a null or empty argument, or an index out of range */
    LM_ERR_PARSE_FAILED = 2,       /* the root part cannot be built */
    LM_ERR_DECODE_FAILED = 3,      /* a text part could not be decoded, or was not */
    LM_ERR_ENCODE_FAILED = 4,      /* a replacement text could not be encoded */
    LM_ERR_OUT_OF_MEMORY = 6,      /* an allocation failed */
    LM_ERR_NO_RENDERABLE_PART = 7, /* no text part to transform */
    LM_ERR_STEP_FAILED = 9         /* a header, the spans, or the transform callback failed */
};

typedef struct lm_doc lm_doc;

typedef struct lm_error {
    int32_t code;
    char message[256];
} lm_error;

typedef struct lm_text_part_info_t {
    size_t index;
    int32_t contentType;
    int32_t transferEncoding;
    const char* charset; /* null when the part names none; lives as long as the document */
    size_t encodedBodyOffset;
    size_t encodedBodyLength;
    int32_t lineEndingStyle;
    bool formatFlowed; /* format=flowed (RFC 3676) */
    bool delSp;        /* delsp=yes */
} lm_text_part_info_t;

/* A flag counts as set only when its byte is exactly 1. */
typedef struct lm_set_opts {
    bool preserveHeaders;
    bool allowCharsetUpgrade;
} lm_set_opts;

/* Half-open byte range [start, end) of a part's decoded UTF-8 text. */
typedef struct lm_span_t {
    size_t start;
    size_t end;
} lm_span_t;

/*
 * Called once per visible span: returns 0 and a replacement obtained from malloc (never null,
 * also when empty; the engine frees it). Any other result, or a null buffer, is a failure.
 */
typedef int (*lm_transform_fn)(const uint8_t* span, size_t spanLength, uint8_t** replacement,
                               size_t* replacementLength, void* context);

typedef struct lm_splice_summary_t {
    size_t offset;
    size_t oldLength;
    size_t newLength;
} lm_splice_summary_t;

typedef struct lm_debug_info_t {
    size_t inputBytes;
    size_t outputBytes;
    int64_t deltaBytes;
    bool transformEnabled;
    bool transformAttempted;
    bool transformApplied;
    char decisionReason[96];
    size_t textPartCount;
    size_t htmlCount;
    size_t plainCount;
    size_t otherTextCount;
    ssize_t chosenPartIndex;
    int32_t rootContentType;
    char rootContentSubtype[32];
    char rootBoundary[96];
    int32_t rootTransferEncoding;
    size_t rootChildrenCount;
    size_t rootBoundaryLineMatchCount;
    int32_t chosenContentType;
    char chosenCharset[64];
    char chosenCharsetOriginal[64];
    int32_t chosenTransferEncoding;
    int32_t chosenTransferEncodingOriginal;
    size_t chosenEncodedBodyOffset;
    size_t chosenEncodedBodyLength;
    int32_t chosenLineEndingStyle;
    uint32_t chosenHeaderBodySeparatorLength;
    size_t chosenHeaderSpanLength;
    size_t chosenBodySpanLength;
    size_t visibleSpanCount;
    size_t bytesInSpansTotal;
    size_t maxSpanLen;
    size_t minSpanLen;
    size_t replacementBytesTotal;
    size_t replacementEncodedBodyLength;
    size_t replacementEncodedMaxLineLen;
    int32_t replacementEncodedLineEndingStyle;
    size_t spliceCount;
    lm_splice_summary_t splices[8];
    bool headerRewritten;
    int32_t lastErrorCode;
    char lastErrorMessage[192];
} lm_debug_info_t;

/* Document and parser. */
lm_doc* lm_parse(const uint8_t* data, size_t length, lm_error* err);
void lm_free(lm_doc* doc);
bool lm_is_signed_or_encrypted(const lm_doc* doc);
size_t lm_text_part_count(const lm_doc* doc);
int lm_text_part_info(const lm_doc* doc, size_t index, lm_text_part_info_t* out);
ssize_t lm_preferred_renderable_text_part_index(const lm_doc* doc, bool preferHtml);

/* Transfer and charset codecs. */
int lm_base64_decode(const uint8_t* src, size_t length, uint8_t* dst, size_t* outLength);
int lm_base64_encode(const uint8_t* src, size_t length, uint8_t* dst, size_t* outLength,
                     bool wrapLines, bool crlf);
size_t lm_qp_soft_break_length(const uint8_t* data, size_t length, size_t position);
int lm_qp_decode(const uint8_t* src, size_t length, uint8_t* dst, size_t* outLength);
int lm_qp_encode(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity,
                 size_t* outLength, bool softBreaks, bool crlf);
int lm_charset_to_utf8(const uint8_t* src, size_t length, const char* charset, uint8_t** out,
                       size_t* outLength);
int lm_utf8_to_charset(const uint8_t* src, size_t length, const char* charset, uint8_t** out,
                       size_t* outLength);
const char* lm_get_default_charset(const uint8_t* data, size_t length);

/* Text-part replacement and serialization. */
int lm_text_part_get_utf8(lm_doc* doc, size_t index, uint8_t** out, size_t* outLength);
int lm_decode_all_text_parts(lm_doc* doc, lm_error* err);
int lm_text_part_set_utf8(lm_doc* doc, size_t index, const uint8_t* text, size_t length,
                          const lm_set_opts* opts, lm_error* err);
int lm_serialize(lm_doc* doc, uint8_t** out, size_t* outLength);
void lm_free_bytes(void* bytes);

/* Visible-text spans and transform. */
int lm_visible_text_spans(lm_doc* doc, size_t index, lm_span_t** spans, size_t* count);
void lm_free_spans(lm_span_t* spans);
int lm_transform_visible_text(lm_doc* doc, lm_transform_fn callback, void* context, lm_error* err);

/* Diagnostics. */
int lm_get_debug_info(const lm_doc* doc, lm_debug_info_t* out);

#ifdef __cplusplus
}
#endif

#endif

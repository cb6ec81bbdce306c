// The engine's internal records: the part tree, the text-part list and the splices of one
// document. Callers see only the opaque lm_doc of lossless_mime.h.
#pragma once

#include "extension/mime/lossless_mime.h"

#include <cstddef>
#include <cstdint>

enum : int32_t { LM_KIND_LEAF = 0, LM_KIND_MULTIPART = 1, LM_KIND_MESSAGE = 2 };

struct lm_part {
    int32_t kind;
    lm_part* parent;  // the enclosing multipart; null for the root
    size_t headerOffset;
    size_t headerLength;
    size_t separatorOffset;
    size_t separatorLength;
    size_t bodyOffset;
    size_t bodyLength;
    lm_part** children;
    size_t childCount;
    size_t childCapacity;
    char* type;
    char* subtype;
    char* boundary;
    char* charset;
    char* start;
    char* contentId;
    bool isAttachment;
    // A multipart one of whose delimiter lines is not one that a strict reader takes.
    bool laxDelimiterLines;
    // Set once a replacement inside the part recorded a blank line after its header block, which
    // only a line break closed.
    bool blankLineAdded;
    int32_t transferEncoding;
    int32_t lineEndingStyle;
    // Content-Type's format=flowed and delsp=yes.
    bool formatFlowed;
    bool delSp;
};

struct lm_text_part {
    lm_part* part;
    lm_part* parent;
    bool inAlternative;
    int32_t contentType;
    int32_t transferEncoding;
    const char* charset;
    size_t encodedBodyOffset;
    size_t encodedBodyLength;
    uint8_t* decoded;
    size_t decodedLength;
    bool isDecoded;
    // How a part that names no charset was read, so that its own text can be written back so:
    // the encoding its HTML meta names, else "us-ascii" (no eight-bit byte), "utf-8" (its
    // eight-bit bytes read as UTF-8, at least in part) or "windows-1252"; null until decoded and
    // for a part that names its charset.
    const char* defaultCharset;
    // The charset a part was read in when its label does not say how to read its eight-bit
    // bytes (ASCII, UTF-8 that is not well-formed, an unknown label): "utf-8" or
    // "windows-1252", so that its own text can go back as it came; null otherwise.
    const char* fallbackCharset;
    // For UTF-16 text that starts with a byte-order mark, the byte order it names ("UTF-16BE"
    // or "UTF-16LE"), so that new text goes back in the same order behind the same mark.
    const char* byteOrderMarkCharset;
    // Set when decoding skipped bytes that are not text of the part's charset: its text is not
    // the part's own, so it is neither offered for translation nor replaced.
    bool unfaithful;
    // Set once the part's replacement is recorded; a second one would splice over the first.
    bool replaced;
};

struct lm_splice {
    size_t offset;
    size_t oldLength;
    uint8_t* data;
    size_t newLength;
};

struct lm_doc {
    const uint8_t* data;
    size_t length;
    lm_part* root;
    lm_text_part* textParts;
    size_t textPartCount;
    size_t textPartCapacity;
    lm_splice* splices;
    size_t spliceCount;
    size_t spliceCapacity;
    lm_debug_info_t diagnostics;
};

namespace tolvane::mime {

// Error record and bounded text helpers shared by the engine's files.
void setError(lm_error* err, int32_t code, const char* message);
void setErrorIndex(lm_error* err, int32_t code, const char* format, size_t index);
void copyBounded(char* destination, size_t destinationSize, const char* source);
bool equalsIgnoringCase(const char* a, const char* b);
// Reads a flag of lm_set_opts by its byte, so that only exactly 1 counts as set.
bool flagByteIsOne(const bool* flag);

// Stable sort of splices by offset: a header splice stays before the body splice at the same
// offset.
void sortSplices(lm_splice* splices, size_t count);
// Writes `input` with the sorted, disjoint `splices` applied into `out`, which has room for the
// whole output.
void writeSpliced(const uint8_t* input, size_t length, const lm_splice* splices, size_t count,
                  uint8_t* out);

// Collects the text parts of a freshly parsed tree in document order.
void collectTextParts(lm_doc* doc);

// What reading a part's bytes found besides its text.
struct CharsetReading {
    // Every byte was text of the charset (else what was not is skipped).
    bool faithful = true;
    // "utf-8" or "windows-1252" when the label does not say how to read the eight-bit bytes
    // (ASCII, UTF-8 that is not well-formed, a label neither the standard's list nor iconv knows).
    const char* fallbackCharset = nullptr;
    // "UTF-16BE" or "UTF-16LE" for UTF-16 that names its byte order with a byte-order mark.
    const char* byteOrderMark = nullptr;
};

// lm_charset_to_utf8, with what the reading found.
int charsetToUtf8(const uint8_t* src, size_t length, const char* charset, uint8_t** out,
                  size_t* outLength, CharsetReading* reading);

// Bytes of a part that names no charset, read as those whose label does not say how to read
// them: ASCII as it is, else sequence by sequence (each well-formed UTF-8 sequence as UTF-8,
// every other byte as Windows-1252), with `fallbackCharset` saying how new text goes back.
int unlabelledToUtf8(const uint8_t* src, size_t length, uint8_t** out, size_t* outLength,
                     CharsetReading* reading);

// Whether the label names UTF-16 (either byte order).
bool isUtf16Label(const char* charset);

// What a charset conversion gives for a label that neither the standard's list nor iconv knows.
constexpr int unknownCharset = -2;

// lm_utf8_to_charset, except that text beyond ASCII under a label nobody knows gives
// `unknownCharset`: the label names no charset it could be written in.
int utf8ToLabelledCharset(const uint8_t* src, size_t length, const char* charset, uint8_t** out,
                          size_t* outLength);

// Decodes one text part into its cache (no-op when already decoded); false on failure.
bool decodeTextPart(lm_doc* doc, size_t index);

// Records the replacement of a text part with exactly `length` bytes of UTF-8 text (0 is empty).
int setTextPartUtf8(lm_doc* doc, size_t index, const uint8_t* text, size_t length,
                    const lm_set_opts* opts, lm_error* err);

// How a part's header block is rewritten: the content fields are rewritten to UTF-8, or only the
// transfer encoding changes (the Content-Type field stays as it was).
enum class HeaderRewrite { utf8Upgrade, transferEncodingOnly };

// Builds the new header block of a part (with `crlf` or LF line breaks); the result is malloc'ed.
// Returns 0, 6 (out of memory) or 9 (the content lines cannot be formatted).
int rebuildPartHeader(const lm_doc* doc, const lm_part* part, HeaderRewrite rewrite, bool html,
                      int32_t transferEncoding, bool crlf, uint8_t** out, size_t* outLength);

// Finds where a part's header block ends, as the parser does: the header length and the
// separator length (both 0 when the part has no header block, so that everything is body).
void separateHeader(const uint8_t* p, size_t length, size_t* headerLength, size_t* separatorLength);

// The most delimiter lines the multipart walk takes in one body.
inline constexpr size_t maxDelimiterLines = 255;

// The starts of the delimiter lines that the multipart walk takes in `body`, read as the body of
// `multipart` (room for maxDelimiterLines); returns how many. Sets `lax` when one that starts a
// part is not one that a strict reader takes.
size_t findMultipartDelimiterLines(const uint8_t* body, size_t length, const lm_part* multipart,
                                   size_t* lines, bool* lax);

// Whether the multiparts around `part` take the same delimiter lines once the recorded splices
// and the `pending` ones (those of replacing `part`) are applied.
enum class EnclosingReading { unchanged, changed, outOfMemory };
EnclosingReading readingAroundReplacement(const lm_doc* doc, const lm_part* part,
                                          const lm_splice* pending, size_t pendingCount);

// Whether a line of `body` is a delimiter line of the multipart `multipart`, read as the
// multipart walk reads its body.
bool holdsDelimiterLine(const uint8_t* body, size_t length, const lm_part* multipart);

// True when every delimiter line the multipart walk took is one that a strict reader takes too
// (the delimiter at the start of the line followed only by blanks, or by "--" and blanks), so
// that such readers see the same tree; false for a null document.
bool delimiterLinesAreStrict(const lm_doc* doc);

// The visible spans of HTML text (the engine's own scan); false when memory runs out.
bool htmlVisibleSpans(const uint8_t* text, size_t length, lm_span_t** spans, size_t* count);

}  // namespace tolvane::mime

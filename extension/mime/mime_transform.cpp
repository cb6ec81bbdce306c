// Rewriting the visible text of the part the mail client renders: each visible run goes through
// the caller's function, everything between runs stays, and the part is written back as UTF-8.
#include "extension/mime/mime_document.h"
#include "extension/mime/mime_growing_buffer.h"

#include <cstdlib>
#include <cstring>

namespace tolvane::mime {
namespace {

void setReason(lm_doc* doc, const char* reason) {
    copyBounded(doc->diagnostics.decisionReason, sizeof doc->diagnostics.decisionReason, reason);
}

// Keeps the error of a failed transform in the diagnostics record (when the caller passed one).
int fail(lm_doc* doc, lm_error* err, const char* reason) {
    // A null reason keeps the one already stored, which the callback failure below relies on.
    // Without an err there is nothing to copy, so the record then keeps only the reason. The fixed
    // -1 lets callers return this call directly.
    if (reason != nullptr) setReason(doc, reason);
    if (err != nullptr) {
        doc->diagnostics.lastErrorCode = err->code;
        copyBounded(doc->diagnostics.lastErrorMessage, sizeof doc->diagnostics.lastErrorMessage,
                    err->message);
    }
    return -1;
}

void recordChosenPart(lm_doc* doc, size_t index) {
    const lm_text_part& entry = doc->textParts[index];
    const lm_part* part = entry.part;
    lm_debug_info_t& d = doc->diagnostics;
    d.chosenPartIndex = static_cast<ssize_t>(index);
    d.chosenContentType = entry.contentType;
    d.chosenTransferEncodingOriginal = entry.transferEncoding;
    d.chosenEncodedBodyOffset = entry.encodedBodyOffset;
    d.chosenEncodedBodyLength = entry.encodedBodyLength;
    if (entry.charset != nullptr)
        copyBounded(d.chosenCharsetOriginal, sizeof d.chosenCharsetOriginal, entry.charset);
    d.chosenLineEndingStyle = part->lineEndingStyle;
    d.chosenHeaderBodySeparatorLength = static_cast<uint32_t>(part->separatorLength);
    d.chosenHeaderSpanLength = part->headerLength;
    d.chosenBodySpanLength = part->bodyLength;
}

}  // namespace
}  // namespace tolvane::mime

using namespace tolvane::mime;

// Decodes the parts, picks one with HTML preferred, finds its visible spans and rebuilds the text
// from gaps and replacements before handing it on to be encoded. The callback gives up ownership
// of each replacement, which must come from malloc because it is released with std::free here. A
// part without visible text is a success that changes nothing.
extern "C" int lm_transform_visible_text(lm_doc* doc, lm_transform_fn callback, void* context,
                                         lm_error* err) {
    if (doc == nullptr) {
        setError(err, LM_ERR_INVALID_INPUT, "Invalid document");
        return -1;
    }
    if (callback == nullptr) {
        setError(err, LM_ERR_INVALID_INPUT, "Invalid transform callback");
        return -1;
    }
    lm_debug_info_t& d = doc->diagnostics;
    // Both flags are set before any step can fail, while transformApplied is set only at the end;
    // attempted without applied therefore means a failure or a part with no spans.
    d.transformEnabled = true;
    d.transformAttempted = true;

    if (lm_decode_all_text_parts(doc, err) != 0) return fail(doc, err, "decode_failed");
    const ssize_t preferred = lm_preferred_renderable_text_part_index(doc, true);
    if (preferred < 0) {
        setError(err, LM_ERR_NO_RENDERABLE_PART, "No preferred renderable text part found");
        return fail(doc, err, "no_preferred_part");
    }
    const size_t index = static_cast<size_t>(preferred);
    recordChosenPart(doc, index);
    const lm_text_part& entry = doc->textParts[index];
    // An empty decoded text takes the same error path as an undecoded one, so from here on n is at
    // least 1.
    if (!entry.isDecoded || entry.decoded == nullptr || entry.decodedLength == 0) {
        setError(err, LM_ERR_DECODE_FAILED, "Text part not decoded");
        return fail(doc, err, "decode_failed");
    }

    lm_span_t* spans = nullptr;
    size_t spanCount = 0;
    if (lm_visible_text_spans(doc, index, &spans, &spanCount) != 0) {
        setError(err, LM_ERR_STEP_FAILED, "Failed to extract visible text spans");
        return fail(doc, err, "span_extract_failed");
    }
    d.visibleSpanCount = spanCount;
    if (spanCount == 0) {
        lm_free_spans(spans);
        setReason(doc, "no_spans");
        return 0;
    }
    size_t total = 0;
    size_t longest = 0;
    size_t shortest = SIZE_MAX;
    for (size_t i = 0; i < spanCount; ++i) {
        const size_t length = spans[i].end - spans[i].start;
        total += length;
        if (length > longest) longest = length;
        if (length < shortest) shortest = length;
    }
    d.bytesInSpansTotal = total;
    d.maxSpanLen = longest;
    d.minSpanLen = shortest;

    const uint8_t* text = entry.decoded;
    const size_t n = entry.decodedLength;
    GrowingBuffer assembled;
    // Starts with room for the larger of double the text and 16 bytes more: 26 for 10 bytes, 200
    // for 100. Above SIZE_MAX / 2 the doubling would wrap, so n itself is used.
    if (!assembled.reserve((n > SIZE_MAX / 2) ? n : (2 * n > n + 16 ? 2 * n : n + 16))) {
        lm_free_spans(spans);
        setError(err, LM_ERR_OUT_OF_MEMORY, "Out of memory");
        return -1;
    }
    d.replacementBytesTotal = 0;
    size_t previousEnd = 0;
    for (size_t i = 0; i < spanCount; ++i) {
        // Copies the gap before the span unchanged. Spans must be ascending and must not overlap,
        // or this length would wrap. For "<p>html</p>" with the span 3 to 7, "<p>" is copied here,
        // the callback gets "html", and "</p>" follows after the loop.
        if (!assembled.append(text + previousEnd, spans[i].start - previousEnd)) {
            std::free(assembled.data);
            lm_free_spans(spans);
            setError(err, LM_ERR_OUT_OF_MEMORY, "Out of memory");
            return -1;
        }
        uint8_t* replacement = nullptr;
        size_t replacementLength = 0;
        const int result = callback(text + spans[i].start, spans[i].end - spans[i].start,
                                    &replacement, &replacementLength, context);
        // A null replacement is a failure even when the callback returns 0; to delete a span it
        // must hand back a non-null pointer with length 0.
        if (result != 0 || replacement == nullptr) {
            std::free(replacement);
            std::free(assembled.data);
            lm_free_spans(spans);
            setReason(doc, "callback_failed");
            setErrorIndex(err, LM_ERR_STEP_FAILED, "Transform callback failed for span %zu", i);
            return fail(doc, err, nullptr);
        }
        d.replacementBytesTotal += replacementLength;
        const bool appended = assembled.append(replacement, replacementLength);
        // Released before the result is looked at, so that success and failure both free the
        // replacement exactly once.
        std::free(replacement);
        if (!appended) {
            std::free(assembled.data);
            lm_free_spans(spans);
            setError(err, LM_ERR_OUT_OF_MEMORY, "Out of memory");
            return -1;
        }
        previousEnd = spans[i].end;
    }
    lm_free_spans(spans);
    // The text behind the last span; when that span reaches the end of the text, this appends zero
    // bytes.
    if (!assembled.append(text + previousEnd, n - previousEnd)) {
        std::free(assembled.data);
        setError(err, LM_ERR_OUT_OF_MEMORY, "Out of memory");
        return -1;
    }

    // The assembled text carries its own length (it may be empty and is not NUL-terminated), so
    // it bypasses the public entry's "0 means NUL-terminated" rule.
    lm_set_opts opts{false, true};
    const int written = setTextPartUtf8(doc, index, assembled.data, assembled.length, &opts, err);
    std::free(assembled.data);
    if (written != 0) return fail(doc, err, "serialize_failed");
    d.transformApplied = true;
    setReason(doc, "ok");
    return 0;
}

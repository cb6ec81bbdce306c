// Writing the message out: the input bytes with the recorded splices applied, in one pass into
// one buffer of the exact output size.
#include "extension/mime/mime_document.h"

#include <cstdlib>
#include <cstring>

namespace tolvane::mime {

// An insertion sort: the list is short, a few entries per replaced part.
void sortSplices(lm_splice* splices, size_t count) {
    for (size_t i = 1; i < count; ++i) {
        const lm_splice moving = splices[i];
        size_t j = i;
        while (j > 0 && splices[j - 1].offset > moving.offset) {
            splices[j] = splices[j - 1];
            --j;
        }
        splices[j] = moving;
    }
}

void writeSpliced(const uint8_t* input, size_t length, const lm_splice* splices, size_t count,
                  uint8_t* out) {
    size_t position = 0;
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const lm_splice& s = splices[i];
        std::memcpy(out + written, input + position, s.offset - position);
        written += s.offset - position;
        if (s.newLength > 0) std::memcpy(out + written, s.data, s.newLength);
        written += s.newLength;
        position = s.offset + s.oldLength;
    }
    std::memcpy(out + written, input + position, length - position);
}

}  // namespace tolvane::mime

namespace {

// Splices must lie inside the message and must not overlap; otherwise the copy below would
// leave the output buffer.
bool splicesAreDisjoint(const lm_splice* splices, size_t count, size_t messageLength) {
    size_t covered = 0;
    for (size_t i = 0; i < count; ++i) {
        const lm_splice& s = splices[i];
        if (s.offset < covered || s.offset > messageLength ||
            s.oldLength > messageLength - s.offset)
            return false;
        covered = s.offset + s.oldLength;
    }
    return true;
}

}  // namespace

extern "C" int lm_serialize(lm_doc* doc, uint8_t** out, size_t* outLength) {
    if (doc == nullptr || out == nullptr || outLength == nullptr) return -1;
    lm_splice* splices = doc->splices;
    const size_t count = doc->spliceCount;
    tolvane::mime::sortSplices(splices, count);
    if (!splicesAreDisjoint(splices, count, doc->length)) return -1;

    size_t removed = 0;
    size_t added = 0;
    for (size_t i = 0; i < count; ++i) {
        removed += splices[i].oldLength;
        added += splices[i].newLength;
    }
    const size_t outputBytes = doc->length - removed + added;

    lm_debug_info_t& diagnostics = doc->diagnostics;
    diagnostics.spliceCount = count;
    const size_t summarized = count < 8 ? count : 8;
    for (size_t i = 0; i < summarized; ++i) {
        diagnostics.splices[i] = {splices[i].offset, splices[i].oldLength, splices[i].newLength};
    }
    diagnostics.outputBytes = outputBytes;
    diagnostics.deltaBytes = static_cast<int64_t>(added) - static_cast<int64_t>(removed);

    auto* buffer = static_cast<uint8_t*>(std::malloc(outputBytes > 0 ? outputBytes : 1));
    if (buffer == nullptr) return -1;
    tolvane::mime::writeSpliced(doc->data, doc->length, splices, count, buffer);
    *out = buffer;
    *outLength = outputBytes;
    return 0;
}

extern "C" void lm_free_bytes(void* bytes) {
    std::free(bytes);
}

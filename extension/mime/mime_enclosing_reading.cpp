// Whether the multiparts around a replaced part still take the same delimiter lines. The walk
// passes over a line that begins with the delimiter but goes on past it when the multipart's body
// declares that longer boundary anywhere, also in the text of a part; so new text that drops or
// brings such a declaration can turn a line elsewhere into a delimiter line, or one into text.
#include "extension/mime/mime_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tolvane::mime {
namespace {

// Whether the bytes hold a boundary parameter ("boundary=", in any case). Besides lines that
// begin with a delimiter, which a new body never holds, it is all that the walk of a multipart
// reads of the parts in it.
bool namesBoundaryParameter(const uint8_t* bytes, size_t length) {
    constexpr char name[] = "boundary";
    constexpr size_t nameLength = sizeof name - 1;
    for (size_t from = nameLength; from < length;) {
        const void* found = std::memchr(bytes + from, '=', length - from);
        if (found == nullptr) return false;
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
        size_t i = 0;
        while (i < nameLength && (bytes[at - nameLength + i] | 0x20) == name[i]) ++i;
        if (i == nameLength) return true;
        from = at + 1;
    }
    return false;
}

// The message as it will be written: the input with every recorded splice and the pending ones
// applied, in offset order.
struct SplicedMessage {
    lm_splice* splices = nullptr;
    size_t count = 0;
    uint8_t* bytes = nullptr;
    ~SplicedMessage() {
        std::free(splices);
        std::free(bytes);
    }

    bool build(const lm_doc* doc, const lm_splice* pending, size_t pendingCount) {
        count = doc->spliceCount + pendingCount;
        splices = static_cast<lm_splice*>(std::malloc(count * sizeof(lm_splice)));
        if (splices == nullptr) return false;
        if (doc->spliceCount > 0)
            std::memcpy(splices, doc->splices, doc->spliceCount * sizeof(lm_splice));
        std::memcpy(splices + doc->spliceCount, pending, pendingCount * sizeof(lm_splice));
        sortSplices(splices, count);
        const size_t length = outputOffset(doc->length);
        bytes = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
        if (bytes == nullptr) return false;
        writeSpliced(doc->data, doc->length, splices, count, bytes);
        return true;
    }

    // Where an input offset that no splice covers lies in the output.
    size_t outputOffset(size_t offset) const {
        size_t shifted = offset;
        for (size_t i = 0; i < count && splices[i].offset + splices[i].oldLength <= offset; ++i)
            shifted = shifted - splices[i].oldLength + splices[i].newLength;
        return shifted;
    }
};

struct DelimiterLines {
    size_t starts[maxDelimiterLines];
    size_t count = 0;
    bool lax = false;
};

}  // namespace

EnclosingReading readingAroundReplacement(const lm_doc* doc, const lm_part* part,
                                          const lm_splice* pending, size_t pendingCount) {
    if (part->parent == nullptr || pendingCount == 0) return EnclosingReading::unchanged;
    size_t from = pending[0].offset;
    size_t to = pending[0].offset + pending[0].oldLength;
    bool declares = false;
    for (size_t i = 0; i < pendingCount; ++i) {
        from = std::min(from, pending[i].offset);
        to = std::max(to, pending[i].offset + pending[i].oldLength);
        declares = declares || namesBoundaryParameter(pending[i].data, pending[i].newLength);
    }
    if (!declares && !namesBoundaryParameter(doc->data + from, to - from))
        return EnclosingReading::unchanged;

    SplicedMessage output;
    if (!output.build(doc, pending, pendingCount)) return EnclosingReading::outOfMemory;
    auto* before = static_cast<DelimiterLines*>(std::calloc(2, sizeof(DelimiterLines)));
    if (before == nullptr) return EnclosingReading::outOfMemory;
    DelimiterLines* after = before + 1;
    EnclosingReading reading = EnclosingReading::unchanged;
    for (const lm_part* outer = part->parent; outer != nullptr; outer = outer->parent) {
        if (outer->kind != LM_KIND_MULTIPART || outer->bodyLength == 0) continue;
        const size_t end = outer->bodyOffset + outer->bodyLength;
        const size_t newStart = output.outputOffset(outer->bodyOffset);
        const size_t newEnd = output.outputOffset(end);
        *before = DelimiterLines{};
        *after = DelimiterLines{};
        before->count = findMultipartDelimiterLines(
            doc->data + outer->bodyOffset, outer->bodyLength, outer, before->starts, &before->lax);
        after->count = findMultipartDelimiterLines(output.bytes + newStart, newEnd - newStart,
                                                   outer, after->starts, &after->lax);
        bool same = before->count == after->count && before->lax == after->lax;
        for (size_t i = 0; same && i < before->count; ++i) {
            same = output.outputOffset(outer->bodyOffset + before->starts[i]) - newStart ==
                   after->starts[i];
        }
        if (!same) {
            reading = EnclosingReading::changed;
            break;
        }
    }
    std::free(before);
    return reading;
}

}  // namespace tolvane::mime

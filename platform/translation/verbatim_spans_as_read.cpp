#include "platform/translation/verbatim_spans_as_read.h"

#include <string>

namespace tolvane {
namespace VerbatimSpans {

std::size_t invisibleCharacterLength(std::string_view text, std::size_t pos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("\xC2\xAD")) return 2;  // U+00AD soft hyphen
    if (rest.size() < 3) return 0;
    if (rest.starts_with("\xE2\x80") && rest[2] >= '\x8B' && rest[2] <= '\x8D') {
        return 3;  // U+200B zero-width space, U+200C non-joiner, U+200D joiner
    }
    if (rest.starts_with("\xE2\x81\xA0") || rest.starts_with("\xEF\xBB\xBF")) {
        return 3;  // U+2060 word joiner, U+FEFF zero-width no-break space
    }
    return 0;
}

std::vector<Span> findAsRead(std::string_view text) {
    // The reader's text and, for each of its bytes, where that byte stands in the text.
    std::string read;
    std::vector<std::size_t> origin;
    bool anyInvisible = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t length = invisibleCharacterLength(text, pos)) {
            if (!anyInvisible) {
                anyInvisible = true;
                read.reserve(text.size());
                origin.reserve(text.size());
                read.assign(text.substr(0, pos));
                for (std::size_t i = 0; i < pos; ++i) origin.push_back(i);
            }
            pos += length;
            continue;
        }
        if (anyInvisible) {
            read.push_back(text[pos]);
            origin.push_back(pos);
        }
        ++pos;
    }
    if (!anyInvisible) return find(text);

    std::vector<Span> spans;
    for (const Span& span : find(read)) {
        const std::size_t start = origin[span.start];
        const std::size_t end = origin[span.start + span.length - 1] + 1;
        // A marker is exactly "<xN>" or "</xN>": one with an invisible character inside is text.
        if (span.kind == Kind::marker && end - start != span.length) continue;
        spans.push_back({start, end - start, span.kind});
    }
    return spans;
}

}  // namespace VerbatimSpans
}  // namespace tolvane

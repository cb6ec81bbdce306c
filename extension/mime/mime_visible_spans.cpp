// The runs of a text part's decoded text that a reader sees: for HTML everything outside tags,
// comments, script and style elements, the document head and character references.
#include "extension/mime/html_body_only_elements.h"
#include "extension/mime/mime_document.h"

#include <cstdlib>
#include <string_view>

namespace tolvane::mime {
namespace {

// The most bytes skipped after an "&" while looking for its ";", so that a bare ampersand cannot
// hide the rest of a long text.
constexpr size_t referenceLimit = 32;

enum class Mode { text, comment, script, style, head };

// Does not free its array by itself: htmlVisibleSpans either hands items to its caller or frees
// them when an allocation fails.
struct SpanList {
    lm_span_t* items = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    bool add(size_t start, size_t end) {
        if (count == capacity) {
            const size_t grown = capacity == 0 ? 64 : capacity * 2;
            void* moved = std::realloc(items, grown * sizeof(lm_span_t));
            if (moved == nullptr) return false;
            items = static_cast<lm_span_t*>(moved);
            capacity = grown;
        }
        items[count++] = {start, end};
        return true;
    }
};

bool isTagNameEnd(uint8_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '>';
}

// Folds only the ASCII capitals of the name, so expected has to be in lower case: "TITLE" matches
// "title".
bool nameIs(const uint8_t* name, size_t length, std::string_view expected) {
    if (length != expected.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
        if (c != static_cast<uint8_t>(expected[i])) return false;
    }
    return true;
}

bool isAsciiSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Start tags of elements that only the body holds: one of them ends a head that was left open, as
// browsers end it. The list is the one the visible-text rules read too
// (html_body_only_elements.h).
bool startsBodyContent(const uint8_t* name, size_t length) {
    for (std::string_view candidate : tolvane::html::bodyOnlyElements) {
        if (nameIs(name, length, candidate)) return true;
    }
    return false;
}

}  // namespace

// Makes one pass over the bytes and returns ascending, non-empty, half-open ranges that do not
// overlap, as the transform needs them. It returns false only when memory runs out, and then
// leaves the outputs alone. With nothing visible it succeeds with a null array and a count of 0.
bool htmlVisibleSpans(const uint8_t* text, size_t length, lm_span_t** spans, size_t* count) {
    SpanList list;
    // The three element flags outlast a single tag, whereas mode says how to treat the bytes up to
    // the next tag and is worked out from the flags after each one.
    Mode mode = Mode::text;
    bool inScript = false;
    bool inStyle = false;
    bool inHead = false;
    bool inHeadTitle = false;  // inside a title element of the open head
    bool open = false;
    size_t spanStart = 0;
    // Does nothing and succeeds when no span is open, so each branch that leaves visible text can
    // call it without checking first.
    auto closeSpan = [&](size_t end) {
        if (!open) return true;
        open = false;
        return list.add(spanStart, end);
    };

    size_t i = 0;
    bool ok = true;
    while (ok && i < length) {
        const uint8_t c = text[i];
        if (mode == Mode::comment) {
            if (c == '-' && i + 2 < length && text[i + 1] == '-' && text[i + 2] == '>') {
                mode = Mode::text;
                i += 3;
            } else {
                ++i;
            }
            continue;
        }
        if (c == '<') {
            ok = closeSpan(i);
            if (i + 4 < length && text[i + 1] == '!' && text[i + 2] == '-' && text[i + 3] == '-') {
                i += 4;
                // "<!-->" and "<!--->" are whole empty comments, as browsers read them.
                mode = Mode::comment;
                // The check i + 4 < length above makes this read valid after the jump past "<!--".
                if (text[i] == '>') {
                    mode = Mode::text;
                    ++i;
                } else if (text[i] == '-' && i + 1 < length && text[i + 1] == '>') {
                    mode = Mode::text;
                    i += 2;
                }
                continue;
            }
            size_t nameStart = i + 1;
            const bool closing = nameStart < length && text[nameStart] == '/';
            if (closing) ++nameStart;
            size_t nameEnd = nameStart;
            while (nameEnd < length && !isTagNameEnd(text[nameEnd])) ++nameEnd;
            const uint8_t* name = text + nameStart;
            const size_t nameLength = nameEnd - nameStart;
            // A head left open ends where the body's content begins.
            if (inHead &&
                (closing ? nameIs(name, nameLength, "body") || nameIs(name, nameLength, "html")
                         : startsBodyContent(name, nameLength))) {
                inHead = false;
                inHeadTitle = false;
            }
            // A title counts only while the head is open. The test for the end of the head has to
            // come first, or a title in the body could still be taken for one in the head.
            if (nameIs(name, nameLength, "title")) inHeadTitle = inHead && !closing;
            if (nameIs(name, nameLength, "script")) {
                inScript = !closing;
            } else if (nameIs(name, nameLength, "style")) {
                inStyle = !closing;
            } else if (nameIs(name, nameLength, "head")) {
                inHead = !closing;
                inHeadTitle = false;
            }
            size_t close = nameEnd;
            while (close < length && text[close] != '>') ++close;
            // A tag that is cut off by the end of the text hides everything from its "<" on; the
            // span before it is already closed.
            if (close >= length) break;
            i = close + 1;
            // Script wins over style and style over head. In "<head><style>a</style>" the mode is
            // style for "a" and falls back to head after the closing tag, because inHead is still
            // set.
            mode = inScript  ? Mode::script
                   : inStyle ? Mode::style
                   : inHead  ? Mode::head
                             : Mode::text;
            continue;
        }
        // Text in the head (outside its title) is body content: the head ends before it.
        if (mode == Mode::head && !inHeadTitle && !isAsciiSpace(c)) {
            // The byte itself is not skipped: it falls through to the code below, so in "<head>Hi"
            // the span starts at "H".
            inHead = false;
            mode = Mode::text;
        }
        if (mode != Mode::text) {
            ++i;
            continue;
        }
        if (c == '&') {
            ok = closeSpan(i);
            size_t k = i + 1;
            // "a &amp; b" gives the spans 0 to 2 and 7 to 9. A blank or "<" ends the search
            // without being consumed, so in "AT&T x" only "&T" is left out, and a tag after a bare
            // "&" is still seen as a tag.
            for (size_t consumed = 0; consumed < referenceLimit && k < length; ++consumed) {
                const uint8_t r = text[k];
                if (r == ';') {
                    ++k;
                    break;
                }
                if (r == '\t' || r == '\n' || r == '\r' || r == ' ' || r == '<') break;
                ++k;
            }
            i = k;
            continue;
        }
        if (!open) {
            open = true;
            spanStart = i;
        }
        ++i;
    }
    if (ok) ok = closeSpan(length);
    if (!ok) {
        std::free(list.items);
        return false;
    }
    *spans = list.items;
    *count = list.count;
    return true;
}

}  // namespace tolvane::mime

extern "C" int lm_visible_text_spans(lm_doc* doc, size_t index, lm_span_t** spans, size_t* count) {
    if (doc == nullptr || spans == nullptr || count == nullptr || index >= doc->textPartCount)
        return -1;
    if (!tolvane::mime::decodeTextPart(doc, index)) return -1;
    // Taken after decoding, which fills in the decoded text and length read below.
    const lm_text_part& entry = doc->textParts[index];
    *spans = nullptr;
    *count = 0;
    if (entry.decodedLength == 0) return 0;
    if (entry.contentType != LM_CONTENT_TEXT_HTML) {
        // Allocated with malloc so that lm_free_spans can release this array in the same way as
        // the one built for HTML.
        auto* single = static_cast<lm_span_t*>(std::malloc(sizeof(lm_span_t)));
        if (single == nullptr) return -1;
        single[0] = {0, entry.decodedLength};
        *spans = single;
        *count = 1;
        return 0;
    }
    return tolvane::mime::htmlVisibleSpans(entry.decoded, entry.decodedLength, spans, count) ? 0
                                                                                             : -1;
}

extern "C" void lm_free_spans(lm_span_t* spans) {
    std::free(spans);
}

// The text parts of a parsed document: which nodes count, which one the mail client renders,
// and whether the message is signed or encrypted.
#include "extension/mime/mime_document.h"

#include <cstdlib>
#include <cstring>

namespace tolvane::mime {
namespace {

const char* orEmpty(const char* s) {
    return s != nullptr ? s : "";
}

bool is(const lm_part* part, const char* type, const char* subtype) {
    return std::strcmp(orEmpty(part->type), type) == 0 &&
           std::strcmp(orEmpty(part->subtype), subtype) == 0;
}

// A Content-ID or start value without one pair of enclosing angle brackets.
void stripAngles(const char* value, const char** text, size_t* length) {
    size_t n = std::strlen(value);
    // With n >= 2 the brackets are two separate bytes and n - 2 cannot wrap: "<a@b>" has n = 5 and
    // gives "a@b" with length 3. The result points into value and has no terminator of its own, so
    // callers must go by the length.
    if (n >= 2 && value[0] == '<' && value[n - 1] == '>') {
        *text = value + 1;
        *length = n - 2;
    } else {
        *text = value;
        *length = n;
    }
}

// A missing identifier matches nothing, not even another missing one. Brackets are optional on
// either side, so "<a@b>" equals "a@b".
bool sameContentId(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    const char* x = nullptr;
    const char* y = nullptr;
    size_t xn = 0;
    size_t yn = 0;
    stripAngles(a, &x, &xn);
    stripAngles(b, &y, &yn);
    return xn == yn && std::memcmp(x, y, xn) == 0;
}

bool appendTextPart(lm_doc* doc, lm_part* part, lm_part* parent) {
    // The array grows from 8 to 16 to 32 entries and so on. realloc may move it, so a pointer or
    // reference to an entry does not outlive the next append; when it fails, the old array and its
    // count stay as they were.
    if (doc->textPartCount == doc->textPartCapacity) {
        const size_t capacity = doc->textPartCapacity == 0 ? 8 : doc->textPartCapacity * 2;
        void* grown = std::realloc(doc->textParts, capacity * sizeof(lm_text_part));
        if (grown == nullptr) return false;
        doc->textParts = static_cast<lm_text_part*>(grown);
        doc->textPartCapacity = capacity;
    }
    lm_text_part& entry = doc->textParts[doc->textPartCount++];
    // realloc leaves new entries uninitialised; zeroing makes the fields not set below, such as
    // isDecoded and decoded, start as false and null.
    std::memset(&entry, 0, sizeof entry);
    entry.part = part;
    entry.parent = parent;
    // Only the nearest enclosing multipart counts. HTML in a multipart/related that itself sits in
    // an alternative gets false here, so the choice of the preferred part can reach it only in its
    // later passes.
    entry.inAlternative = parent != nullptr && is(parent, "multipart", "alternative");
    const char* subtype = part->subtype;
    entry.contentType = std::strcmp(subtype, "plain") == 0  ? LM_CONTENT_TEXT_PLAIN
                        : std::strcmp(subtype, "html") == 0 ? LM_CONTENT_TEXT_HTML
                                                            : LM_CONTENT_TEXT_OTHER;
    entry.transferEncoding = part->transferEncoding;
    entry.charset = part->charset;
    entry.encodedBodyOffset = part->bodyOffset;
    entry.encodedBodyLength = part->bodyLength;
    return true;
}

// Walks the tree depth first, so text parts are numbered in document order. An attachment or an
// embedded message is dropped together with everything below it. parent is the nearest multipart
// above node, or null when there is none.
void collect(lm_doc* doc, lm_part* node, lm_part* parent) {
    if (node == nullptr || node->isAttachment || node->kind == LM_KIND_MESSAGE) return;
    if (node->type != nullptr && std::strcmp(node->type, "text") == 0 && node->subtype != nullptr) {
        appendTextPart(doc, node, parent);
        return;
    }
    if (is(node, "multipart", "related") && node->childCount > 0) {
        // Of a multipart/related only the root is followed, since its siblings are resources that
        // the root refers to. With start "<h>" and children "<a>" and "<h>" the second child is
        // taken; without a start, or with one that matches no child, the first is.
        lm_part* chosen = node->children[0];
        if (node->start != nullptr) {
            for (size_t i = 0; i < node->childCount; ++i) {
                if (sameContentId(node->start, node->children[i]->contentId)) {
                    chosen = node->children[i];
                    break;
                }
            }
        }
        collect(doc, chosen, node);
        return;
    }
    lm_part* childParent = node->kind == LM_KIND_MULTIPART ? node : parent;
    for (size_t i = 0; i < node->childCount; ++i) collect(doc, node->children[i], childParent);
}

// Stops at the first hit. Unlike collect, it also looks at attachments and embedded messages, so a
// signature on or below one of them counts for the whole document.
bool signedOrEncrypted(const lm_part* node) {
    if (node == nullptr) return false;
    const char* type = orEmpty(node->type);
    const char* subtype = orEmpty(node->subtype);
    if (std::strcmp(type, "multipart") == 0 &&
        (std::strcmp(subtype, "signed") == 0 || std::strcmp(subtype, "encrypted") == 0)) {
        return true;
    }
    if (std::strcmp(type, "application") == 0) {
        static const char* const subtypes[] = {"pkcs7-mime",      "x-pkcs7-mime",
                                               "pkcs7-signature", "x-pkcs7-signature",
                                               "pgp-signature",   "pgp-encrypted"};
        for (const char* candidate : subtypes) {
            if (std::strcmp(subtype, candidate) == 0) return true;
        }
    }
    for (size_t i = 0; i < node->childCount; ++i) {
        if (signedOrEncrypted(node->children[i])) return true;
    }
    return false;
}

}  // namespace

// Appends to the list the document already holds, so it has to run once per document: a second run
// would list each part again.
void collectTextParts(lm_doc* doc) {
    collect(doc, doc->root, nullptr);
}

}  // namespace tolvane::mime

extern "C" bool lm_is_signed_or_encrypted(const lm_doc* doc) {
    return doc != nullptr && tolvane::mime::signedOrEncrypted(doc->root);
}

extern "C" size_t lm_text_part_count(const lm_doc* doc) {
    return doc != nullptr ? doc->textPartCount : 0;
}

extern "C" int lm_text_part_info(const lm_doc* doc, size_t index, lm_text_part_info_t* out) {
    if (doc == nullptr || out == nullptr || index >= doc->textPartCount) return -1;
    const lm_text_part& entry = doc->textParts[index];
    out->index = index;
    out->contentType = entry.contentType;
    out->transferEncoding = entry.transferEncoding;
    out->charset = entry.charset;
    out->encodedBodyOffset = entry.encodedBodyOffset;
    out->encodedBodyLength = entry.encodedBodyLength;
    out->lineEndingStyle = entry.part->lineEndingStyle;
    out->formatFlowed = entry.part->formatFlowed;
    out->delSp = entry.part->delSp;
    return 0;
}

// Tries the wanted type inside an alternative first, then the wanted type anywhere. For an
// alternative with plain text at 0 and HTML at 1 it returns 1 with preferHtml and 0 without.
extern "C" ssize_t lm_preferred_renderable_text_part_index(const lm_doc* doc, bool preferHtml) {
    if (doc == nullptr || doc->textPartCount == 0) return -1;
    const lm_text_part* parts = doc->textParts;
    const size_t count = doc->textPartCount;
    const int32_t wanted = preferHtml ? LM_CONTENT_TEXT_HTML : LM_CONTENT_TEXT_PLAIN;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].inAlternative && parts[i].contentType == wanted)
            return static_cast<ssize_t>(i);
    }
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].contentType == wanted) return static_cast<ssize_t>(i);
    }
    if (preferHtml) {
        for (size_t i = 0; i < count; ++i) {
            if (parts[i].contentType == LM_CONTENT_TEXT_PLAIN) return static_cast<ssize_t>(i);
        }
    }
    // The count is not zero here, so 0 is a valid index. A document with only a text/calendar part
    // ends up here, and so does one with only HTML when plain text was asked for.
    return 0;
}

// Reading the few header fields the engine needs, from a part's header block, into fixed buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane::mime {

struct HeaderFieldRequest {
    const char* name;
    char* out;
    size_t size;
    bool found;
};

// Looks up several fields in one pass over the header block; each request gets what
// findHeaderField would give it.
void findHeaderFields(const uint8_t* header, size_t length, HeaderFieldRequest* requests,
                      size_t count);

// Where the field name ends on a header line that names the field `name`: the position of its
// colon, 0 when the line is another field. ASCII case is ignored, and spaces and tabs may stand
// between the name and the colon (the older form of a field, which mail readers still accept).
size_t fieldNameColon(const uint8_t* line, size_t lineLength, const char* name, size_t nameLength);

// Finds the first field called `name` (as fieldNameColon matches it) and copies
// its value, folded lines joined by one space, into out[size]; trailing white space is removed.
bool findHeaderField(const uint8_t* header, size_t length, const char* name, char* out,
                     size_t size);

// Skips ASCII white space and (nested, backslash-escaped) comments; never passes a NUL.
const char* skipCommentsAndSpace(const char* p);

struct ContentTypeValue {
    char type[64];
    char subtype[64];
    char boundary[256];
    char charset[128];
    char start[256];
    bool hasStart;
    // format=flowed, and with it delsp=yes (RFC 3676): how a reader joins the part's lines.
    bool formatFlowed;
    bool delSp;
};

// Parses a Content-Type value: lowercased type and subtype, and the parameters the engine keeps.
void parseContentType(const char* value, ContentTypeValue* out);

// Transfer-encoding code of a Content-Transfer-Encoding value.
int32_t parseTransferEncoding(const char* value);

// Whether a Content-Disposition value says "attachment".
bool isAttachmentDisposition(const char* value);

}  // namespace tolvane::mime

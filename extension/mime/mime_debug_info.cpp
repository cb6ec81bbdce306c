// The diagnostics record is filled by the operations as they run; this hands out a snapshot.
#include "extension/mime/mime_document.h"

#include <cstring>

extern "C" int lm_get_debug_info(const lm_doc* doc, lm_debug_info_t* out) {
    if (doc == nullptr || out == nullptr) return -1;
    std::memcpy(out, &doc->diagnostics, sizeof *out);
    return 0;
}

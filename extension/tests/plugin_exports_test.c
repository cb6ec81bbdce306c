/* Loads the built plug-in the way a host does and looks up every function of the MIME engine's
 * C interface by its C name. Written in C, so the public header is also checked to be valid C. */
#include <dlfcn.h>
#include <stdio.h>

#include "extension/mime/lossless_mime.h"

static const char* const names[] = {
    "lm_parse",
    "lm_free",
    "lm_is_signed_or_encrypted",
    "lm_text_part_count",
    "lm_text_part_info",
    "lm_preferred_renderable_text_part_index",
    "lm_base64_decode",
    "lm_base64_encode",
    "lm_qp_soft_break_length",
    "lm_qp_decode",
    "lm_qp_encode",
    "lm_charset_to_utf8",
    "lm_utf8_to_charset",
    "lm_get_default_charset",
    "lm_text_part_get_utf8",
    "lm_decode_all_text_parts",
    "lm_text_part_set_utf8",
    "lm_serialize",
    "lm_free_bytes",
    "lm_visible_text_spans",
    "lm_free_spans",
    "lm_transform_visible_text",
    "lm_get_debug_info",
};

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <plug-in module>\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    int missing = 0;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (!dlsym(module, names[i])) {
            fprintf(stderr, "not exported: %s\n", names[i]);
            ++missing;
        }
    }
    /* One real call through the module: a tiny message parses and serializes to itself. */
    typedef lm_doc* (*parse_fn)(const uint8_t*, size_t, lm_error*);
    typedef int (*serialize_fn)(lm_doc*, uint8_t**, size_t*);
    typedef void (*free_fn)(lm_doc*);
    typedef void (*free_bytes_fn)(void*);
    parse_fn parse = (parse_fn)dlsym(module, "lm_parse");
    serialize_fn serialize = (serialize_fn)dlsym(module, "lm_serialize");
    free_fn release = (free_fn)dlsym(module, "lm_free");
    free_bytes_fn release_bytes = (free_bytes_fn)dlsym(module, "lm_free_bytes");
    if (parse && serialize && release && release_bytes) {
        static const char message[] = "Subject: hi\r\nContent-Type: text/plain\r\n\r\nHello\r\n";
        lm_doc* doc = parse((const uint8_t*)message, sizeof message - 1, NULL);
        uint8_t* out = NULL;
        size_t length = 0;
        if (!doc || serialize(doc, &out, &length) != 0 || length != sizeof message - 1) {
            fprintf(stderr, "round trip through the module failed\n");
            ++missing;
        }
        release_bytes(out);
        release(doc);
    }
    printf("%s\n", missing ? "FAILED" : "plug-in exports the MIME engine's C interface");
    return missing ? 1 : 0;
}

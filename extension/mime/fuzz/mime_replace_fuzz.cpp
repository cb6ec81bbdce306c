// Replace-and-serialize round trips: parse a message, replace its preferred text part with
// arbitrary text, parse the output again. The tree keeps its shape, every other part keeps its
// bytes, and a refused replacement leaves the message as it arrived.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extension/mime/lossless_mime.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

struct Bytes {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    ~Bytes() { lm_free_bytes(bytes); }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes), length}; }
};

struct Document {
    lm_doc* doc;
    explicit Document(std::string_view bytes)
        : doc(lm_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr)) {}
    ~Document() { lm_free(doc); }
};

// What the tree looks like from outside: the root and each text part's kind.
struct Shape {
    int32_t rootContentType = 0;
    size_t rootChildren = 0;
    std::vector<int32_t> partTypes;
    bool operator==(const Shape&) const = default;
};

Shape shapeOf(lm_doc* doc) {
    Shape shape;
    lm_debug_info_t debug{};
    check(lm_get_debug_info(doc, &debug) == 0, "the diagnostics can be read");
    shape.rootContentType = debug.rootContentType;
    shape.rootChildren = debug.rootChildrenCount;
    for (size_t i = 0; i < lm_text_part_count(doc); ++i) {
        lm_text_part_info_t info{};
        check(lm_text_part_info(doc, i, &info) == 0, "a text part has its information");
        shape.partTypes.push_back(info.contentType);
    }
    return shape;
}

std::string_view encodedBody(lm_doc* doc, size_t index, std::string_view bytes) {
    lm_text_part_info_t info{};
    check(lm_text_part_info(doc, index, &info) == 0, "a text part has its information");
    check(info.encodedBodyOffset + info.encodedBodyLength <= bytes.size(),
          "a text part's body lies inside the message");
    return bytes.substr(info.encodedBodyOffset, info.encodedBodyLength);
}

// The replacement: the input's last bytes (up to 1 KiB, arbitrary once mutated), and on request
// the root boundary's delimiter lines, which would end the part early if they were written bare.
std::string replacementText(std::string_view input, lm_doc* doc, uint8_t selector) {
    const size_t length = std::min<size_t>(input.size() / 4, 1024);
    std::string text(input.substr(input.size() - length));
    if (selector & 4) {
        lm_debug_info_t debug{};
        lm_get_debug_info(doc, &debug);
        const std::string delimiter = std::string("--") + debug.rootBoundary;
        text +=
            "\r\n" + delimiter + "\r\nContent-Type: text/plain\r\n\r\nx\r\n" + delimiter + "--\r\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const uint8_t selector = data[0];
    Document before(input);
    if (before.doc == nullptr) return 0;
    lm_error err{};
    lm_decode_all_text_parts(before.doc, &err);
    const ssize_t preferred =
        lm_preferred_renderable_text_part_index(before.doc, (selector & 1) != 0);
    if (preferred < 0) return 0;
    const size_t index = static_cast<size_t>(preferred);

    const Shape shape = shapeOf(before.doc);
    const size_t count = shape.partTypes.size();
    std::vector<std::string_view> bodies;
    for (size_t i = 0; i < count; ++i) bodies.push_back(encodedBody(before.doc, i, input));

    const std::string text = replacementText(input, before.doc, selector);
    lm_set_opts options{(selector & 2) == 0, (selector & 8) == 0};
    const int result =
        lm_text_part_set_utf8(before.doc, index, reinterpret_cast<const uint8_t*>(text.data()),
                              text.size(), &options, &err);
    Bytes output;
    check(lm_serialize(before.doc, &output.bytes, &output.length) == 0, "the document serializes");
    if (result != 0) {
        check(output.view() == input, "a refused replacement leaves the message as it arrived");
        return 0;
    }

    Document after(output.view());
    check(after.doc != nullptr, "the output of a replacement parses");
    check(shapeOf(after.doc) == shape, "the tree keeps its shape");
    for (size_t i = 0; i < count; ++i) {
        if (i == index) continue;
        check(encodedBody(after.doc, i, output.view()) == bodies[i],
              "every other part keeps its bytes");
    }
    return 0;
}

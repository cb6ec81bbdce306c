// Drives the MIME engine the way the message pipeline does: parse, decode every text part,
// replace the preferred one, serialize; and checks that nothing outside the replaced part moves.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extension/mime/lossless_mime.h"
#include "extension/mime/lossless_mime_object.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

// The engine's refusal of new text that would change which lines of a multipart around the part
// are its delimiter lines.
const std::string_view treeRefusal = "Text would change the parts around it";

struct Output {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    ~Output() { lm_free_bytes(bytes); }
};

std::string partText(lm_doc* doc, size_t index) {
    uint8_t* text = nullptr;
    size_t length = 0;
    std::string result;
    if (lm_text_part_get_utf8(doc, index, &text, &length) == 0) {
        result.assign(reinterpret_cast<const char*>(text), length);
        lm_free_bytes(text);
    }
    return result;
}

// The replacement: the part's own text with a line that no legacy charset holds, so both the
// kept-charset and the upgrade paths run depending on the part, and with lines that would end
// the part early if they were written bare (the root boundary's delimiter lines). NUL bytes in
// the part's text stay in: the text is passed with its length.
std::string replacementFor(lm_doc* doc, size_t index, uint8_t selector) {
    std::string result = partText(doc, index);
    // Cut at a character boundary: a character cut short is ill-formed UTF-8, which the engine
    // rightly writes as U+FFFD, never as the bytes left of it.
    if (result.size() > 4096) {
        std::size_t cut = 4096;
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;
        result.resize(cut);
    }
    if (selector & 4) result += "\nnew line \xE2\x82\xAC \xD0\x96 = end \t";
    if (selector & 32) {
        lm_debug_info_t d{};
        lm_get_debug_info(doc, &d);
        const std::string delimiter = std::string("--") + d.rootBoundary;
        result +=
            "\n" + delimiter + "\nContent-Type: text/html\n\n<b>x</b>\n " + delimiter + "--\n";
    }
    if (selector & 8) result.clear();
    return result;
}

// Text compared by lines: quoted-printable writes the message's own line breaks, drops a lone
// CR inside a line and ends a last line that ends with one with a line break, and the line break
// before a delimiter line belongs to the delimiter. So CRs are dropped, a final one counts as a
// line feed, and one final line feed is left out.
std::string asLines(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r') {
            out += s[i];
        } else if (i + 1 == s.size()) {
            out += '\n';
        }
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// What a part declared in `charset` reads back after `text` was written in it.
std::string throughCharset(const std::string& text, const char* charset) {
    if (charset == nullptr) return text;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    uint8_t* encoded = nullptr;
    size_t encodedLength = 0;
    if (lm_utf8_to_charset(bytes, text.size(), charset, &encoded, &encodedLength) != 0) return text;
    uint8_t* decoded = nullptr;
    size_t decodedLength = 0;
    const int result =
        lm_charset_to_utf8(encoded, encodedLength, charset, &decoded, &decodedLength);
    lm_free_bytes(encoded);
    if (result != 0) return text;
    std::string back(reinterpret_cast<const char*>(decoded), decodedLength);
    lm_free_bytes(decoded);
    return back;
}

// The output of a replacement is read as the input was: the same text parts, the others with
// their old text, the replaced one with the new text (by lines; quoted-printable writes the
// message's own line breaks).
void checkReadsBack(const Output& out, const std::vector<std::string>& before, size_t index,
                    const std::string& text) {
    lm_doc* again = lm_parse(out.bytes, out.length, nullptr);
    check(again != nullptr, "the output of a replacement parses");
    check(lm_text_part_count(again) == before.size(), "the output has the same text parts");
    for (size_t i = 0; i < before.size(); ++i) {
        const std::string read = partText(again, i);
        if (i != index) {
            check(read == before[i], "a part not replaced reads as before");
            continue;
        }
        lm_text_part_info_t info{};
        check(lm_text_part_info(again, i, &info) == 0, "the replaced part has its information");
        check(asLines(read) == asLines(throughCharset(text, info.charset)),
              "the replaced part reads as the new text through its charset");
    }
    lm_free(again);
}

int upperCase(const uint8_t* span, size_t length, uint8_t** out, size_t* outLength, void*) {
    *out = static_cast<uint8_t*>(std::malloc(length + 1));
    if (*out == nullptr) return -1;
    for (size_t i = 0; i < length; ++i)
        (*out)[i] = static_cast<uint8_t>(span[i] ^ ((span[i] >= 'a' && span[i] <= 'z') ? 32 : 0));
    (*out)[length] = '!';
    *outLength = length + 1;
    return 0;
}

void exerciseEngine(const uint8_t* data, size_t size) {
    lm_error err{};
    lm_doc* doc = lm_parse(data, size, &err);
    if (doc == nullptr) return;
    const uint8_t selector = data[0];

    {
        Output same;
        check(lm_serialize(doc, &same.bytes, &same.length) == 0,
              "a document without replacement serializes");
        check(same.length == size && std::memcmp(same.bytes, data, size) == 0,
              "a document without replacement serializes to its input");
    }
    lm_decode_all_text_parts(doc, &err);
    const size_t count = lm_text_part_count(doc);
    for (size_t i = 0; i < count; ++i) {
        lm_span_t* spans = nullptr;
        size_t spanCount = 0;
        if (lm_visible_text_spans(doc, i, &spans, &spanCount) == 0) {
            lm_text_part_info_t info{};
            check(lm_text_part_info(doc, i, &info) == 0, "a text part has its information");
            check(info.encodedBodyOffset + info.encodedBodyLength <= size,
                  "a text part's body lies inside the message");
            for (size_t s = 0; s < spanCount; ++s)
                check(spans[s].start < spans[s].end, "a visible span is not empty");
            lm_free_spans(spans);
        }
    }
    lm_is_signed_or_encrypted(doc);

    const ssize_t preferred = lm_preferred_renderable_text_part_index(doc, (selector & 1) != 0);
    if (preferred >= 0) {
        const size_t index = static_cast<size_t>(preferred);
        const std::string text = replacementFor(doc, index, selector);
        std::vector<std::string> before;
        for (size_t i = 0; i < count; ++i) before.push_back(partText(doc, i));
        lm_set_opts opts{(selector & 2) == 0, (selector & 16) == 0};
        const int result = lm_text_part_set_utf8(
            doc, index, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &opts, &err);
        lm_text_part_info_t info{};
        check(lm_text_part_info(doc, index, &info) == 0, "the preferred part has its information");
        const bool replaceable =
            info.contentType == LM_CONTENT_TEXT_PLAIN || info.contentType == LM_CONTENT_TEXT_HTML;
        check(replaceable || result == -1, "only plain text and HTML are replaced");
        Output out;
        check(lm_serialize(doc, &out.bytes, &out.length) == 0,
              "a document serializes after a replacement");
        lm_debug_info_t d{};
        check(lm_get_debug_info(doc, &d) == 0, "the diagnostics can be read");
        check(d.outputBytes == out.length, "the diagnostics give the output's length");
        if (d.spliceCount > 0) {
            // Bytes before the first splice and after the last one are the input's.
            const lm_splice_summary_t& first = d.splices[0];
            const lm_splice_summary_t& last =
                d.splices[(d.spliceCount < 8 ? d.spliceCount : 8) - 1];
            const size_t end = last.offset + last.oldLength;
            check(end <= size && first.offset <= out.length,
                  "the splices lie inside input and output");
            check(std::memcmp(out.bytes, data, first.offset) == 0,
                  "the bytes before the first splice are the input's");
            check(std::memcmp(out.bytes + out.length - (size - end), data + end, size - end) == 0,
                  "the bytes after the last splice are the input's");
        }
        if (result == 0) {
            checkReadsBack(out, before, index, text);
        } else {
            check(out.length == size && std::memcmp(out.bytes, data, size) == 0,
                  "a refused replacement leaves the message as it arrived");
        }
        // A second replacement of the same part is always refused (and any of a part that is
        // neither plain text nor HTML). A refused one leaves the part free: "x" fits every
        // charset and transfer encoding, so it goes in unless the part's own text holds the only
        // declaration of a boundary that decides where the multipart around it splits (whatever
        // refused the first text); then it is refused too, and the message stays as it was.
        const int again = lm_text_part_set_utf8(doc, index, reinterpret_cast<const uint8_t*>("x"),
                                                1, &opts, &err);
        if (result == 0 || !replaceable) {
            check(again == -1, "a second replacement is refused");
        } else if (again != 0) {
            check(err.message == treeRefusal,
                  "only a change of the parts around refuses a text that fits");
            Output unchanged;
            check(lm_serialize(doc, &unchanged.bytes, &unchanged.length) == 0,
                  "a document serializes after a refused replacement");
            check(unchanged.length == size && std::memcmp(unchanged.bytes, data, size) == 0,
                  "a refused replacement leaves the message as it arrived");
        }
    }
    lm_free(doc);

    // The transform path on a fresh document, run twice: the second run must be refused.
    lm_doc* transformed = lm_parse(data, size, nullptr);
    if (transformed != nullptr) {
        if (lm_transform_visible_text(transformed, upperCase, nullptr, &err) == 0) {
            lm_debug_info_t d{};
            lm_get_debug_info(transformed, &d);
            if (d.transformApplied)
                check(lm_transform_visible_text(transformed, upperCase, nullptr, &err) == -1,
                      "a second transform is refused");
        }
        Output out;
        check(lm_serialize(transformed, &out.bytes, &out.length) == 0,
              "a transformed document serializes");
        lm_free(transformed);
    }
}

void exerciseCodecs(const uint8_t* data, size_t size) {
    const size_t limit = size < 8192 ? size : 8192;
    std::string buffer(limit * 4 + 1024, '\0');
    auto* out = reinterpret_cast<uint8_t*>(buffer.data());
    size_t n = 0;
    lm_base64_encode(data, limit, out, &n, true, (data[0] & 1) != 0);
    std::string decoded(n, '\0');
    size_t m = 0;
    lm_base64_decode(out, n, reinterpret_cast<uint8_t*>(decoded.data()), &m);
    check(m == limit && std::memcmp(decoded.data(), data, limit) == 0,
          "base64 decodes to what was encoded");
    check(lm_qp_encode(data, limit, out, buffer.size(), &n, true, true) == 0,
          "quoted-printable fits four bytes per byte");
    std::string qp(n + 1, '\0');
    lm_qp_decode(out, n, reinterpret_cast<uint8_t*>(qp.data()), &m);
    check(m <= n, "quoted-printable decodes to no more than its length");
    lm_qp_decode(data, limit, out, &m);
    check(m <= limit, "quoted-printable decodes to no more than its input");
}

void exerciseObject(const uint8_t* data, size_t size) {
    const auto mime = tolvane::LosslessMime::init(std::span<const uint8_t>(data, size));
    if (!mime) return;
    mime->looksSignedOrEncrypted();
    if (const auto preferred = mime->preferredText()) {
        const auto index = mime->preferredRenderableTextPartIndex(preferred->isHtml);
        if (index) mime->setTextPartUTF8(*index, preferred->text + " \xC3\xBC", true, true);
    }
    const auto output = mime->serialize();
    check(output.has_value(), "the object serializes");
    mime->debugInfo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    exerciseEngine(data, size);
    exerciseCodecs(data, size);
    exerciseObject(data, size);
    return 0;
}

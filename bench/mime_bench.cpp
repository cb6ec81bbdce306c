// The MIME engine's hot paths over the e-mail corpus: parse, decode of every text part, and
// replace + serialize of the preferred part; plus one large message to show the per-byte speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extension/mime/lossless_mime.h"

namespace {

const std::vector<std::string>& corpus() {
    // Read once, on the first call, and then kept. The library may run a benchmark function
    // several times to settle its iteration count, and those runs share the same strings.
    static const std::vector<std::string> messages = [] {
        std::vector<std::string> all;
        // This constructor throws when the folder cannot be opened, so a wrong TOLVANE_CORPUS_DIR
        // ends the run instead of measuring an empty list.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(TOLVANE_CORPUS_DIR)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".eml") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // Stream buffer iterators copy the raw bytes, whitespace and line ends included, which
            // formatted reading would skip.
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }();
    return messages;
}

// One message of about 4 MB: a long plain part, an HTML part and a base64 attachment.
const std::vector<std::string>& largeMessage() {
    static const std::vector<std::string> message = [] {
        std::string m =
            "From: a@example.com\r\nSubject: large\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
            "Content-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n--inner\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
            "quoted-printable\r\n\r\n";
        // Each round is 70 bytes, 700,000 in all. It holds two encoded bytes and a soft line
        // break, so the quoted-printable decoder has work on every line.
        for (int i = 0; i < 10000; ++i)
            m += "Line of plain text with caf=C3=A9 and a soft break here =\r\nand more.\r\n";
        m += "--inner\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
             "base64\r\n\r\n";
        // 82 bytes a round, 820,000 in all. Every line ends in its own "=", so padding occurs
        // throughout the body and not just at its end.
        for (int i = 0; i < 10000; ++i)
            m += "PHA+UGFyYWdyYXBoIG9mIEhUTUwgd2l0aCA8Yj5ib2xkPC9iPiB0ZXh0ICZhbXA7IG1vcmUuPC9wPgo="
                 "\r\n";
        m += "--inner--\r\n--outer\r\nContent-Type: "
             "application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
             "Content-Disposition: attachment; filename=blob.bin\r\n\r\n";
        // 78 bytes a round, 3,120,000 in all. The attachment is thus about two thirds of the
        // message's 4.64 million bytes, which matters when reading the per-byte speed of work on
        // text parts.
        for (int i = 0; i < 40000; ++i)
            m += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\r\n";
        m += "--outer--\r\n";
        return std::vector<std::string>{m};
    }();
    return message;
}

// Input size of one pass over the list. The drivers multiply it by the iteration count after their
// loops: 10 iterations over 2,000,000 bytes report 20,000,000 bytes processed.
size_t totalBytes(const std::vector<std::string>& messages) {
    size_t total = 0;
    for (const auto& m : messages) total += m.size();
    return total;
}

// A view of the string's own storage, not a copy: it is valid only while the string lives
// unchanged.
const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// One iteration is a pass over the whole list, so times compare only between runs on the same
// list, while bytes per second also compare across lists. Freeing the document is part of the
// measured time.
void parse(benchmark::State& state, const std::vector<std::string>& messages) {
    for (auto _ : state) {
        for (const auto& m : messages) {
            lm_doc* doc = lm_parse(bytes(m), m.size(), nullptr);
            benchmark::DoNotOptimize(doc);
            lm_free(doc);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(messages)));
}

// The parse is timed too, so the cost of decoding alone is roughly this result less that of
// `parse` on the same list.
void parseAndDecode(benchmark::State& state, const std::vector<std::string>& messages) {
    for (auto _ : state) {
        for (const auto& m : messages) {
            lm_doc* doc = lm_parse(bytes(m), m.size(), nullptr);
            benchmark::DoNotOptimize(lm_decode_all_text_parts(doc, nullptr));
            lm_free(doc);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(messages)));
}

void replaceAndSerialize(benchmark::State& state, const std::vector<std::string>& messages) {
    const std::string text =
        "Translated text of the message, with an accent \xC3\xA9 and a second line.\n"
        "Second line of the translation.\n";
    const lm_set_opts opts{true, true};
    for (auto _ : state) {
        for (const auto& m : messages) {
            // Parsed afresh for every message and iteration because the replacement changes the
            // document; a reused one would have its already replaced text replaced again.
            lm_doc* doc = lm_parse(bytes(m), m.size(), nullptr);
            const ssize_t index = lm_preferred_renderable_text_part_index(doc, true);
            // The index is signed, and a negative one means there is no part to replace. Such a
            // message is still serialized and its bytes still count.
            if (index >= 0)
                lm_text_part_set_utf8(doc, static_cast<size_t>(index), bytes(text), text.size(),
                                      &opts, nullptr);
            uint8_t* out = nullptr;
            size_t length = 0;
            lm_serialize(doc, &out, &length);
            benchmark::DoNotOptimize(out);
            // The serialized bytes are a separate buffer that the caller releases, apart from the
            // document itself.
            lm_free_bytes(out);
            lm_free(doc);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(messages)));
}

void serializeOnly(benchmark::State& state, const std::vector<std::string>& messages) {
    std::vector<lm_doc*> docs;
    // Parsed before the timed loop and freed after it, so the loop measures serializing and
    // releasing the output alone. All documents of the list are in memory at once.
    for (const auto& m : messages) docs.push_back(lm_parse(bytes(m), m.size(), nullptr));
    for (auto _ : state) {
        for (lm_doc* doc : docs) {
            uint8_t* out = nullptr;
            size_t length = 0;
            lm_serialize(doc, &out, &length);
            benchmark::DoNotOptimize(out);
            lm_free_bytes(out);
        }
    }
    for (lm_doc* doc : docs) lm_free(doc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(messages)));
}

// The visible spans of every text part (for HTML, the engine's own tag scan).
void visibleSpans(benchmark::State& state, const std::vector<std::string>& messages) {
    for (auto _ : state) {
        for (const auto& m : messages) {
            lm_doc* doc = lm_parse(bytes(m), m.size(), nullptr);
            const size_t count = lm_text_part_count(doc);
            for (size_t i = 0; i < count; ++i) {
                // Reset for each part, since every call hands back its own span array, released
                // before the next part is scanned.
                lm_span_t* spans = nullptr;
                size_t spanCount = 0;
                benchmark::DoNotOptimize(lm_visible_text_spans(doc, i, &spans, &spanCount));
                lm_free_spans(spans);
            }
            lm_free(doc);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(messages)));
}

void BM_MimeParse_Corpus(benchmark::State& state) {
    // The argument is evaluated before `parse` enters its timed loop, so loading the corpus from
    // disk is not measured. The other corpus benchmarks work the same way.
    parse(state, corpus());
}
void BM_MimeDecodeAllTextParts_Corpus(benchmark::State& state) {
    parseAndDecode(state, corpus());
}
void BM_MimeReplaceAndSerialize_Corpus(benchmark::State& state) {
    replaceAndSerialize(state, corpus());
}
void BM_MimeSerialize_Corpus(benchmark::State& state) {
    serializeOnly(state, corpus());
}
void BM_MimeVisibleSpans_Corpus(benchmark::State& state) {
    visibleSpans(state, corpus());
}

// The large variants use the same drivers on a list of one, so an iteration here is a single
// message.
void BM_MimeParse_Large(benchmark::State& state) {
    parse(state, largeMessage());
}
void BM_MimeDecodeAllTextParts_Large(benchmark::State& state) {
    parseAndDecode(state, largeMessage());
}
void BM_MimeReplaceAndSerialize_Large(benchmark::State& state) {
    replaceAndSerialize(state, largeMessage());
}

}  // namespace

// Registration only records the function. The messages are loaded when a benchmark first asks for
// them, so a filter that selects just the large cases does not read the corpus folder.
BENCHMARK(BM_MimeParse_Corpus);
BENCHMARK(BM_MimeDecodeAllTextParts_Corpus);
BENCHMARK(BM_MimeReplaceAndSerialize_Corpus);
BENCHMARK(BM_MimeSerialize_Corpus);
BENCHMARK(BM_MimeVisibleSpans_Corpus);
BENCHMARK(BM_MimeParse_Large);
BENCHMARK(BM_MimeDecodeAllTextParts_Large);
BENCHMARK(BM_MimeReplaceAndSerialize_Large);

BENCHMARK_MAIN();

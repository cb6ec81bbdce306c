// Helpers shared by the engine's tests: owning wrappers around documents and engine buffers,
// line-ending rewriting for fixtures, and the corpus walk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "extension/mime/lossless_mime.h"

namespace tolvane::mime_test {

inline const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A parsed document over a string that the wrapper keeps alive.
class Doc {
  public:
    explicit Doc(std::string message) : message_(std::move(message)) {
        doc_ = lm_parse(bytesOf(message_), message_.size(), &err_);
    }
    ~Doc() { lm_free(doc_); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    lm_doc* get() const { return doc_; }
    const std::string& message() const { return message_; }
    const lm_error& error() const { return err_; }

  private:
    std::string message_;
    lm_error err_{};
    lm_doc* doc_ = nullptr;
};

inline std::string takeBytes(uint8_t* bytes, size_t length) {
    std::string s(reinterpret_cast<const char*>(bytes), length);
    lm_free_bytes(bytes);
    return s;
}

inline std::string serialize(lm_doc* doc) {
    uint8_t* out = nullptr;
    size_t length = 0;
    EXPECT_EQ(lm_serialize(doc, &out, &length), 0);
    if (out == nullptr) return {};
    return takeBytes(out, length);
}

inline std::string partText(lm_doc* doc, size_t index) {
    uint8_t* out = nullptr;
    size_t length = 0;
    EXPECT_EQ(lm_text_part_get_utf8(doc, index, &out, &length), 0);
    if (out == nullptr) return {};
    return takeBytes(out, length);
}

inline lm_text_part_info_t info(lm_doc* doc, size_t index) {
    lm_text_part_info_t i{};
    EXPECT_EQ(lm_text_part_info(doc, index, &i), 0);
    return i;
}

inline lm_debug_info_t debugInfo(const lm_doc* doc) {
    lm_debug_info_t d{};
    EXPECT_EQ(lm_get_debug_info(doc, &d), 0);
    return d;
}

inline int replace(lm_doc* doc, size_t index, const std::string& text, bool preserveHeaders,
                   bool allowCharsetUpgrade, lm_error* err = nullptr) {
    lm_set_opts opts{preserveHeaders, allowCharsetUpgrade};
    return lm_text_part_set_utf8(doc, index, bytesOf(text), text.size(), &opts, err);
}

// LF-written fixture text with every line break turned into CR LF.
inline std::string crlf(const std::string& lf) {
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Quoted-printable bodies take the part's own line breaks; compare such text without CRs.
inline std::string withoutCr(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '\r') out += c;
    }
    return out;
}

// Text compared by lines: quoted-printable writes the message's own line breaks, drops a lone
// CR inside a line and ends a last line that ends with one with a line break, and the line break
// before a delimiter line belongs to the delimiter. So CRs are dropped, a final one counts as a
// line feed, and one final line feed is left out.
inline std::string asLines(const std::string& s) {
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

// The UTF-8 text a part declared in `charset` gives back after `text` was written in it.
inline std::string throughCharset(const std::string& text, const char* charset) {
    if (charset == nullptr) return text;
    uint8_t* encoded = nullptr;
    size_t encodedLength = 0;
    if (lm_utf8_to_charset(bytesOf(text), text.size(), charset, &encoded, &encodedLength) != 0)
        return text;
    uint8_t* decoded = nullptr;
    size_t decodedLength = 0;
    const int result =
        lm_charset_to_utf8(encoded, encodedLength, charset, &decoded, &decodedLength);
    lm_free_bytes(encoded);
    if (result != 0) return text;
    return takeBytes(decoded, decodedLength);
}

// Replaces part `index` of `message` and reads the output back as the mail client would: the
// same number of text parts, every other part's text unchanged, and the replaced part holding
// exactly the new text (compared by lines: quoted-printable writes the message's line breaks).
// A refused replacement must leave the output equal to the input. Returns the replacement's
// result, and the output through `output` when given.
inline int expectReplacementReadsBack(const std::string& message, size_t index,
                                      const std::string& text, bool preserveHeaders,
                                      bool allowCharsetUpgrade, std::string* output = nullptr) {
    Doc doc(message);
    if (doc.get() == nullptr) {
        ADD_FAILURE() << "message does not parse";
        return -1;
    }
    const size_t count = lm_text_part_count(doc.get());
    std::vector<std::string> before;
    for (size_t i = 0; i < count; ++i) before.push_back(partText(doc.get(), i));
    lm_error err{};
    const int result = replace(doc.get(), index, text, preserveHeaders, allowCharsetUpgrade, &err);
    const std::string out = serialize(doc.get());
    if (output != nullptr) *output = out;
    if (result != 0) {
        EXPECT_EQ(out, message) << "a refused replacement changed the message";
        return result;
    }
    Doc reparsed(out);
    if (reparsed.get() == nullptr) {
        ADD_FAILURE() << "output does not parse";
        return result;
    }
    EXPECT_EQ(lm_text_part_count(reparsed.get()), count) << "output:\n" << out;
    if (lm_text_part_count(reparsed.get()) != count) return result;
    for (size_t i = 0; i < count; ++i) {
        const std::string read = partText(reparsed.get(), i);
        if (i != index) {
            EXPECT_EQ(read, before[i]) << "part " << i << " changed";
            continue;
        }
        lm_text_part_info_t written{};
        lm_text_part_info(reparsed.get(), i, &written);
        EXPECT_EQ(asLines(read), asLines(throughCharset(text, written.charset))) << "output:\n"
                                                                                 << out;
    }
    return result;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every non-empty regular file under the folder, sorted, so failures name a stable file.
inline std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.file_size() > 0) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::filesystem::path> corpusMessages() {
    return filesUnder(TOLVANE_CORPUS_DIR);
}

inline std::filesystem::path fixtureDir() {
    return std::filesystem::path(TOLVANE_SOURCE_DIR) / "extension/mime/tests/fixtures";
}

}  // namespace tolvane::mime_test

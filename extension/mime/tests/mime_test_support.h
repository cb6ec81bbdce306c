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

// Regression inputs kept from fuzzing (tests/fixtures/): each runs the pipeline the extension
// uses (parse, decode every text part, replace the preferred one, serialize, transform) and
// must keep the engine's promises.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "extension/mime/lossless_mime_object.h"
#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

int appendMark(const uint8_t* span, size_t length, uint8_t** out, size_t* outLength, void*) {
    *out = static_cast<uint8_t*>(std::malloc(length + 1));
    if (length > 0) std::memcpy(*out, span, length);
    (*out)[length] = '!';
    *outLength = length + 1;
    return 0;
}

void runPipeline(const std::string& message) {
    Doc doc(message);
    ASSERT_NE(doc.get(), nullptr);
    EXPECT_EQ(serialize(doc.get()), message);
    lm_decode_all_text_parts(doc.get(), nullptr);
    const size_t count = lm_text_part_count(doc.get());
    for (size_t i = 0; i < count; ++i) {
        const lm_text_part_info_t part = info(doc.get(), i);
        EXPECT_LE(part.encodedBodyOffset + part.encodedBodyLength, message.size());
    }
    const ssize_t preferred = lm_preferred_renderable_text_part_index(doc.get(), true);
    if (preferred >= 0) {
        const size_t index = static_cast<size_t>(preferred);
        const std::string text = "\xE2\x82\xAC new text = \nline two\t";
        const int32_t type = info(doc.get(), index).contentType;
        const bool replaceable = type == LM_CONTENT_TEXT_PLAIN || type == LM_CONTENT_TEXT_HTML;
        std::string output;
        // Plain and HTML parts take the new text and read back with it, unless a boundary
        // declaration that only their old text holds decides where a multipart around them
        // splits; others are refused.
        const int result = expectReplacementReadsBack(message, index, text, true, true, &output);
        lm_error err{};
        ASSERT_EQ(replace(doc.get(), index, text, true, true, &err), result);
        if (replaceable) {
            EXPECT_TRUE(result == 0 ||
                        std::string(err.message) == "Text would change the parts around it")
                << err.message;
        } else {
            EXPECT_EQ(result, -1);
        }
        EXPECT_EQ(replace(doc.get(), index, text, true, true), -1);
        EXPECT_EQ(serialize(doc.get()), output);
        const lm_debug_info_t d = debugInfo(doc.get());
        if (result == 0) {
            ASSERT_GE(d.spliceCount, 1u);
            const lm_splice_summary_t& first = d.splices[0];
            const lm_splice_summary_t& last = d.splices[d.spliceCount - 1];
            const size_t end = last.offset + last.oldLength;
            EXPECT_EQ(output.compare(0, first.offset, message, 0, first.offset), 0);
            EXPECT_EQ(output.compare(output.size() - (message.size() - end), std::string::npos,
                                     message, end),
                      0);
        }
    }
    Doc transformed(message);
    lm_transform_visible_text(transformed.get(), appendMark, nullptr, nullptr);
    lm_transform_visible_text(transformed.get(), appendMark, nullptr, nullptr);
    uint8_t* out = nullptr;
    size_t length = 0;
    EXPECT_EQ(lm_serialize(transformed.get(), &out, &length), 0);
    lm_free_bytes(out);

    const auto mime = LosslessMime::init(message);
    ASSERT_NE(mime, nullptr);
    mime->looksSignedOrEncrypted();
    mime->preferredText();
    EXPECT_TRUE(mime->serialize().has_value());
}

TEST(MimeFixtures, FuzzFoundInputsKeepTheEnginesPromises) {
    const auto files = filesUnder(fixtureDir());
    ASSERT_FALSE(files.empty()) << "no fixtures under " << fixtureDir();
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        runPipeline(readFile(path));
    }
}

// The replacement the fuzz target makes of an input: its first byte chooses the text (a line no
// legacy charset holds, the root's delimiter lines, or nothing) and the options.
struct SelectedReplacement {
    std::string text;
    bool preserveHeaders;
    bool allowCharsetUpgrade;
};

SelectedReplacement selectedReplacement(lm_doc* doc, size_t index, uint8_t selector) {
    std::string text = partText(doc, index);
    if (text.size() > 4096) {
        // Cut at a character boundary, as the fuzz target does.
        std::size_t cut = 4096;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    if (selector & 4) text += "\nnew line \xE2\x82\xAC \xD0\x96 = end \t";
    if (selector & 32) {
        const std::string delimiter = std::string("--") + debugInfo(doc).rootBoundary;
        text += "\n" + delimiter + "\nContent-Type: text/html\n\n<b>x</b>\n " + delimiter + "--\n";
    }
    if (selector & 8) text.clear();
    return {text, (selector & 2) == 0, (selector & 16) == 0};
}

// Delimiter lines that continue past the boundary, hold a NUL or end in bare CRs, and header
// blocks with no empty line after them read the same before and after the replacement.
TEST(MimeFixtures, FuzzFoundInputsReadBackAfterTheFuzzTargetsReplacement) {
    for (const auto& path : filesUnder(fixtureDir())) {
        SCOPED_TRACE(path.filename().string());
        const std::string message = readFile(path);
        Doc doc(message);
        if (doc.get() == nullptr) continue;
        const auto selector = static_cast<uint8_t>(message[0]);
        const ssize_t preferred = lm_preferred_renderable_text_part_index(doc.get(), selector & 1);
        if (preferred < 0) continue;
        const auto index = static_cast<size_t>(preferred);
        const SelectedReplacement r = selectedReplacement(doc.get(), index, selector);
        expectReplacementReadsBack(message, index, r.text, r.preserveHeaders,
                                   r.allowCharsetUpgrade);
    }
}

}  // namespace
}  // namespace tolvane::mime_test

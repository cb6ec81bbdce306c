// The real-world corpus: every message parses and comes back byte for byte, and replacing its
// preferred text part touches nothing outside that part.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

TEST(MimeCorpus, EveryMessageParsesAndSerializesToItsOwnBytes) {
    const auto files = corpusMessages();
    ASSERT_GE(files.size(), 100u) << "corpus not found under " << TOLVANE_CORPUS_DIR;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        Doc doc(readFile(path));
        ASSERT_NE(doc.get(), nullptr);
        EXPECT_EQ(serialize(doc.get()), doc.message());
        EXPECT_EQ(lm_decode_all_text_parts(doc.get(), nullptr), 0);
        EXPECT_EQ(serialize(doc.get()), doc.message());  // decoding changes nothing either
    }
}

TEST(MimeCorpus, ReplacingThePreferredPartChangesOnlyThatPart) {
    // Translated text in a script no legacy charset of the corpus holds, so most parts upgrade.
    const std::string translated =
        "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE\xD0\xB4 translated line\n"
        "second line with = and trailing space \nthird";
    size_t replaced = 0;
    for (const auto& path : corpusMessages()) {
        SCOPED_TRACE(path.string());
        Doc doc(readFile(path));
        ASSERT_NE(doc.get(), nullptr);
        const size_t count = lm_text_part_count(doc.get());
        const ssize_t preferred = lm_preferred_renderable_text_part_index(doc.get(), true);
        if (preferred < 0) continue;
        const size_t index = static_cast<size_t>(preferred);
        std::vector<std::string> before;
        for (size_t i = 0; i < count; ++i) before.push_back(partText(doc.get(), i));

        lm_error err{};
        ASSERT_EQ(replace(doc.get(), index, translated, true, true, &err), 0) << err.message;
        const std::string output = serialize(doc.get());
        const lm_debug_info_t d = debugInfo(doc.get());
        ASSERT_GE(d.spliceCount, 1u);
        const lm_splice_summary_t& first = d.splices[0];
        const lm_splice_summary_t& last = d.splices[d.spliceCount - 1];
        const lm_text_part_info_t target = info(doc.get(), index);
        // The body splice is exactly the part's encoded body; a header splice ends where it starts.
        EXPECT_EQ(last.offset, target.encodedBodyOffset);
        EXPECT_EQ(last.oldLength, target.encodedBodyLength);
        if (d.spliceCount == 2) {
            EXPECT_EQ(first.offset + first.oldLength, target.encodedBodyOffset);
        }
        const std::string& input = doc.message();
        const size_t end = last.offset + last.oldLength;
        EXPECT_EQ(output.compare(0, first.offset, input, 0, first.offset), 0);
        EXPECT_EQ(
            output.compare(output.size() - (input.size() - end), std::string::npos, input, end), 0);

        Doc reparsed(output);
        ASSERT_EQ(lm_text_part_count(reparsed.get()), count);
        for (size_t i = 0; i < count; ++i) {
            // Quoted-printable writes the part's own line breaks, so compare the new text by lines.
            const std::string text = partText(reparsed.get(), i);
            if (i == index) {
                EXPECT_EQ(withoutCr(text), translated);
            } else {
                EXPECT_EQ(text, before[i]) << "part " << i;
            }
        }
        ++replaced;
    }
    EXPECT_GE(replaced, 90u);
}

// The delimiter lines of every boundary the message declares.
std::vector<std::string> delimitersOf(const std::string& message) {
    static const std::regex boundary("boundary\\s*=\\s*\"?([^\";\\s]+)", std::regex::icase);
    std::vector<std::string> delimiters;
    for (auto it = std::sregex_iterator(message.begin(), message.end(), boundary);
         it != std::sregex_iterator(); ++it) {
        delimiters.push_back("--" + (*it)[1].str());
    }
    return delimiters;
}

TEST(MimeCorpus, EveryReplacementReadsBack) {
    // Every plain and HTML part of every message is replaced, on a fresh document each time, by
    // its own text, by text that holds every delimiter line of the message (bare, indented and
    // closing) and by such text in a script that needs the UTF-8 upgrade; the output must read
    // back with the same parts and exactly the new text.
    size_t replaced = 0;
    for (const auto& path : corpusMessages()) {
        SCOPED_TRACE(path.string());
        const std::string message = readFile(path);
        Doc doc(message);
        ASSERT_NE(doc.get(), nullptr);
        std::string hostile = "first line\n";
        for (const std::string& delimiter : delimitersOf(message)) {
            hostile +=
                delimiter + "\nContent-Type: text/html\n\n<b>injected</b>\n  " + delimiter + "--\n";
        }
        for (size_t index = 0; index < lm_text_part_count(doc.get()); ++index) {
            const int32_t type = info(doc.get(), index).contentType;
            if (type != LM_CONTENT_TEXT_PLAIN && type != LM_CONTENT_TEXT_HTML) continue;
            SCOPED_TRACE(index);
            const std::string own = partText(doc.get(), index);
            EXPECT_EQ(expectReplacementReadsBack(message, index, own, true, false), 0);
            EXPECT_EQ(expectReplacementReadsBack(message, index, hostile, true, false), 0);
            EXPECT_EQ(expectReplacementReadsBack(message, index,
                                                 hostile + "\xD0\x9F\xD1\x80\xD0\xB8", true, true),
                      0);
            EXPECT_EQ(expectReplacementReadsBack(message, index, hostile, false, false), 0);
            ++replaced;
        }
    }
    EXPECT_GE(replaced, 100u);
}

}  // namespace
}  // namespace tolvane::mime_test

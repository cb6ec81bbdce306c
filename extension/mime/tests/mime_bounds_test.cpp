// The fixed bounds of the parser: nesting depth, delimiter lines per multipart, and the sizes
// of the header-value buffers.
#include <gtest/gtest.h>

#include <string>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

// `levels` nested multiparts (the root is the first) around one text part.
std::string nested(int levels) {
    std::string m;
    for (int i = 0; i < levels; ++i) {
        // "b1x" is no prefix of "b10x": each level sees only its own delimiter lines.
        const std::string boundary = "b" + std::to_string(i) + "x";
        m += "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary + "\n";
    }
    m += "Content-Type: text/plain\n\ninnermost\n";
    for (int i = levels - 1; i >= 0; --i) m += "--b" + std::to_string(i) + "x--\n";
    return m;
}

TEST(MimeBounds, PartsBelowDepth63AreDropped) {
    // 63 multiparts put the text part at depth 63: still parsed.
    Doc deepest(nested(63));
    ASSERT_NE(deepest.get(), nullptr);
    ASSERT_EQ(lm_text_part_count(deepest.get()), 1u);
    EXPECT_EQ(partText(deepest.get(), 0), "innermost");
    // One level more puts it at depth 64: the multipart at depth 63 keeps no children.
    Doc tooDeep(nested(64));
    ASSERT_NE(tooDeep.get(), nullptr);
    EXPECT_EQ(lm_text_part_count(tooDeep.get()), 0u);
    EXPECT_EQ(serialize(tooDeep.get()), tooDeep.message());
    // Far deeper input is still safe (no unbounded recursion).
    Doc huge(nested(5000));
    ASSERT_NE(huge.get(), nullptr);
    EXPECT_EQ(lm_text_part_count(huge.get()), 0u);
}

TEST(MimeBounds, AtMost255DelimiterLinesAreRecorded) {
    std::string m = "Content-Type: multipart/mixed; boundary=B\n\n";
    for (int i = 0; i < 300; ++i) m += "--B\n\npart " + std::to_string(i) + "\n";
    m += "--B--\n";
    Doc doc(m);
    ASSERT_NE(doc.get(), nullptr);
    // 255 recorded lines give 254 children; the diagnostics count every delimiter line.
    EXPECT_EQ(lm_text_part_count(doc.get()), 254u);
    EXPECT_EQ(partText(doc.get(), 253), "part 253");
    const lm_debug_info_t d = debugInfo(doc.get());
    EXPECT_EQ(d.rootChildrenCount, 254u);
    EXPECT_EQ(d.rootBoundaryLineMatchCount, 301u);
    EXPECT_EQ(serialize(doc.get()), m);
}

TEST(MimeBounds, ContentTypeValueIsReadUpTo511Characters) {
    auto message = [](size_t padding) {
        return "Content-Type: multipart/mixed; x-pad=" + std::string(padding, 'p') +
               "; boundary=B\n\n--B\n\none\n--B--\n";
    };
    // "multipart/mixed; x-pad=" is 23 characters and "; boundary=B" 12: 476 + 35 = 511.
    Doc fits(message(476));
    EXPECT_EQ(lm_text_part_count(fits.get()), 1u);
    Doc cut(message(477));
    EXPECT_EQ(lm_text_part_count(cut.get()), 0u);
}

TEST(MimeBounds, ParameterValuesAreCut) {
    const std::string longCharset(200, 'c');
    Doc charset("Content-Type: text/plain; charset=\"" + longCharset + "\"\n\nx");
    const lm_text_part_info_t i = info(charset.get(), 0);
    ASSERT_NE(i.charset, nullptr);
    EXPECT_EQ(std::string(i.charset), std::string(127, 'c'));

    // A 300-character boundary is kept as its first 255 characters; the delimiter lines still
    // begin with that, so the parts are found. The diagnostics show 95 characters.
    const std::string boundary(300, 'b');
    Doc multipart("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary +
                  "\n\none\n--" + boundary + "\n\ntwo\n--" + boundary + "--\n");
    EXPECT_EQ(lm_text_part_count(multipart.get()), 2u);
    const lm_debug_info_t d = debugInfo(multipart.get());
    EXPECT_EQ(std::string(d.rootBoundary), std::string(95, 'b'));

    const std::string subtype(40, 's');
    Doc root("Content-Type: application/" + subtype + "\n\nx");
    EXPECT_EQ(std::string(debugInfo(root.get()).rootContentSubtype), std::string(31, 's'));

    // A media type longer than 63 characters is cut, the rest is skipped up to the parameters.
    Doc longType("Content-Type: " + std::string(70, 't') + "/plain; charset=utf-8\n\nx");
    EXPECT_EQ(lm_text_part_count(longType.get()), 0u);
}

TEST(MimeBounds, TransferEncodingComparesOnly63Characters) {
    Doc within("Content-Transfer-Encoding: x-" + std::string(55, 'y') + "base64\n\nQUJD");
    EXPECT_EQ(info(within.get(), 0).transferEncoding, LM_ENCODING_BASE64);
    Doc beyond("Content-Transfer-Encoding: x-" + std::string(60, 'y') + "base64\n\nQUJD");
    EXPECT_EQ(info(beyond.get(), 0).transferEncoding, LM_ENCODING_7BIT);
}

TEST(MimeBounds, QuotedPrintableDelimiterDecodingReadsAtMost600Bytes) {
    auto message = [](size_t equalSigns) {
        const std::string boundary(equalSigns, '=');
        std::string encoded = "--";
        for (size_t i = 0; i < equalSigns; ++i) encoded += "=3D";
        return "Content-Type: multipart/mixed; boundary=\"" + boundary +
               "\"\nContent-Transfer-Encoding: quoted-printable\n\n" + encoded + "\n\none\n" +
               encoded + "\n\ntwo\n";
    };
    // 150 escapes fit the window; 250 do not (the window decodes to 200 signs only).
    Doc fits(message(150));
    EXPECT_EQ(lm_text_part_count(fits.get()), 1u);
    Doc beyond(message(250));
    EXPECT_EQ(lm_text_part_count(beyond.get()), 0u);
}

TEST(MimeBounds, LongFoldedHeaderValuesStayInTheirBuffers) {
    // A Content-ID far longer than its buffer and a folded Content-Type: the boundary on the
    // continuation line is found, and the huge value is cut without harm.
    std::string m = "Content-ID: <" + std::string(5000, 'i') + ">\n" +
                    "Content-Type: multipart/mixed;\n\tboundary=B\nContent-Disposition: " +
                    std::string(3000, ' ') + "inline\n\n--B\n\none\n--B--\n";
    Doc doc(m);
    ASSERT_NE(doc.get(), nullptr);
    EXPECT_EQ(lm_text_part_count(doc.get()), 1u);
    EXPECT_EQ(serialize(doc.get()), m);
}

}  // namespace
}  // namespace tolvane::mime_test

// The diagnostics record as parsing, replacement and serialization fill it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extension/mime/tests/mime_test_support.h"

namespace tolvane::mime_test {
namespace {

TEST(MimeDebugInfo, StartsWithTheParseFields) {
    const std::string message = "Subject: s\nContent-Type: text/plain\n\nbody";
    Doc doc(message);
    const lm_debug_info_t d = debugInfo(doc.get());
    EXPECT_EQ(d.inputBytes, message.size());
    EXPECT_EQ(d.outputBytes, message.size());
    EXPECT_EQ(d.deltaBytes, 0);
    EXPECT_EQ(d.chosenPartIndex, -1);
    EXPECT_STREQ(d.decisionReason, "");
    EXPECT_STREQ(d.rootBoundary, "");
    EXPECT_EQ(d.rootContentType, LM_CONTENT_TEXT_PLAIN);
    EXPECT_EQ(d.textPartCount, 1u);
    EXPECT_EQ(d.spliceCount, 0u);
    EXPECT_FALSE(d.transformAttempted);
}

TEST(MimeDebugInfo, KeepsTheFirstEightSplicesInOffsetOrder) {
    std::string message = "Content-Type: multipart/mixed; boundary=B\n\n";
    for (int i = 0; i < 5; ++i)
        message += "--B\nContent-Type: text/plain\n\npart" + std::to_string(i) + "\n";
    message += "--B--\n";
    Doc doc(message);
    ASSERT_EQ(lm_text_part_count(doc.get()), 5u);
    // Replaced back to front, so the recorded order is not the offset order.
    for (size_t i = 5; i-- > 0;) ASSERT_EQ(replace(doc.get(), i, "new", false, false), 0);
    serialize(doc.get());
    const lm_debug_info_t d = debugInfo(doc.get());
    EXPECT_EQ(d.spliceCount, 10u);
    for (size_t i = 1; i < 8; ++i) EXPECT_LT(d.splices[i - 1].offset, d.splices[i].offset);
    EXPECT_EQ(d.splices[1].offset,
              info(doc.get(), 0).encodedBodyOffset);  // header, then body of part 0
    EXPECT_TRUE(d.headerRewritten);
    // No part was chosen by a transform, so the replacement fields stay empty.
    EXPECT_STREQ(d.chosenCharset, "");
    EXPECT_EQ(d.replacementEncodedBodyLength, 0u);
}

TEST(MimeDebugInfo, RejectsNullArguments) {
    Doc doc("\nx");
    lm_debug_info_t d;
    std::memset(&d, 0x5A, sizeof d);
    EXPECT_EQ(lm_get_debug_info(nullptr, &d), -1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&d)[0], 0x5A);
    EXPECT_EQ(lm_get_debug_info(doc.get(), nullptr), -1);
}

}  // namespace
}  // namespace tolvane::mime_test

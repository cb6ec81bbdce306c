/*
 * Sends text through the application's clipboard and back, then checks that clearing leaves it
 * empty.
 */
#include "platform/appkit/pasteboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

TEST(PasteboardTest, PlainTextReplacesTheClipboardAndIsReadBack) {
    test_support::ensureOffscreenApplication();
    QGuiApplication::clipboard()->setText("earlier");
    // UTF-8 letters, a line break and a trailing tab show that nothing is trimmed or re-encoded on
    // the way.
    const std::string text = "Message key: mid-1\n\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \t";
    EXPECT_TRUE(Pasteboard::setString(text));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    EXPECT_TRUE(Pasteboard::setString(""));
    Pasteboard::clearContents();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace tolvane

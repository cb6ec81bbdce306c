/*
 * Checks the widget that shows the report: its size and font follow the number of lines, its text
 * is read-only, and a context record is turned into the report before it is shown. Each test first
 * makes sure of the one application object, without which Qt cannot create widgets.
 */
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "extension/presentation/message_details_view_controller.h"

namespace tolvane {
namespace {

// The view is a widget: an offscreen application, so the test needs no display.
QApplication& application() {
    // Static, because QApplication keeps using argc and argv after its constructor has returned.
    static int argc = 1;
    static char name[] = "message_details_view_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Another test of this binary may have made the application already.
        if (auto* made = qobject_cast<QApplication*>(QApplication::instance())) return made;
        // Must come before the constructor, which picks the platform plugin.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Joins the lines with breaks and adds none at the end: 10 lines have 9 breaks. A count below 1
// still gives one line.
std::string lines(int count) {
    std::string text = "line";
    for (int i = 1; i < count; ++i) text += "\nline";
    return text;
}

TEST(MessageDetailsViewTest, SizeAndFontFollowTheText) {
    application();
    struct Case {
        std::string text;
        QSize size;
        int pointSize;
        bool fixedPitch;
    };
    // The width stays at 480 while the height goes from 80 through 204 to 400. The single line
    // gets the larger proportional font, the longer texts the smaller fixed-pitch one.
    for (const Case& c :
         {Case{"One line", QSize(480, 80), 13, false}, Case{lines(10), QSize(480, 204), 11, true},
          Case{lines(30), QSize(480, 400), 11, true}}) {
        MessageDetailsViewController controller(c.text);
        controller.loadViewIfNeeded();
        EXPECT_EQ(controller.preferredContentSize(), c.size) << c.text;
        auto* view = controller.findChild<QPlainTextEdit*>("detailsText");
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_EQ(view->toPlainText().toStdString(), c.text);
        EXPECT_EQ(view->font().pointSize(), c.pointSize);
        // A machine may lack a fixed-pitch font, so the requested pitch counts as well as that of
        // the font actually found.
        EXPECT_EQ(view->font().fixedPitch() || QFontInfo(view->font()).fixedPitch(), c.fixedPitch)
            << c.text;
    }
}

// The tag argument selects the constructor that takes a record; the one used above takes finished
// text.
TEST(MessageDetailsViewTest, ContextRecordBecomesTheReport) {
    application();
    MessageDetailsViewController controller(MessageDetailsViewController::FromContext{},
                                            R"({"message":{"plan":"translate:es"}})");
    EXPECT_EQ(controller.detailsText(),
              "Decision: translate:es\nTranslated: no\nFrom cache: no, 0 ms\nEmail key: ?");
}

}  // namespace
}  // namespace tolvane
